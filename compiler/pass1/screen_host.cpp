// Error windows and boxes of the pass-1 build.
#include "screen_host.h"

#include <string>

#include "hi.h"

namespace {

screen_host_state& of(void* ctx) { return *static_cast<screen_host_state*>(ctx); }

// Writes straight to the standard screen, since the window that should carry the message could not
// be made.
void out_of_memory(int which) {
  kit::window* s = kit::stdscr();
  kit::mvwaddstr(s, 20, 20, error_window_failure_line(0, which).c_str());
  kit::mvwaddstr(s, 21, 20, error_window_failure_line(1, which).c_str());
  kit::wrefresh(s);
}

// Returns 0, or -1, -2 or -3 for the window that failed. Windows made before a failure stay in the
// state until close_windows deletes them.
int open_windows(void* ctx) {
  screen_host_state& s = of(ctx);
  s.under = kit::newwin(13, 80, 10, 0);
  if (!s.under) return out_of_memory(-1), -1;
  // The covered cells must be saved before the frame is painted over them.
  kit::xsavescr(s.under);
  s.frame = kit::newwin(13, 80, 10, 0);
  if (!s.frame) return out_of_memory(-2), -2;
  kit::xpaint(s.frame, ' ', attr_of(9));
  kit::xbox(s.frame, 179, 196, attr_of(9));
  kit::wrefresh(s.frame);
  // One cell smaller than the frame on each side, so scrolling text leaves the border intact.
  s.text = kit::newwin(11, 78, 11, 1);
  if (!s.text) return out_of_memory(-3), -3;
  kit::xpaint(s.text, ' ', attr_of(9));
  kit::wattrset(s.text, attr_of(9));
  kit::scrollok(s.text, true);
  kit::wrefresh(s.text);
  return 0;
}

void window_text(void* ctx, const char* text) {
  screen_host_state& s = of(ctx);
  if (!s.text) return;
  kit::waddstr(s.text, text);
  kit::wrefresh(s.text);
}

// Copes with a partly opened set, since each window is checked for null.
void close_windows(void* ctx) {
  screen_host_state& s = of(ctx);
  if (s.text) kit::delwin(s.text);
  if (s.frame) kit::delwin(s.frame);
  if (s.under) {
    // Marks the whole saved window as changed, so that the refresh redraws all of it over the
    // error windows.
    kit::touchwin(s.under);
    kit::wrefresh(s.under);
    kit::delwin(s.under);
  }
  // Clearing the pointers makes later window_text calls do nothing and a second close harmless.
  s = screen_host_state{};
}

void error_box(void*, const char* text) {
  info_record r{8, 10, 0, text};
  display_error(&r);
}

int info_box(void*, const char* text) {
  info_record r{8, 10, 0, text};
  return display_info(&r);
}

void remove_box(void*, int handle) {
  // A handle of 0 or below stands for no box and is ignored.
  if (handle > 0) remove_info(handle);
}

}  // namespace

std::string error_window_failure_line(int row, int which) {
  if (row == 0) return "... O U T   O F   M E M O R Y ...";
  return "... create_error_windows() " + std::to_string(which) + " ...";
}

front_host make_screen_host(screen_host_state* state) {
  front_host h;
  h.ctx = state;
  h.open_error_windows = open_windows;
  h.error_window_text = window_text;
  h.close_error_windows = close_windows;
  h.show_error_box = error_box;
  h.show_info_box = info_box;
  h.remove_info_box = remove_box;
  return h;
}
