// Pick lists and message boxes, driven with queued keys on the memory screen.
#include <cstring>
#include <vector>

#include "hi_test_pc.h"

namespace {

// Drives the list and box functions without a user: the keys are queued first, then the blocking
// call runs and takes them from the queue. Tests compare the return value and outputs, then often
// check whether keys are left over, which shows how many the call read. Box tests save the whole
// screen image before opening and compare it after closing. The list records are built afresh
// where a test changes them, because the functions work on the caller's items.
int16_t times_two(uint32_t arg) { return int16_t(arg * 2); }

// A list with titles, a disabled line, a line with an action, a line without
// a hot key and a Cancel line.
struct sample_list {
  // Choices are numbered over the selectable lines only, disabled ones included: Alpha 0, Beta 1,
  // Gamma 2, Delta 3, Cancel 4.
  menu_item items[8] = {
      {" Pick one:    ", -1, 0, NOT_SELECTABLE, nullptr, 0},
      {"--------------", -1, 0, NOT_SELECTABLE, nullptr, 0},
      {"  Alpha   (A) ", 'A', 0, ENABLED, nullptr, 100},
      {"  Beta    (B) ", 'B', 0, DISABLED, nullptr, 200},
      {"  Gamma   (G) ", 'G', 0, ENABLED, times_two, 300},
      {"  Delta       ", 0, 0, ENABLED, nullptr, 400},
      {"              ", -1, 0, NOT_SELECTABLE, nullptr, 0},
      {"  Cancel <ESC>", 27, 0, ENABLED, nullptr, 27},
  };
  list_record list = {5, 10, 0, 8, items};
};

// The result is 0 when the chosen line ran an action and 1 when it had none. Value then holds the
// action's return or, without an action, the line's own argument.
struct list_case {
  const char* name;
  std::vector<int> keys;
  int result, choice, value, arg;
};

class lists : public hi_test_pc {};

TEST_F(lists, select_list_keys_give_result_choice_value_and_arg) {
  // Arrows pass over disabled and unselectable lines and wrap at both ends. Up twice from nothing
  // goes to Cancel and then to Delta, choice 3. Gamma's action turns 300 into 600, while arg keeps
  // 300.
  const list_case cases[] = {
      {"down enter takes the first enabled line", {key::DOWN, key::ENTER}, 1, 0, 100, 100},
      {"down skips the disabled line; action result in value, arg too",
       {key::DOWN, key::DOWN, key::ENTER}, 0, 2, 600, 300},
      {"lower-case hot key", {'g'}, 0, 2, 600, 300},
      {"disabled hot key beeps, then another", {'b', 'A'}, 1, 0, 100, 100},
      {"up from nothing wraps to the last line", {key::UP, key::ENTER}, 1, 4, 27, 27},
      {"enter without a current line is ignored", {key::ENTER, 'a'}, 1, 0, 100, 100},
      {"a key that reads as 0 never picks the line without hot key", {0, 'a'}, 1, 0, 100, 100},
      {"esc chooses the cancel line", {key::ESC}, 1, 4, 27, 27},
      {"down wraps over the end", {key::UP, key::DOWN, key::ENTER}, 1, 0, 100, 100},
      {"no hot key line reached by arrows", {key::UP, key::UP, key::ENTER}, 1, 3, 400, 400},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.name);
    sample_list s;
    kit::push_keys(c.keys);
    // Start values that no case expects, so an output left unwritten is noticed.
    uint8_t choice = 99;
    int value = -5, arg = -5;
    EXPECT_EQ(select_list(&s.list, &choice, &value, &arg), c.result);
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(arg, c.arg);
    EXPECT_FALSE(kit::key_waiting());
    // The list leaves every line as it found it.
    sample_list fresh;
    // The highlight is kept in the item's state, so a list that did not undo it would open
    // differently the next time.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.items[i].state, fresh.items[i].state) << i;
  }
}

