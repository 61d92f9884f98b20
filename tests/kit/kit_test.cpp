// The kit's cell model in memory: windows, refresh, boxes and the screen hand-over.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "zem/dos.h"
#include "zem/kit.h"

namespace fs = std::filesystem;

namespace {

// Exercises the kit on a screen held in memory. Drawing calls change a window's cells, wrefresh
// carries changed cells to the screen, and the tests read either side, with mvwinch for the window
// and screen_cell or screen_row for the screen. Each test gets its own folder, named after the
// process and the test, and ZEMPC points there before init_memory runs. endwin leaves the screen
// image in that folder, from which a later init_memory(true) can take it up.
struct KitTest : ::testing::Test {
  fs::path pc;
  void SetUp() override {
    pc = fs::temp_directory_path() / ("kit_test_" + std::to_string(::getpid()) + "_" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(pc);
    fs::create_directories(pc / "C");
    setenv("ZEMPC", pc.c_str(), 1);
    kit::init_memory();
  }
  void TearDown() override { fs::remove_all(pc); }
};

TEST_F(KitTest, RefreshCopiesOnlyChangedCellsOntoTheScreen) {
  kit::window* s = kit::stdscr();
  kit::xpaint(s, 176, 0x07);
  kit::wrefresh(s);
  // Size comes first, then position: 3 rows by 10 columns from row 5, column 5, so cell (6, 6)
  // lies inside the box.
  kit::window* box = kit::newwin(3, 10, 5, 5);
  ASSERT_NE(box, nullptr);
  kit::xpaint(box, 'X', 0x70);
  kit::wrefresh(box);
  EXPECT_EQ(kit::screen_cell(5, 5), (kit::cell{'X', 0x70}));
  // An unchanged stdscr does not paint over the open box, even when a key is read.
  kit::push_keys({13});
  EXPECT_EQ(kit::wgetch(s), 13);
  EXPECT_EQ(kit::screen_cell(6, 6).ch, 'X');
  // A touched one does.
  kit::touchwin(s);
  kit::wrefresh(s);
  EXPECT_EQ(kit::screen_cell(6, 6), (kit::cell{176, 0x07}));
}

TEST_F(KitTest, SaveWindowRestoresWhatWasShown) {
  kit::window* s = kit::stdscr();
  kit::mvwaddstr(s, 10, 0, "underneath");
  kit::wrefresh(s);
  kit::window* save = kit::newwin(4, 20, 9, 0);
  kit::window* draw = kit::newwin(4, 20, 9, 0);
  // The copy has to be taken before draw is refreshed, or it would hold the box instead of the
  // text under it.
  kit::xsavescr(save);
  kit::xpaint(draw, ' ', 0x1F);
  kit::xbox(draw, 186, 205, 0x1F);
  kit::wrefresh(draw);
  EXPECT_EQ(kit::screen_cell(9, 0), (kit::cell{201, 0x1F}));
  EXPECT_EQ(kit::screen_cell(12, 19), (kit::cell{188, 0x1F}));
  EXPECT_EQ(kit::screen_cell(10, 0), (kit::cell{186, 0x1F}));
  EXPECT_EQ(kit::screen_cell(9, 1), (kit::cell{205, 0x1F}));
  kit::delwin(draw);
  // The saved cells must be marked as changed, so that the refresh puts every one of them back.
  kit::touchwin(save);
  kit::wrefresh(save);
  kit::delwin(save);
  EXPECT_EQ(kit::screen_row(10).substr(0, 10), "underneath");
  EXPECT_EQ(kit::screen_cell(10, 0).attr, 0x07);
}

TEST_F(KitTest, WindowsAreClampedToTheScreen) {
  // Starting at row 20, column 70 of a 25 by 80 screen, 5 rows and 10 columns remain. A start
  // outside the screen gives no window at all.
  kit::window* w = kit::newwin(10, 30, 20, 70);
  ASSERT_NE(w, nullptr);
  int rows, cols;
  kit::getmaxyx(w, rows, cols);
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(cols, 10);
  EXPECT_EQ(kit::newwin(2, 2, 25, 0), nullptr);
  EXPECT_EQ(kit::newwin(2, 2, -1, 0), nullptr);
}

TEST_F(KitTest, CharactersAttributesAndControlBytes) {
  kit::window* w = kit::newwin(3, 16, 0, 0);
  kit::wattrset(w, 0x1E);
  kit::waddstr(w, "a\tb");
  // The tab after column 0 moves on to column 8, the next multiple of 8.
  EXPECT_EQ(kit::mvwinch(w, 0, 8), (kit::cell{'b', 0x1E}));
  kit::wmove(w, 1, 0);
  // The character's own attribute applies to that cell alone; the next ones use the window's 0x1E
  // again.
  kit::waddch(w, 'c' | 0x4F00);  // attribute in the high byte
  kit::waddch(w, 27);            // drawn as a glyph, never sent as Esc
  kit::waddch(w, 1);
  EXPECT_EQ(kit::mvwinch(w, 1, 0), (kit::cell{'c', 0x4F}));
  EXPECT_EQ(kit::mvwinch(w, 1, 1), (kit::cell{27, 0x1E}));
  EXPECT_EQ(kit::mvwinch(w, 1, 2), (kit::cell{1, 0x1E}));
  // The last cell of a window is written and is not a failure.
  EXPECT_EQ(kit::mvwaddch(w, 2, 15, 'z'), kit::OK);
  EXPECT_EQ(kit::mvwinch(w, 2, 15).ch, 'z');
  kit::window* s = kit::stdscr();
  EXPECT_EQ(kit::mvwaddch(s, 24, 79, 176), kit::OK);
  kit::wrefresh(s);
  EXPECT_EQ(kit::screen_cell(24, 79).ch, 176);
}

TEST_F(KitTest, ScrollingRegion) {
  kit::window* w = kit::newwin(4, 5, 0, 0);
  kit::scrollok(w, true);
  for (const char* l : {"1", "2", "3", "4"}) {
    kit::waddstr(w, l);
    kit::waddch(w, '\n');
  }
  // the fourth newline scrolled: rows 1-3 moved up, the last is blank
  EXPECT_EQ(kit::mvwinch(w, 0, 0).ch, '2');
  EXPECT_EQ(kit::mvwinch(w, 2, 0).ch, '4');
  EXPECT_EQ(kit::mvwinch(w, 3, 0).ch, ' ');
  // A negative count scrolls down: row 0 becomes blank and '2' moves to row 1.
  kit::wscrl(w, -1);
  EXPECT_EQ(kit::mvwinch(w, 0, 0).ch, ' ');
  EXPECT_EQ(kit::mvwinch(w, 1, 0).ch, '2');
}

TEST_F(KitTest, KeysComeFromTheQueueAndAnEmptyQueueNeverWaits) {
  kit::push_keys({347, 'a'});
  EXPECT_TRUE(kit::key_waiting());
  EXPECT_EQ(kit::wgetch(kit::stdscr()), 347);
  EXPECT_EQ(kit::wgetch(kit::stdscr()), 'a');
  EXPECT_FALSE(kit::key_waiting());
  // Throwing makes a test that pushed too few keys fail instead of hanging.
  EXPECT_THROW(kit::wgetch(kit::stdscr()), std::runtime_error);
}

TEST_F(KitTest, TheScreenOutlivesTheProgram) {
  kit::window* s = kit::stdscr();
  kit::wattrset(s, 0x4F);
  kit::mvwaddstr(s, 3, 7, "left behind");
  kit::wrefresh(s);
  kit::move_cursor(12, 34);
  kit::endwin();
  EXPECT_TRUE(fs::exists(pc / "SCREEN.IMG"));
  // Plays the part of the next program, which takes up the picture and cursor position left by the
  // last.
  kit::init_memory(true);
  EXPECT_EQ(kit::screen_row(3).substr(7, 11), "left behind");
  EXPECT_EQ(kit::screen_cell(3, 7).attr, 0x4F);
  int r, c;
  kit::get_cursor(r, c);
  EXPECT_EQ(r, 12);
  EXPECT_EQ(c, 34);
  // stdscr itself starts blank and untouched: a refresh keeps the picture.
  kit::wrefresh(kit::stdscr());
  EXPECT_EQ(kit::screen_cell(3, 8).ch, 'e');
  // A damaged image is ignored.
  kit::endwin();
  fs::resize_file(pc / "SCREEN.IMG", 100);
  kit::init_memory(true);
  EXPECT_EQ(kit::screen_cell(3, 7), kit::cell{});
  // A FIFO in its place is not waited on.
  fs::remove(pc / "SCREEN.IMG");
  // Opening a FIFO to read normally blocks until a writer comes, so merely returning from
  // init_memory is part of the check.
  ASSERT_EQ(::mkfifo((pc / "SCREEN.IMG").c_str(), 0600), 0);
  kit::init_memory(true);
  EXPECT_EQ(kit::screen_cell(3, 7), kit::cell{});
}

TEST_F(KitTest, Cp437Glyphs) {
  struct { uint8_t ch; char32_t cp; } table[] = {
      {176, 0x2591}, {179, 0x2502}, {186, 0x2551}, {196, 0x2500}, {205, 0x2550}, {251, 0x221A},
      {'A', 'A'},    {27, 0x2190},  {0, ' '},      {127, 0x2302}, {0x81, 0xFC},  {0xE1, 0xDF}};
  for (auto t : table) {
    EXPECT_EQ(kit::cp437_to_unicode(t.ch), t.cp) << int(t.ch);
    // The way back is checked from 32 up. Code 0 shows as a blank, which also belongs to 32, so it
    // cannot be recovered from its glyph.
    if (t.ch >= 32) {
      EXPECT_EQ(kit::unicode_to_cp437(t.cp), t.ch) << int(t.ch);
    }
  }
  // A character with no counterpart in the code page gives 0.
  EXPECT_EQ(kit::unicode_to_cp437(0x4E2D), 0);
}

}  // namespace
