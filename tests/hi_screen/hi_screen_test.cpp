// Screen primitives of the HI library on the kit's memory screen: status read,
// attribute sets, function keys, cursors, windows, printer check, delay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hi.h"
#include "zem/bios.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a fresh PC directory and a reset memory screen, so status records and printer
// programs are plain files the test writes before it calls the library. The directory name joins
// process id and test name, which keeps parallel runs apart, and it is cleared first in case an
// aborted run left one behind. Library globals such as attributes, beeper_status and the cursor
// flags are not reset here: tests that depend on them set them first or rely on their place in the
// file.
struct HiScreen : ::testing::Test {
  fs::path pc;
  void SetUp() override {
    pc = fs::temp_directory_path() / ("hi_screen_" + std::to_string(::getpid()) + "_" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(pc);
    fs::create_directories(pc / "C" / "ZEM");
    setenv("ZEMPC", pc.c_str(), 1);
    kit::init_memory();
  }
  void TearDown() override { fs::remove_all(pc); }
  void write(const fs::path& rel, const std::vector<uint8_t>& b) {
    fs::create_directories((pc / rel).parent_path());
    std::ofstream(pc / rel, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
};

// A record whose every byte says where it came from.
std::vector<uint8_t> status_bytes() {
  std::vector<uint8_t> b(274, 0);
  auto text = [&](size_t off, const char* s) { std::memcpy(&b[off], s, std::strlen(s)); };
  // Words are 16 bits, low byte first: 0x0102 is stored as 02 01, so a swapped read would give
  // 0x0201.
  auto word = [&](size_t off, int v) {
    b[off] = uint8_t(v);
    b[off + 1] = uint8_t(v >> 8);
  };
  text(0, "PROJECT1          ");    // 18 blanks-padded, NUL at 18
  text(19, "APPLICATION_NAME_19");  // fills all 19 bytes: no NUL of its own
  text(38, "TOOL");
  word(57, 1), word(59, 1), word(61, 0x0102);
  text(63, "H:\\USR\\BIN\\VI");
  word(127, 1), word(129, 91);
  text(131, "ZEM760");
  b[138] = 'x';  // after the NUL: not significant
  word(150, 3), word(152, 1), word(154, 5);
  for (int i = 0; i < 9; ++i) word(size_t(156 + 2 * i), -1 - i);
  for (int i = 0; i < 5; ++i) text(size_t(174 + 20 * i), ("spare" + std::to_string(i)).c_str());
  // Overwrites spare4 up to the last byte, 254 + 20 = 274, and leaves no NUL; a reader has to cut
  // it to 19 characters.
  std::memset(&b[254], 'Z', 20);  // the last spare text fills its field
  return b;
}

// Runs first: the defaults hold before any record was read.
TEST_F(HiScreen, UnreadableStatusKeepsTheDefaults) {
  EXPECT_EQ(get_status(), 1);  // no file
  auto short_record = status_bytes();
  // One byte short and, below, one byte long: both are refused, so only the exact length counts as
  // a record.
  short_record.resize(273);
  write("C/ZEM/STATUS.GRV", short_record);
  EXPECT_EQ(get_status(), 1);
  auto long_record = status_bytes();
  long_record.push_back(0);
  write("C/ZEM/STATUS.GRV", long_record);
  EXPECT_EQ(get_status(), 1);
  EXPECT_STREQ(project_array, "none");
  EXPECT_STREQ(application_array, "none");
  EXPECT_STREQ(utility_array, "none");
  EXPECT_STREQ(control_string, "VELLO");
  EXPECT_STREQ(editor_string, "");
}

TEST_F(HiScreen, StatusRecordIsReadFieldByField) {
  write("C/ZEM/STATUS.GRV", status_bytes());
  ASSERT_EQ(get_status(), 0);
  EXPECT_STREQ(project_array, "PROJECT1          ");
  EXPECT_STREQ(application_array, "APPLICATION_NAME_1");  // cut to end with NUL
  EXPECT_STREQ(utility_array, "TOOL");
  EXPECT_EQ(project_status, 1);
  EXPECT_EQ(application_status, 1);
  EXPECT_EQ(utility_status, 0x0102);
  EXPECT_STREQ(editor_string, "H:\\USR\\BIN\\VI");
  EXPECT_EQ(beeper_status, 1);
  EXPECT_EQ(video_mode, 91);
  EXPECT_STREQ(control_string, "ZEM760");
  // Byte 138 is 131 + 7, past the NUL at index 6, so the field is copied whole and not just up to
  // the end of its text.
  EXPECT_EQ(control_string[7], 'x');
  EXPECT_EQ(control_type, 3);
  EXPECT_EQ(_verification_mode, 1);
  EXPECT_EQ(keyboard_type, 5);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(_spare[i], -1 - i);
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(_spare_str[i], ("spare" + std::to_string(i)).c_str());
  EXPECT_EQ(std::string(_spare_str[4]), std::string(19, 'Z'));
  EXPECT_EQ(get_beeper_status(), 1);
  EXPECT_EQ(get_keyboard_type(), 5);
  // A later short record changes nothing.
  auto b = status_bytes();
  b[0] = 'Q';
  b.resize(100);
  write("C/ZEM/STATUS.GRV", b);
  EXPECT_EQ(get_status(), 1);
  EXPECT_STREQ(project_array, "PROJECT1          ");
}

TEST_F(HiScreen, AttributeSetsAndFunctionKeys) {
  // Holds as long as no earlier test in this process has chosen a set; the attribute sits in the
  // high byte.
  EXPECT_EQ(attributes[0], 0x7000);
  EXPECT_EQ(attributes[23], 0x8F00);
  initialize_attributes(3);
  EXPECT_EQ(attr_of(0), 0x1F);
  EXPECT_EQ(attr_of(13), 0x3E);
  EXPECT_EQ(attributes[24], 0x1F00);
  initialize_attributes(90);
  EXPECT_EQ(attr_of(0), 0x70);
  initialize_attributes(4);  // no such set: unchanged
  EXPECT_EQ(attr_of(0), 0x70);
  EXPECT_EQ(attr_of(13), 0x70);
  for (int k = 255; k <= 360; ++k) EXPECT_EQ(is_function_key(k), k >= 261 && k <= 280) << k;
}

TEST_F(HiScreen, NameCursorHighlightsAndRestores) {
  initialize_attributes(3);  // slot 13 is 0x3E
  kit::window* w = kit::newwin(5, 30, 4, 10);
  kit::wattrset(w, 0x1F);
  kit::mvwaddstr(w, 2, 1, "FILE1   FILE2");
  create_cursor(w, 2, 1, 8);
  EXPECT_EQ(_cursor_created, 1);
  // The window starts at (4, 10), so its (2, 1) is screen (6, 11). Eight cells reach column 18,
  // and 19 must keep the window's 0x1F.
  EXPECT_EQ(kit::screen_cell(6, 11), (kit::cell{'F', 0x3E}));
  EXPECT_EQ(kit::screen_cell(6, 18), (kit::cell{' ', 0x3E}));
  EXPECT_EQ(kit::screen_cell(6, 19), (kit::cell{'F', 0x1F}));
  EXPECT_EQ(write_to_cursor("AB"), 0);
  // Two letters are padded with blanks to the cursor's 8 cells, which wipes the rest of the old
  // name.
  EXPECT_EQ(kit::screen_row(6).substr(11, 8), "AB      ");
  // The next cursor gives the old cells back their attribute first.
  create_cursor(w, 2, 9, 5);
  // Only the colour goes back: the text written through the cursor stays.
  EXPECT_EQ(kit::screen_cell(6, 11), (kit::cell{'A', 0x1F}));
  EXPECT_EQ(kit::screen_cell(6, 19), (kit::cell{'F', 0x3E}));
  EXPECT_EQ(delete_cursor(), 0);
  EXPECT_EQ(kit::screen_cell(6, 19), (kit::cell{'F', 0x1F}));
  EXPECT_EQ(delete_cursor(), 1);
  EXPECT_EQ(write_to_cursor("x"), 1);
  // Without a place the text is kept, not shown.
  auto before = kit::screen_image();
  create_cursor(w, -1, -1, 20);
  EXPECT_EQ(write_to_cursor("\\EDITOR\\ED.COM"), 0);
  EXPECT_STREQ(_hidden_string, "\\EDITOR\\ED.COM");
  EXPECT_EQ(kit::screen_image(), before);
  EXPECT_EQ(delete_cursor(), 0);
}

TEST_F(HiScreen, TextCursorAndBoxes) {
  kit::window* editor = kit::newwin(20, 80, 3, 0);
  kit::wmove(editor, 5, 40);  // screen (8, 40)
  initialize_cursor(1, editor);
  EXPECT_EQ(_cursor_on, 1);
  kit::window* over = kit::newwin(5, 20, 6, 30);
  kit::window* beside_rows = kit::newwin(5, 20, 6, 50);
  kit::window* above = kit::newwin(2, 80, 1, 0);
  // 0 means covered. over spans rows 6-10 and columns 30-49, which include (8, 40); beside_rows
  // shares only the rows and above only the columns, so both coordinates must be tested.
  EXPECT_EQ(check_cursor_position(over), 0);
  EXPECT_EQ(check_cursor_position(beside_rows), 1);
  EXPECT_EQ(check_cursor_position(above), 1);
  _cursoroff();
  EXPECT_FALSE(kit::cursor_visible());
  kit::wmove(editor, 0, 0);  // the dialog moved it; position_cursor puts it back
  position_cursor();
  int r, c;
  _pc_getcursor(&r, &c);
  EXPECT_EQ(r, 8);
  EXPECT_EQ(c, 40);
  EXPECT_TRUE(kit::cursor_visible());
  _pcrowcol(2, 3);
  _pc_getcursor(&r, &c);
  EXPECT_EQ(r * 100 + c, 203);
  // Switched off because _cursor_on is a global the fixture does not reset.
  initialize_cursor(0, nullptr);
  EXPECT_EQ(_cursor_on, 0);
}

TEST_F(HiScreen, ABoxOverTheTextCursorKeepsItHiddenUntilClosed) {
  kit::window* editor = kit::newwin(20, 80, 3, 0);
  kit::wmove(editor, 5, 40);  // screen (8, 40)
  initialize_cursor(1, editor);
  _cursoron(1);
  info_record over = {6, 30, 0, " a box over the cursor \n second line \n third line "};
  info_record beside = {15, 2, 0, " a box elsewhere "};
  int h = display_info(&over);
  ASSERT_GT(h, 0);
  EXPECT_FALSE(kit::cursor_visible());
  remove_info(h);
  EXPECT_TRUE(kit::cursor_visible());
  h = display_info(&beside);
  EXPECT_TRUE(kit::cursor_visible());
  int r, c;
  _pc_getcursor(&r, &c);
  EXPECT_EQ(r * 100 + c, 840);
  remove_info(h);
  initialize_cursor(0, nullptr);
}

TEST_F(HiScreen, CreateWindowAndSaveScreen) {
  initialize_attributes(3);  // slot 14 is 0x0F
  kit::window* s = kit::stdscr();
  kit::xpaint(s, 176, 0x07);
  kit::mvwaddstr(s, 10, 20, "below");
  kit::wrefresh(s);
  _pcrowcol(1, 1);
  kit::window* save = kit::newwin(4, 12, 9, 18);
  // The area has to be saved before create_window draws over it. The move to (1, 1) lets the next
  // check see that saving leaves the cursor where it was.
  EXPECT_EQ(save_screen(save), 0);
  int r, c;
  _pc_getcursor(&r, &c);
  EXPECT_EQ(r * 100 + c, 101);
  kit::window* w = create_window(4, 12, 9, 18);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(kit::screen_cell(9, 18), (kit::cell{201, 0x0F}));
  EXPECT_EQ(kit::screen_cell(9, 19), (kit::cell{205, 0x0F}));
  EXPECT_EQ(kit::screen_cell(10, 18), (kit::cell{186, 0x0F}));
  EXPECT_EQ(kit::screen_cell(10, 20), (kit::cell{' ', 0x07}));
  kit::delwin(w);
  // Marks all cells as changed, as a curses-style refresh sends only changed cells and could
  // otherwise leave the box on the screen.
  kit::touchwin(save);
  kit::wrefresh(save);
  EXPECT_EQ(kit::screen_row(10).substr(20, 5), "below");
  // A box past the screen edge is cut to fit, not refused.
  EXPECT_NE(create_window(10, 40, 20, 60), nullptr);
}

TEST_F(HiScreen, KeyReadsDoNotPaintStdscrOverBoxes) {
  kit::window* s = kit::stdscr();
  kit::wrefresh(s);
  kit::window* box = create_window(3, 10, 5, 5);
  kit::mvwaddstr(s, 6, 6, "under");  // changed, not refreshed
  kit::push_keys({347, 'a', 27});
  EXPECT_EQ(wgetk(box), 347);
  EXPECT_EQ(qgetchar(), 'a');
  // A curses-style key read would refresh stdscr and bring the u of "under" through the box, which
  // covers (6, 6).
  EXPECT_EQ(kit::screen_cell(6, 6).ch, ' ');
  EXPECT_EQ(qioinit(0), 0);
  EXPECT_EQ(qioend(), 0);
  // The 27 queued at the start comes through, so qioinit and qioend drop no waiting key.
  EXPECT_EQ(qgetchar(), 27);
}

TEST_F(HiScreen, BeeperFollowsTheStatus) {
  beeper_status = 0;
  beeper();
  EXPECT_EQ(kit::beep_count(), 0);
  beeper_status = 1;
  beeper();
  EXPECT_EQ(kit::beep_count(), 1);
}

TEST_F(HiScreen, PrinterKindFromTheProgramFound) {
  pc::set_config("PATH", "C:\\DOS");
  initialize_printer();
  EXPECT_EQ(com_print + exe_print, 0);
  write("C/DOS/PRINT.COM", {0});
  initialize_printer();
  EXPECT_EQ(com_print, 1);
  EXPECT_EQ(exe_print, 0);
  fs::remove(pc / "C/DOS/PRINT.COM");
  write("C/DOS/PRINT.EXE", {0});
  // Both flags are worked out anew on each call, so com_print falls back to 0 once PRINT.COM is
  // gone.
  initialize_printer();
  EXPECT_EQ(com_print, 0);
  EXPECT_EQ(exe_print, 1);
  pc::set_config("PATH", nullptr);
}

uint32_t fake_ticks = 0;
// Each reading moves the time on by 5, so a loop that waits on the clock ends without real
// waiting.
uint32_t fake_clock() { return fake_ticks += 5; }

TEST_F(HiScreen, DelayCountsTicksAcrossMidnight) {
  fake_ticks = 1573040 - 20;
  bios::set_test_clock(fake_clock);
  uint32_t start = fake_ticks;
  delay(2);
  uint32_t gone = fake_ticks >= start ? fake_ticks - start : fake_ticks + 1573040 - start;
  // At about 18 ticks a second, two seconds are 36. Readings move by 5, so the limits allow 40 or
  // 45.
  EXPECT_GE(gone, 36u);
  EXPECT_LT(gone, 50u);
  bios::set_test_clock(nullptr);
  EXPECT_EQ(memory_left(), 0);
}

TEST_F(HiScreen, EmergencyAbortEndsWithExitCodeOne) {
  // EXPECT_EXIT runs the block in a child process, so the exit does not end the test run; the key
  // is queued in that same child.
  EXPECT_EXIT(
      {
        kit::push_keys({'x'});
        emergency_abort();
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