TEST_F(lists, esc_without_cancel_line_is_minus_one_and_all_disabled_highlights_nothing) {
  menu_item items[] = {
      {" Title ", -1, 0, NOT_SELECTABLE, nullptr, 0},
      {" One   ", 'O', 0, DISABLED, nullptr, 1},
      {" Two   ", 'T', 0, DISABLED, nullptr, 2},
  };
  list_record l = {3, 3, 0, 3, items};
  // The arrows find no enabled line, Enter has nothing to take, and the hot key of a disabled line
  // is refused. Only Esc ends the call.
  kit::push_keys({key::DOWN, key::UP, key::ENTER, 'o', key::ESC});
  uint8_t choice = 7;
  int value = 0, arg = 0;
  EXPECT_EQ(select_list(&l, &choice, &value, &arg), -1);
  // On -1 the choice is not written, so a caller must test the result before using it.
  EXPECT_EQ(choice, 7);
  EXPECT_EQ(items[1].state, DISABLED);
  EXPECT_EQ(items[2].state, DISABLED);
}

TEST_F(lists, verification_list_yes_is_zero_no_is_one) {
  for (auto [k, want] : {std::pair{'y', 0}, {'N', 1}}) {
    kit::push_keys({k});
    uint8_t choice = 9;
    int value, arg;
    // Both answers return 1, as neither line has an action; only choice tells yes from no.
    EXPECT_EQ(select_list(&verification_list, &choice, &value, &arg), 1);
    EXPECT_EQ(choice, want);
  }
  EXPECT_STREQ(verification_list.items[0].text, " Are you sure? ");
  EXPECT_EQ(verification_list.row, 11);
  EXPECT_EQ(verification_list.column, 32);
}

// The index is a choice number, not a position in items: choice 1 is items[3], and choice 4 is
// items[7] because the blank line is skipped. Five choices make 5 the first index out of range.
TEST_F(lists, item_state_functions_count_past_state_two_lines) {
  sample_list s;
  EXPECT_EQ(enable_list_item(&s.list, 1), 0);  // Beta, the second choice
  EXPECT_EQ(s.items[3].state, ENABLED);
  EXPECT_EQ(highlight_list_item(&s.list, 4), 0);
  EXPECT_EQ(s.items[7].state, HIGHLIGHTED);
  EXPECT_EQ(disable_list_item(&s.list, 0), 0);
  EXPECT_EQ(s.items[2].state, DISABLED);
  EXPECT_EQ(disable_list_item(&s.list, 5), 1);
  EXPECT_EQ(disable_list_item(&s.list, -1), 1);
}

// The last field of an item marks it as an option whose selection is remembered. Titles and Cancel
// have 0 there.
struct keyboard_list {
  option_item items[7] = {
      {" Type:     ", -1, 0, NOT_SELECTABLE, nullptr, 0, 0},
      {"-----------", -1, 0, NOT_SELECTABLE, nullptr, 0, 0},
      {"  One  (O) ", 'O', 0, ENABLED, nullptr, 0, 1},
      {"  Two  (T) ", 'T', 0, ENABLED, nullptr, 1, 1},
      {"  Six  (S) ", 'S', 0, ENABLED, nullptr, 2, 1},
      {"           ", -1, 0, NOT_SELECTABLE, nullptr, 0, 0},
      {"  Cancel   ", 27, 0, ENABLED, nullptr, 27, 0},
  };
  option_list_record list = {4, 20, 0, 7, items, 0};
};

TEST_F(lists, option_list_stores_the_chosen_option_and_draws_its_check_mark) {
  keyboard_list k;
  kit::push_keys({'s'});
  uint8_t choice;
  int value, arg;
  EXPECT_EQ(select_list_ex(&k.list, &choice, &value, &arg), 1);
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(arg, 2);
  EXPECT_EQ(k.list.chosen, 2);

  kit::push_keys({key::ESC});  // Cancel is no option: chosen stays
  EXPECT_EQ(select_list_ex(&k.list, &choice, &value, &arg), 1);
  EXPECT_EQ(arg, 27);
  // Cancel is the fourth selectable line, so its choice is 3 although its argument is 27.
  EXPECT_EQ(choice, 3);
  EXPECT_EQ(k.list.chosen, 2);

  // Seven items and eleven characters, plus a frame cell on each side, give 9 by 13.
  kit::window* w = kit::newwin(9, 13, 4, 20);
  display_list_items_ex(&k.list, w);
  // Item 4 is drawn on window row 5, below the frame, and the mark sits in the second text column.
  // In code page 437, 251 is the check mark.
  EXPECT_EQ(kit::screen_cell(4 + 5, 20 + 2).ch, 251);  // the "Six" line
  EXPECT_NE(kit::screen_cell(4 + 3, 20 + 2).ch, 251);
  kit::delwin(w);
}

