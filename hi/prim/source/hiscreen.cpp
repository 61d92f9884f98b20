// Screen start-up of every interactive program, the status line, plain windows
// and the out-of-memory stop.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "hi.h"
#include "zem/bios.h"

namespace {
constexpr const char* forty_blanks = "                                        ";
}

// The order matters: get_status supplies the video_mode that initialize_attributes takes, and its
// failure is kept in unread because the error box can be drawn only once the kit and the
// attributes are ready.
void initialize_screen(int paint) {
  int unread = get_status();
  initialize_attributes(video_mode);
  kit::initscr();  // ends the program with exit code 2 when the terminal is unusable
  qioinit(0);
  kit::window* s = kit::stdscr();
  kit::wattrset(s, 0x07);
  if (unread) display_error(&cant_read_status);
  if (_cursor_on) save_cursor();
  _cursoroff();
  kit::xsavescr(s);
  initialize_printer();
  // Any other value of paint leaves the picture as it was found. The shading covers row 0 as well,
  // so that row is blanked in two halves of 40 columns before the status line goes on it.
  if (paint == 1) {
    kit::werase(s);
    kit::xpaint(s, 176, 0x07);
    kit::mvwaddstr(s, 0, 0, forty_blanks);
    kit::mvwaddstr(s, 0, 40, forty_blanks);
    display_status_line();
  }
  kit::wrefresh(s);
}

void display_status_line() {
  kit::window* s = kit::stdscr();
  uint8_t old = kit::wattr(s);
  kit::wattrset(s, 0x0F);
  // Each label is 7 characters and each value at most 18, so the fields meet without overlap: the
  // label at 2 to 8, its value at 9 to 26, the next label at 27.
  kit::mvwaddstr(s, 0, 2, " Proj: ");
  kit::mvwaddstr(s, 0, 27, " Appl: ");
  kit::mvwaddstr(s, 0, 52, " Util: ");
  kit::wattrset(s, 0x07);
  kit::wmove(s, 0, 9);
  kit::waddnstr(s, project_array, 18);
  kit::wmove(s, 0, 34);
  kit::waddnstr(s, application_array, 18);
  kit::wmove(s, 0, 59);
  kit::waddnstr(s, utility_array, 18);
  kit::wattrset(s, old);
  kit::wrefresh(s);
}

kit::window* create_window(int rows, int cols, int row, int col) {
  kit::window* w = kit::newwin(rows, cols, row, col);
  if (!w) return nullptr;
  kit::wattrset(w, 0x07);
  kit::xpaint(w, ' ', 0x07);
  kit::xbox(w, 186, 205, attr_of(14));
  kit::wrefresh(w);
  return w;
}

int save_screen(kit::window* w) {
  // The kit keeps the physical screen's cells, so every terminal allows this.
  int r, c;
  _pc_getcursor(&r, &c);
  int rc = kit::xsavescr(w) == kit::OK ? 0 : -1;
  _pcrowcol(r, c);
  return rc;
}

void set_display_mode(int mode) { bios::set_video_mode(mode); }
int get_display_mode() { return bios::get_video_mode(); }

// Whole ticks are used, so 1 second waits 18 and 5 seconds 91. Across midnight a start of 1573000
// and a reading of 10 give 10 + 1573040 - 1573000 = 50 ticks gone. Zero or negative seconds return
// on the first pass.
void delay(int seconds) {
  // 18.2 ticks a second; the count starts again at midnight.
  constexpr uint32_t ticks_a_day = 1573040;
  uint32_t start = bios::ticks();
  uint32_t wait = uint32_t(seconds * 182 / 10);
  for (;;) {
    uint32_t now = bios::ticks();
    uint32_t gone = now >= start ? now - start : now + ticks_a_day - start;
    if (seconds <= 0 || gone >= wait) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

long memory_left() { return 0; }

// The caller never gets control back. std::exit does not unwind the stack, so boxes held by
// callers are not closed after the terminal has been given up.
void emergency_abort() {
  kit::window* s = kit::stdscr();
  if (s) {
    kit::mvwaddstr(s, 15, 20, "... O U T   O F   M E M O R Y ...");
    kit::mvwaddstr(s, 20, 30, "...Press any key to continue");
    kit::wrefresh(s);
    qgetchar();
  }
  kit::abort_terminal();
  // placeholder
  std::exit(1);
}
