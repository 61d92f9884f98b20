// The data-entry field editor (keys in, text and ending key out) and the box
// around it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dataent.h"
#include "hi.h"
#include "zem/kit.h"

namespace {

// One row of the table: the keys are fed in order until one ends the field, and then the text, the
// ending key and the number of beeps are compared.
struct edit_case {
  const char* name;
  std::string cells;  // the field as the template holds it; its size is the length
  std::vector<int> keys;
  // Passed on to field_key. When true, the Up, Down and Left rows end the field; when false, those
  // keys beep or move the cursor.
  bool arrows_end;
  std::string text;
  int exit_key;
  int beeps;
};

// These codes lie above 255 because 128-255 are characters that can be typed, as the 0x82 0xE9
// 0xFF row shows.
constexpr int HOME = 313, END = 314, LEFT = 311, RIGHT = 312, UP = 310, DOWN = 309, DEL = 317;

// Takes each char as its int value. A byte above 127 would come out negative where char is signed,
// so the row for high codes lists ints instead.
std::vector<int> typed(const std::string& s) { return std::vector<int>(s.begin(), s.end()); }
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string blank12(12, ' ');

TEST(field_editor, keys_to_text) {
  // The text is what stands left of the cursor, not the trimmed field. "ABCD" plus four blanks,
  // after Home and Del, is "BCD" plus five blanks; End puts the cursor on cell 7, so the text is
  // "BCD" and four blanks. The cursor may also stand one past the last cell, which is how four
  // cells can give four characters.
  const edit_case cases[] = {
      {"home cuts everything", blank12, typed("ABC") + std::vector<int>{HOME, 13}, false, "", 13, 0},
      {"end stops on the last cell", blank12, {END, 13}, false, std::string(11, ' '), 13, 0},
      {"end after text keeps blanks", blank12, typed("AB") + std::vector<int>{END, 13}, false, "AB" + std::string(9, ' '), 13, 0},
      {"a full field takes no 13th", blank12, typed("ABCDEFGHIJKLM") + std::vector<int>{13}, false, "ABCDEFGHIJKL", 13, 1},
      {"insert shifts right, the last cell falls off", "WXYZ", std::vector<int>{HOME} + typed("A") + std::vector<int>{END, RIGHT, 13}, false, "AWXY", 13, 0},
      {"prefilled starts after the last non-blank", "AB CD   ", typed("E") + std::vector<int>{13}, false, "AB CDE", 13, 0},
      {"backspace", "ABC     ", std::vector<int>{8, 8, 13}, false, "A", 13, 0},
      {"backspace at the first cell beeps", "        ", std::vector<int>{8, 27}, false, "", 27, 1},
      {"del pulls the rest left", "ABCD    ", std::vector<int>{HOME, DEL, END, 13}, false, "BCD    ", 13, 0},
      {"left and right stop at the ends", "AB      ", std::vector<int>{LEFT, LEFT, LEFT, RIGHT, 9}, false, "A", 9, 1},
      {"right stops after the last cell", "ABCD", std::vector<int>{RIGHT, 301}, false, "ABCD", 301, 1},
      {"up and down beep without the flag", "AB      ", std::vector<int>{UP, DOWN, 336}, false, "AB", 336, 2},
      {"up ends with the flag", "AB      ", std::vector<int>{UP}, true, "AB", UP, 0},
      {"down ends with the flag", "AB      ", std::vector<int>{DOWN}, true, "AB", DOWN, 0},
      {"left ends with the flag", "AB      ", std::vector<int>{LEFT}, true, "AB", LEFT, 0},
      {"extended keys are never typed", "        ", std::vector<int>{316, 318, 332, 303, 358, 302, 0, 13}, false, "", 13, 7},
      {"function keys and controls beep", "        ", std::vector<int>{261, 280, 1, 31, 13}, false, "", 13, 4},
      {"codes 128-255 are typed", "        ", std::vector<int>{0x82, 0xE9, 0xFF, 13}, false, "\x82\xE9\xFF", 13, 0},
      {"a field without cells takes nothing, End included", "", typed("A") + std::vector<int>{END, 8, DEL} + typed("B") + std::vector<int>{13}, false, "", 13, 3},
  };
  for (const edit_case& c : cases) {
    field_state f;
    start_field(f, c.cells.data(), int(c.cells.size()));
    // No key code is -1, so a row whose keys fail to end the field shows up as a wrong exit_key.
    int beeps = 0, exit_key = -1;
    for (int k : c.keys) {
      field_effect e = field_key(f, k, c.arrows_end);
      if (e == field_effect::beep) ++beeps;
      if (e == field_effect::end) {
        exit_key = k;
        // Stopping at the first ending key makes a key that ends the field too early show up as a
        // wrong exit_key.
        break;
      }
    }
    char text[MAX_FIELD + 1];
    field_text(f, text);
    EXPECT_EQ(std::string(text), c.text) << c.name;
    EXPECT_EQ(exit_key, c.exit_key) << c.name;
    EXPECT_EQ(beeps, c.beeps) << c.name;
  }
}

TEST(field_editor, longest_field_fills_to_81) {
  field_state f;
  std::string cells(81, ' ');
  start_field(f, cells.data(), 81);
  // Keys 82 to 90 find the field full. The cursor must stay at 81, one past the last cell, and the
  // text must not grow beyond 81 characters.
  for (int i = 0; i < 90; ++i) field_key(f, 'a' + i % 26, false);
  EXPECT_EQ(f.cursor, 81);
  char text[MAX_FIELD + 1];
  field_text(f, text);
  EXPECT_EQ(std::strlen(text), 81u);
}

// ---- the box on the memory screen --------------------------------------------------------

info_record name_box = {4, 10, 0, " Enter name:  [            ] "};
info_record other_box = {6, 2, 0, " Other: [    ] \n second line "};
info_record no_field = {4, 10, 0, " No field here "};

// Each test starts from a patterned screen and keeps its image in before, so that a box which is
// removed can be checked cell by cell, attributes included.
struct entry_box : ::testing::Test {
  std::vector<kit::cell> before;
  void SetUp() override {
    kit::init_memory();
    kit::window* s = kit::stdscr();
    // A visible pattern is needed here: on a blank screen, a removal that merely blanked the box
    // area would pass for a proper restore.
    kit::xpaint(s, 176, 0x07);
    kit::wrefresh(s);
    before = kit::screen_image();
  }
  // Also runs after tests that have already removed their box or never kept one, so
  // remove_collection_box must do no harm when no box is up.
  void TearDown() override { remove_collection_box(); }
};

TEST_F(entry_box, draws_edits_and_restores_the_screen) {
  // The keys are queued first because collect_data does not return before it has read an ending
  // key.
  kit::push_keys({'P', 'R', 'O', 'G', 13});
  char text[82];
  int key = 0;
  ASSERT_EQ(collect_data(&name_box, 0, 0, text, &key), 0);
  EXPECT_STREQ(text, "PROG");
  EXPECT_EQ(key, 13);
  // The box stays until the caller removes it.
  EXPECT_EQ(kit::screen_row(5).substr(10, 31), "\xb3 Enter name:  [PROG        ] \xb3");
  // The frame is in column 10 and the 15 characters up to and including the bracket fill 11 to 25,
  // so column 26 is the first cell of the field.
  EXPECT_EQ(kit::screen_cell(5, 26).attr, attr_of(13));
  remove_collection_box();
  EXPECT_EQ(kit::screen_image(), before);
}

TEST_F(entry_box, same_template_again_keeps_the_saved_screen) {
  char text[82];
  int key = 0;
  kit::push_keys({'A', 13});
  ASSERT_EQ(collect_data(&name_box, 0, 0, text, &key), 0);
  long changes = kit::screen_changes();
  kit::push_keys({'B', 27});
  // Escape also gives result 0, so a caller has to look at key to tell a cancelled entry from an
  // accepted one.
  ASSERT_EQ(collect_data(&name_box, 0, 0, text, &key), 0);
  EXPECT_STREQ(text, "B");  // the field starts from the template again
  EXPECT_EQ(key, 27);
  // No flash: only the field's 12 cells may change; the screen beneath never
  // shows through between the two questions.
  EXPECT_LE(kit::screen_changes() - changes, 12);
  // Had the second call saved the screen again, it would have saved the first box with it, and
  // this removal would bring that box back.
  remove_collection_box();
  EXPECT_EQ(kit::screen_image(), before);
}

TEST_F(entry_box, another_template_replaces_the_first_box) {
  char text[82];
  int key = 0;
  kit::push_keys({13});
  collect_data(&name_box, 0, 0, text, &key);
  kit::push_keys({'X', 13});
  // The first box must come down before the screen under the second is saved, or the final removal
  // would put parts of the first box back.
  ASSERT_EQ(collect_data(&other_box, 0, 0, text, &key), 0);
  EXPECT_STREQ(text, "X");
  // Cells of the first box outside the second are the background again.
  EXPECT_EQ(kit::screen_cell(5, 38), before[5 * 80 + 38]);
  remove_collection_box();
  EXPECT_EQ(kit::screen_image(), before);
}

TEST_F(entry_box, no_field_or_no_cursor_removes_the_box) {
  char text[82] = "unchanged";
  int key = 0;
  EXPECT_EQ(collect_data(&no_field, 0, 0, text, &key), 1);
  EXPECT_EQ(kit::screen_image(), before);
  delete_cursor();
  // Second argument 1 asks to continue from the name cursor; with that cursor deleted there is
  // nothing to start from, hence result 3.
  EXPECT_EQ(collect_data(&name_box, 1, 0, text, &key), 3);
  EXPECT_EQ(kit::screen_image(), before);
}

TEST_F(entry_box, a_bound_text_cursor_comes_back_after_every_result) {
  kit::window* ed = kit::newwin(3, 40, 20, 0);
  // The window starts at screen row 20, column 0, so its position 1,7 is the screen position 21,7
  // expected below.
  kit::wmove(ed, 1, 7);
  kit::wrefresh(ed);
  initialize_cursor(1, ed);
  char text[82];
  int key = 0;
  delete_cursor();
  for (const info_record* t : {&no_field, &name_box}) {  // results 1 and 3
    // Hidden again in each round, so that a visible cursor afterwards can be put down to
    // collect_data.
    _cursoroff();
    EXPECT_NE(collect_data(t, t == &no_field ? 0 : 1, 0, text, &key), 0);
    int row = -1, col = -1;
    kit::get_cursor(row, col);
    EXPECT_EQ(row, 21);
    EXPECT_EQ(col, 7);
    EXPECT_TRUE(kit::cursor_visible());
  }
  // Unbind before the window is deleted, or the text cursor would stay tied to a window that no
  // longer exists.
  initialize_cursor(0, nullptr);
  kit::delwin(ed);
}

TEST_F(entry_box, continue_starts_from_the_name_cursor) {
  create_cursor(kit::stdscr(), -1, -1, 20);
  write_to_cursor("AB");
  kit::push_keys({'x', 13});
  char text[82];
  int key = 0;
  ASSERT_EQ(collect_data(&name_box, 1, 0, text, &key), 0);
  EXPECT_STREQ(text, "ABx");
  // A text longer than the field is cut at its length.
  write_to_cursor("\\editor\\ed.com");
  kit::push_keys({13});
  ASSERT_EQ(collect_data(&name_box, 1, 0, text, &key), 0);
  EXPECT_STREQ(text, "\\editor\\ed.c");
  delete_cursor();
}

TEST_F(entry_box, continue_from_a_placed_name_cursor_takes_its_cells) {
  kit::window* s = kit::stdscr();
  kit::wattrset(s, 0x07);
  kit::mvwaddstr(s, 20, 3, "PROG    ");
  create_cursor(s, 20, 3, 8);
  kit::wrefresh(s);
  // Taken with the highlight already on the screen, so the comparison at the end covers the
  // caller's cursor as well as the background.
  std::vector<kit::cell> with_cursor = kit::screen_image();
  kit::push_keys({'2', 13});
  char text[82];
  int key = 0;
  ASSERT_EQ(collect_data(&name_box, 1, 0, text, &key), 0);
  EXPECT_STREQ(text, "PROG2");
  remove_collection_box();
  // The caller's cursor is still there, highlighted, over the restored screen.
  EXPECT_EQ(_cursor_created, 1);
  EXPECT_EQ(kit::screen_image(), with_cursor);
  delete_cursor();
}

}  // namespace