TEST_F(lists, a_line_longer_than_the_first_is_clipped_inside_the_frame) {
  menu_item items[] = {
      {" Short ", 'S', 0, ENABLED, nullptr, 0},
      {" Much longer than the first line ", 'M', 0, ENABLED, nullptr, 0},
  };
  list_record l = {2, 2, 0, 2, items};
  // The first line sets the width: 7 characters and two frame columns make 9.
  kit::window* w = kit::newwin(4, 9, 2, 2);
  kit::xbox(w, 186, 196, attr_of(16));
  display_list_items(&l, w);
  // The second item lies on screen row 4, and column 10 is the right frame, which the long text
  // must not overwrite.
  EXPECT_EQ(kit::screen_cell(4, 2 + 8).ch, 186);
  EXPECT_EQ(text_at(4, 3, 7), " Much l");
  kit::delwin(w);
}

// Each newline starts another line, so a trailing one adds an empty line. A leading tab counts 8
// columns, which makes "\tab" 8 + 2 = 10 wide. The widest line decides.
TEST_F(lists, message_dimensions_count_lines_and_tab_columns) {
  struct {
    const char* text;
    int lines, width;
  } cases[] = {{"abc", 1, 3}, {"a\nbcd\n", 3, 3}, {"\tab\nx", 2, 10}, {"", 1, 0}, {"x\ty\nlonger line", 2, 11}};
  for (auto& c : cases) {
    info_record r = {0, 0, 0, c.text};
    int lines, width;
    calculate_message_dimensions(&r, &lines, &width);
    EXPECT_EQ(lines, c.lines) << c.text;
    EXPECT_EQ(width, c.width) << c.text;
  }
}

TEST_F(lists, info_box_draws_framed_text_and_restores_the_cells_beneath) {
  paint_pattern();
  std::vector<kit::cell> before = kit::screen_image();
  info_record r = {5, 10, 0, " One \n\tTab "};
  int h = display_info(&r);
  // Handles start at 1, which leaves 0 free to mean that no box could be opened.
  ASSERT_EQ(h, 1);
  // 4 rows by 14 columns: the tab line is 8 columns wider than its characters.
  EXPECT_EQ(kit::screen_cell(5, 11).ch, 205);
  EXPECT_EQ(kit::screen_cell(6, 10).ch, 179);
  // The text is 8 + 4 = 12 columns wide, 14 with the frame, so the right edge is 10 + 13 = 23.
  EXPECT_EQ(kit::screen_cell(6, 23).ch, 179);
  EXPECT_EQ(kit::screen_cell(8, 20).ch, 205);
  EXPECT_NE(kit::screen_cell(6, 24).ch, 179);
  EXPECT_EQ(text_at(6, 11, 5), " One ");
  // One frame column and eight for the tab put the word at 10 + 1 + 8 = 19.
  EXPECT_EQ(text_at(7, 19, 4), "Tab ");
  EXPECT_EQ(kit::screen_cell(6, 12).attr, attr_of(10));
  EXPECT_EQ(kit::screen_cell(5, 11).attr, attr_of(18));
  EXPECT_EQ(remove_info(h), 0);
  EXPECT_EQ(kit::screen_image(), before);
}

