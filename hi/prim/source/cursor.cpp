// The program's text cursor (bound to one window) and the hardware cursor.
#include "hi.h"

int _cursor_on = 0;

namespace {
kit::window* saved = nullptr;  // the window the text cursor is bound to
int saved_row = 0, saved_col = 0;
}  // namespace

void initialize_cursor(int on, kit::window* w) {
  if (on && w) {
    saved = w;
    kit::getyx(w, saved_row, saved_col);
    _cursor_on = 1;
  } else {
    // Only the flag is cleared. The window and the stored position stay bound, so callers test
    // _cursor_on before they save or position.
    _cursor_on = 0;
  }
}

void save_cursor() {
  if (!saved) return;
  kit::wrefresh(saved);
  kit::getyx(saved, saved_row, saved_col);
}

void position_cursor() {
  if (!saved) return;
  kit::wmove(saved, saved_row, saved_col);
  kit::wrefresh(saved);
  _cursoron(get_display_mode() != 7);
}

// Returns 0 when the stored position lies within w, else 1, also when either window is missing.
// Both are compared in screen coordinates: a bound window at 5,10 with its cursor at 2,3 gives
// 7,13. The far edges are exclusive.
int check_cursor_position(kit::window* w) {
  if (!saved || !w) return 1;
  int by, bx, rows, cols, sy, sx;
  kit::getbegyx(saved, by, bx);
  int row = by + saved_row, col = bx + saved_col;
  kit::getbegyx(w, sy, sx);
  kit::getmaxyx(w, rows, cols);
  bool inside = row >= sy && row < sy + rows && col >= sx && col < sx + cols;
  return inside ? 0 : 1;
}

void _cursoron(int colour) {
  if (colour == 1) kit::cursor_shape(6, 7);
  else kit::cursor_shape(12, 13);
}

// A start line beyond the end line hides the hardware cursor.
void _cursoroff() { kit::cursor_shape(15, 0); }

void _pcrowcol(int row, int col) { kit::move_cursor(row, col); }

void _pc_getcursor(int* row, int* col) {
  int r, c;
  kit::get_cursor(r, c);
  if (row) *row = r;
  if (col) *col = c;
}
