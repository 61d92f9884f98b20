// The menu bar and its pull-downs, driven with queued keys on the memory screen.
// The Alt-H hook is where a test looks at the screen while a pull-down is open.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hi_test_pc.h"

namespace {

// Drives the menu bar through select_menu with keys queued beforehand, then checks the result, the
// indexes written and the records themselves. Actions report through ran_with, which holds the
// last argument passed or -1 if none ran. on_help is called from inside select_menu, on Alt-H, so
// its lambda must be set and the keys queued before the call.
int ran_with = -1;
// The added 1000 tells an action's return value from its bare argument: 7 comes back as 1007,
// while an item without action reports its argument unchanged.
int16_t record_arg(uint32_t arg) {
  ran_with = int(arg);
  return int16_t(arg + 1000);
}

// Tests store lambdas here that capture their locals by reference, so SetUp must empty it before
// the next test presses Alt-H.
std::function<void(int)> on_help;
int help_hook(int topic) {
  if (on_help) on_help(topic);
  return 0;
}

// F1 (option group and plain group), F2 disabled, F3, F4 a direct command,
// F6 all disabled, and a virtual menu.
struct sample_bar {
  menu_item f1_opts[2] = {{" Off    (F) ", 'F', 101, ENABLED, nullptr, 0},
                          {" On     (N) ", 'N', 102, ENABLED, record_arg, 1}};
  // Nokey can be reached by the arrows alone. Skip is last and disabled, so going up from the end
  // has to pass over it.
  menu_item f1_plain[3] = {{" Run    (R) ", 'R', 103, ENABLED, record_arg, 7},
                           {" Nokey      ", 0, 104, ENABLED, record_arg, 8},
                           {" Skip   (S) ", 'S', 105, DISABLED, nullptr, 9}};
  // A leading 1 makes an option group, 0 a plain one. The pointers lead into this same object, so
  // a copied sample_bar would still refer to the original's items.
  menu_group f1_groups[2] = {{1, 0, 2, f1_opts}, {0, 0, 3, f1_plain}};
  menu_record f1 = {" F1-One ", key::F1, 10, ENABLED, 2, f1_groups};

  menu_item f2_items[1] = {{" Two item ", 'T', 0, ENABLED, nullptr, 22}};
  menu_group f2_groups[1] = {{0, 0, 1, f2_items}};
  menu_record f2 = {" F2-Two ", key::F2, 20, DISABLED, 1, f2_groups};

  menu_item f3_items[2] = {{" Three A (A) ", 'A', 0, ENABLED, nullptr, 31},
                           {" Three B (B) ", 'B', 0, ENABLED, record_arg, 32}};
  menu_group f3_groups[1] = {{0, 0, 2, f3_items}};
  menu_record f3 = {" F3-Three ", key::F3, 30, ENABLED, 1, f3_groups};

  menu_item f4_items[1] = {{" cmd ", 0, 0, ENABLED, record_arg, 44}};
  menu_group f4_groups[1] = {{0, 0, 1, f4_items}};
  // A group count of 0 makes a direct command: no pull-down opens, yet the first item still
  // supplies the action and its argument.
  menu_record f4 = {" F4-Direct ", key::F4, 40, ENABLED, 0, f4_groups};

  menu_item f6_items[2] = {{" Dead one (O) ", 'O', 0, DISABLED, nullptr, 61},
                           {" Dead two (T) ", 'T', 0, DISABLED, nullptr, 62}};
  menu_group f6_groups[1] = {{0, 0, 2, f6_items}};
  menu_record f6 = {" F6-Dead ", key::F6, 60, ENABLED, 1, f6_groups};

  // Consulted when no enabled title takes the key. The code 240 matches a class of keys: 'q' is in
  // it, '5' is not.
  menu_item v_items[2] = {{"", key::ALT_H, 0, ENABLED, record_arg, 2}, {"", 240, 0, ENABLED, nullptr, 77}};
  menu_group v_groups[1] = {{0, 0, 2, v_items}};
  menu_record v = {"", 0, 0, ENABLED, 1, v_groups};