TEST_F(lists, ten_info_boxes_at_most_handles_reused_lowest_first) {
  paint_pattern();
  std::vector<kit::cell> before = kit::screen_image();
  info_record r = {2, 2, 0, " busy "};
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(display_info(&r), i);
  EXPECT_EQ(display_info(&r), 0);
  EXPECT_EQ(remove_info(0), -1);
  EXPECT_EQ(remove_info(11), -1);
  EXPECT_EQ(remove_info(4), 0);
  // A handle that is already closed is refused like one out of range.
  EXPECT_EQ(remove_info(4), -1);
  EXPECT_EQ(display_info(&r), 4);
  for (int i = 10; i >= 1; --i) EXPECT_EQ(remove_info(i), 0);
  // All the boxes cover the same cells, so the pattern must come back even though handle 4 was
  // closed and reopened out of order.
  EXPECT_EQ(kit::screen_image(), before);
}

TEST_F(lists, box_clamped_at_the_screen_edge_keeps_its_text_off_the_frame) {
  info_record r = {3, 70, 0, " a message that is too wide "};
  int h = display_info(&r);
  // The text has 28 characters and would need 30 columns from column 70; the right frame must
  // still stand in the last screen column.
  EXPECT_EQ(kit::screen_cell(4, 79).ch, 179);
  remove_info(h);
}

TEST_F(lists, error_box_waits_for_a_key_other_than_alt_h_and_restores_the_screen) {
  paint_pattern();
  std::vector<kit::cell> before = kit::screen_image();
  info_record r = {11, 10, 0, " Something failed "};
  // Alt-H shows the record's help first (no help file: its own box, one key).
  kit::push_keys({key::ALT_H, 'x', 'y', 'z'});
  // Alt-H opens help, x closes the box shown there, and y closes the error box. The z must remain,
  // which proves that no further key was read.
  display_error(&r);
  EXPECT_TRUE(kit::key_waiting());
  EXPECT_EQ(wgetk(kit::stdscr()), 'z');
  EXPECT_EQ(kit::screen_image(), before);

  kit::push_keys({key::ALT_H, 'q'});
  // Here Alt-H is an ordinary key and ends the box by itself, so q stays in the queue.
  display_help_about(&r);  // no help key here: Alt-H closes it
  EXPECT_TRUE(kit::key_waiting());
  EXPECT_EQ(wgetk(kit::stdscr()), 'q');
}

TEST_F(lists, shared_records_keep_their_places_and_texts) {
  EXPECT_STREQ(press_key.text, " Press any key to continue... ");
  EXPECT_EQ(press_key.row, 21);
  EXPECT_EQ(press_key.column, 47);
  EXPECT_STREQ(cant_read_status.text, " The file 'STATUS.GRV' can not be opened for reading ");
  EXPECT_EQ(cant_read_status.row, 11);
  EXPECT_EQ(cant_read_status.column, 10);
  EXPECT_EQ(cant_write_file.column, 20);
  EXPECT_NE(std::strstr(cant_read_file.text, "for read purposes."), nullptr);
}

TEST_F(lists, box_over_the_bound_text_cursor_keeps_the_hardware_cursor_hidden) {
  kit::window* edit = kit::newwin(20, 80, 3, 0);
  kit::wmove(edit, 4, 20);  // screen row 7, column 20
  initialize_cursor(1, edit);
  position_cursor();
  ASSERT_TRUE(kit::cursor_visible());

  // The box spans rows 6 to 8 and starts at column 15, so the cursor cell at row 7, column 20 lies
  // under it.
  info_record over = {6, 15, 0, " covers the cursor "};
  int h = display_info(&over);
  EXPECT_FALSE(kit::cursor_visible());
  remove_info(h);
  EXPECT_TRUE(kit::cursor_visible());

  // Rows 15 to 17 miss the cursor, so opening this box must not hide it.
  info_record beside = {15, 15, 0, " elsewhere "};
  h = display_info(&beside);
  EXPECT_TRUE(kit::cursor_visible());
  remove_info(h);
  // The cursor code keeps using the window between calls, so the binding is switched off before
  // the window is deleted.
  initialize_cursor(0, edit);
  kit::delwin(edit);
}

}  // namespace