  // Slots 0 to 4 must be defined in rising order, because define_menu refuses a slot beyond the
  // next free one. The records are used in place, so tests read state changes straight from the
  // bar, which must outlive the menu calls.
  void define() {
    EXPECT_EQ(define_menu(0, &f1), 0);
    EXPECT_EQ(define_menu(1, &f2), 0);
    EXPECT_EQ(define_menu(2, &f3), 0);
    EXPECT_EQ(define_menu(3, &f4), 0);
    EXPECT_EQ(define_menu(4, &f6), 0);
    EXPECT_EQ(define_menu(255, &v), 0);
  }
};

class menus : public hi_test_pc {
 protected:
  void SetUp() override {
    hi_test_pc::SetUp();
    menu_help_hook = help_hook;
    on_help = nullptr;
    ran_with = -1;
  }
};

struct menu_case {
  const char* name;
  std::vector<int> keys;
  int result, menu, group, item, value, ran;
};

// The result tells how the menu was left: 0 after an action, 1 for an item without one, -1 for
// Esc, 2 for a key that nothing took. For example F1, Right, 'b' skips disabled F2, runs item 1 of
// slot 2 with 32 and gives 0 and 1032.
TEST_F(menus, key_sequences_give_results_and_indexes) {
  const menu_case cases[] = {
      {"down enter on an option without action", {key::F1, key::DOWN, key::ENTER}, 1, 0, 0, 0, 0, -1},
      {"hot key in either case runs the action", {key::F1, 'r'}, 0, 0, 1, 0, 1007, 7},
      {"esc in a pull-down", {key::F1, key::ESC}, -1, 0, -9, -9, -9, -1},
      {"a key that reads as 0 never matches the item without hot key", {key::F1, 0, key::ESC}, -1, 0, -9, -9, -9, -1},
      {"disabled hot key beeps", {key::F1, 's', key::ESC}, -1, 0, -9, -9, -9, -1},
      {"up from nothing starts at the end, skipping disabled", {key::F1, key::UP, key::ENTER}, 0, 0, 1, 1, 1008, 8},
      {"right skips the disabled title", {key::F1, key::RIGHT, 'b'}, 0, 2, 0, 1, 1032, 32},
      {"left from the first wraps to the last enabled title", {key::F1, key::LEFT, key::ESC}, -1, 4, -9, -9, -9, -1},
      {"right from the last wraps to the first", {key::F6, key::RIGHT, 'r'}, 0, 0, 1, 0, 1007, 7},
      {"F3 inside F1 opens F3", {key::F1, key::F3, 'a'}, 1, 2, 0, 0, 31, -1},
      {"an unclaimed function key closes with 2 and menu 255", {key::F1, key::F9}, 2, 255, -9, -9, -9, -1},
      {"direct command by its own key runs at once", {key::F4}, 0, 3, 0, 0, 1044, 44},
      {"direct command reached by right waits for enter", {key::F3, key::RIGHT, key::ENTER}, 0, 3, 0, 0, 1044, 44},
      {"direct command reached by right left by another key", {key::F3, key::RIGHT, 'x'}, 2, 3, -9, -9, -9, -1},
      {"all disabled pull-down: arrows and enter do nothing", {key::F6, key::DOWN, key::UP, key::ENTER, key::ESC},
       -1, 4, -9, -9, -9, -1},
      {"disabled title's key goes to the virtual menu", {key::F2}, 2, 255, -9, -9, -9, -1},
      {"virtual menu: Alt-H item", {key::ALT_H}, 0, 255, 0, 0, 1002, 2},
      {"virtual menu: letter class", {'q'}, 1, 255, 0, 1, 77, -1},
      {"virtual menu: no match beeps", {'5'}, 2, 255, -9, -9, -9, -1},
  };
  for (const menu_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Choosing an option changes the group's record, so each case needs a bar of its own.
    sample_bar bar;
    bar.define();
    ran_with = -1;
    kit::push_keys(c.keys);
    // -9 marks an output that select_menu left alone: Esc writes the menu slot but none of the
    // other three.
    int menu = -9, group = -9, item = -9, value = -9;
    EXPECT_EQ(select_menu(&menu, &group, &item, &value), c.result);
    EXPECT_EQ(menu, c.menu);
    EXPECT_EQ(group, c.group);
    EXPECT_EQ(item, c.item);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(ran_with, c.ran);
    // A leftover key would mean an early return, and the next case would read it first.
    EXPECT_FALSE(kit::key_waiting());
    // Titles go back to their states: F2 stays disabled, the others enabled.
    EXPECT_EQ(bar.f1.state, ENABLED);
    EXPECT_EQ(bar.f2.state, DISABLED);
    EXPECT_EQ(bar.f3.state, ENABLED);
  }
}

TEST_F(menus, check_mark_moves_and_persists) {
  sample_bar bar;
  bar.define();
  int m, g, i, v;
  kit::push_keys({key::F1, 'n'});
  EXPECT_EQ(select_menu(&m, &g, &i, &v), 0);
  EXPECT_EQ(bar.f1_groups[0].chosen, 1);
  // Next time the pull-down opens, the mark is on the second line.
  std::vector<kit::cell> shown;
  // The picture must be taken in the hook, since the pull-down is gone from the screen once
  // select_menu returns.
  on_help = [&](int) { shown = kit::screen_image(); };
  kit::push_keys({key::F1, key::ALT_H, key::ESC});
  EXPECT_EQ(select_menu(&m, &g, &i, &v), -1);
  ASSERT_FALSE(shown.empty());
  // Pull-down of F1 at column 0, below bar row 1: items from screen row 3.
  EXPECT_EQ(shown[4 * 80 + 2].ch, 251);
  // Cells are indexed by row * 80 + column, so this is the mark column one line up, where Off must
  // have lost its mark.
  EXPECT_NE(shown[3 * 80 + 2].ch, 251);
  EXPECT_EQ(shown[5 * 80 + 1].ch, 196);  // separator after the option group
}

TEST_F(menus, alt_h_reaches_the_hook_with_item_or_menu_help) {
  sample_bar bar;
  bar.define();
  std::vector<int> topics;
  on_help = [&](int t) { topics.push_back(t); };
  int m, g, i, v;
  // Nothing is highlighted until Down, so the first Alt-H gives the menu's topic 10 and the second
  // the item's 101. An open pull-down keeps the key from the virtual menu's Alt-H item.
  kit::push_keys({key::F1, key::ALT_H, key::DOWN, key::ALT_H, key::ESC});
  select_menu(&m, &g, &i, &v);
  EXPECT_EQ(topics, (std::vector<int>{10, 101}));
  topics.clear();
  // Right stops on F4 without running it; the second 40 shows that help leaves the title selected.
  kit::push_keys({key::F3, key::RIGHT, key::ALT_H, key::ALT_H, key::ESC});
  select_menu(&m, &g, &i, &v);
  EXPECT_EQ(topics, (std::vector<int>{40, 40}));
}

TEST_F(menus, all_disabled_pull_down_highlights_nothing) {
  sample_bar bar;
  bar.define();
  std::vector<kit::cell> shown;
  on_help = [&](int) { shown = kit::screen_image(); };
  int m, g, i, v;
  kit::push_keys({key::F6, key::DOWN, key::ALT_H, key::ESC});
  select_menu(&m, &g, &i, &v);
  ASSERT_FALSE(shown.empty());
  // Rows 3 and 4 hold the two dead items; attr_of(5) is the highlight that neither may have.
  for (int r = 3; r <= 4; ++r)
    for (int c = 0; c < 80; ++c) EXPECT_NE(shown[r * 80 + c].attr, attr_of(5)) << r << "," << c;
  EXPECT_EQ(bar.f6_items[0].state, DISABLED);
}

TEST_F(menus, pull_down_closes_and_restores_the_screen) {
  sample_bar bar;
  bar.define();
  display_menu_bar_names();
  paint_pattern();
  display_menu_bar_names();
  std::vector<kit::cell> before = kit::screen_image();
  int m, g, i, v;
  kit::push_keys({key::F1, key::DOWN, key::ESC});
  select_menu(&m, &g, &i, &v);
  EXPECT_EQ(kit::screen_image(), before);
}

TEST_F(menus, bar_wraps_to_a_second_row_and_pull_down_right_aligns_at_the_edge) {
  static menu_item wide_items[1] = {{" A long pull-down item text ", 'L', 0, ENABLED, nullptr, 0}};
  static menu_group wide_groups[1] = {{0, 0, 1, wide_items}};
  static menu_item small_items[1] = {{" x ", 'X', 0, ENABLED, nullptr, 0}};
  static menu_group small_groups[1] = {{0, 0, 1, small_items}};
  // 19-character titles: four fill 76 columns, the fifth goes to bar row 2.
  static menu_record t[6] = {
      {" Title number one  ", key::F1, 0, ENABLED, 1, small_groups},
      {" Title number two  ", key::F2, 0, ENABLED, 1, small_groups},
      {" Title number three", key::F3, 0, ENABLED, 1, small_groups},
      {" Title number four ", key::F4, 0, ENABLED, 1, wide_groups},
      {" Title number five ", key::F5, 0, ENABLED, 1, small_groups},
      {" Six ", key::F6, 0, ENABLED, 1, small_groups},
  };
  for (int s = 0; s < 6; ++s) EXPECT_EQ(define_menu(s, &t[s]), 0);
  display_menu_bar_names();
  // Three titles take columns 0 to 56. The fifth would need 95 columns, so it begins row 2.
  EXPECT_EQ(text_at(1, 57, 19), " Title number four ");
  EXPECT_EQ(text_at(2, 0, 19), " Title number five ");
  EXPECT_EQ(text_at(2, 19, 5), " Six ");

  // F4's title spans columns 57-75; its 30-wide pull-down ends under the title's end.
  std::vector<kit::cell> shown;
  on_help = [&](int) { shown = kit::screen_image(); };
  int m, g, i, v;
  kit::push_keys({key::F4, key::ALT_H, key::ESC});
  select_menu(&m, &g, &i, &v);
  ASSERT_FALSE(shown.empty());
  // The 28-character text and two borders make 30 columns. From 57 they would pass the edge, so
  // the box ends at 75 and starts at 75 - 30 + 1 = 46.
  EXPECT_EQ(shown[3 * 80 + 75].ch, 179);
  EXPECT_EQ(shown[3 * 80 + 46].ch, 179);
  // Below bar row 2 the pull-down of F5 starts at screen row 3.
  shown.clear();
  kit::push_keys({key::F5, key::ALT_H, key::ESC});
  select_menu(&m, &g, &i, &v);
  ASSERT_FALSE(shown.empty());
  // Column 1 avoids the corner. Under a one-row bar the first item would be on row 3; the second
  // bar row moves the top border there.
  EXPECT_EQ(shown[3 * 80 + 1].ch, 196);
}

TEST_F(menus, a_pull_down_never_ends_past_column_79) {
  static menu_item items[1] = {{" 0123456789 ", 'X', 0, ENABLED, nullptr, 0}};
  static menu_group groups[1] = {{0, 0, 1, items}};
  static const std::string blanks(68, ' ');
  static menu_record filler = {blanks.c_str(), 0, 0, DISABLED, 1, groups};
  static menu_record edge = {" E ", key::F1, 0, ENABLED, 1, groups};  // columns 68-70
  define_menu(0, &filler);
  define_menu(1, &edge);
  std::vector<kit::cell> shown;
  on_help = [&](int) { shown = kit::screen_image(); };
  int m, g, i, v;
  kit::push_keys({key::F1, key::ALT_H, key::ESC});
  select_menu(&m, &g, &i, &v);
  ASSERT_FALSE(shown.empty());
  // 68 + 14 > 80: right-aligned under the title's end (column 70).
  EXPECT_EQ(shown[3 * 80 + 70].ch, 179);
  // Twelve characters and two borders make 14 columns: 70 - 14 + 1 = 57.
  EXPECT_EQ(shown[3 * 80 + 57].ch, 179);
}

TEST_F(menus, define_menu_refusals_and_the_last_slot) {
  static menu_item items[1] = {{" i ", 'I', 0, ENABLED, nullptr, 0}};
  static menu_group groups[1] = {{0, 0, 1, items}};
  static menu_record m = {" M ", 0, 0, ENABLED, 1, groups};
  EXPECT_EQ(define_menu(1, &m), 1);   // not reachable before slot 0
  EXPECT_EQ(define_menu(20, &m), 1);
  EXPECT_EQ(define_menu(254, &m), 1);
  for (int s = 0; s < 20; ++s) EXPECT_EQ(define_menu(s, &m), 0) << s;  // slot 19 has no next slot
  display_menu_bar_names();
  // Twenty 3-column titles fit on one row, the last at 19 * 3 = 57.
  EXPECT_EQ(text_at(1, 57, 3), " M ");
}

TEST_F(menus, a_title_wider_than_the_bar_is_refused_and_not_shown) {
  static menu_item items[1] = {{" i ", 'I', 0, ENABLED, nullptr, 0}};
  static menu_group groups[1] = {{0, 0, 1, items}};
  // One more than the 80 columns of a row, so wrapping cannot help.
  static const std::string wide(81, 'W');
  static menu_record first = {" F1 ", key::F1, 0, ENABLED, 1, groups};
  static menu_record too_wide = {wide.c_str(), key::F2, 0, ENABLED, 1, groups};
  EXPECT_EQ(define_menu(0, &first), 0);
  EXPECT_EQ(define_menu(1, &too_wide), 1);
  display_menu_bar_names();
  EXPECT_EQ(kit::screen_row(2).find('W'), std::string::npos);
  EXPECT_EQ(kit::screen_row(1).find('W'), std::string::npos);
  // The slot keeps its place: a title that fits goes there.
  static menu_record second = {" F2 ", key::F2, 0, ENABLED, 1, groups};
  EXPECT_EQ(define_menu(1, &second), 0);
  display_menu_bar_names();
  EXPECT_EQ(text_at(1, 4, 4), " F2 ");
}

TEST_F(menus, state_functions_refuse_what_does_not_exist) {
  sample_bar bar;
  bar.define();
  // Returns 0 although the item was disabled already: the result says whether it exists, not
  // whether its state changed.
  EXPECT_EQ(disable_menu_item(0, 1, 2), 0);
  EXPECT_EQ(enable_menu_item(0, 1, 2), 0);
  EXPECT_EQ(bar.f1_plain[2].state, ENABLED);
  // F1 has groups 0 and 1, its option group items 0 and 1, and slot 9 is empty, so one index is
  // wrong at a time.
  EXPECT_EQ(enable_menu_item(0, 2, 0), -1);
  EXPECT_EQ(enable_menu_item(0, 0, 2), -1);
  EXPECT_EQ(enable_menu_item(9, 0, 0), -1);
  EXPECT_EQ(disable_menu_item(255, 0, 1), 0);
  EXPECT_EQ(bar.v_items[1].state, DISABLED);
  EXPECT_EQ(disable_menu(30), -1);
  EXPECT_EQ(disable_menu(7), -1);
  EXPECT_EQ(highlight_menu(255), 0);
  EXPECT_EQ(bar.v.state, HIGHLIGHTED);
}

TEST(menu_keys, function_keys_are_f1_to_shift_f10) {
  EXPECT_TRUE(is_function_key(261));
  EXPECT_TRUE(is_function_key(280));
  EXPECT_FALSE(is_function_key(281));
  EXPECT_FALSE(is_function_key(300));
  EXPECT_FALSE(is_function_key(0));
}

}  // namespace
