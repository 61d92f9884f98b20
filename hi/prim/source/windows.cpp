// The highlighted name cursor of the file selector and the data-entry box.
#include <cstring>

#include "hi.h"

// Keeps a single cursor, drawn by recolouring a run of window cells, or hidden when row and column
// are both -1, in which case written text goes to a buffer instead of the screen. Creating a
// cursor first gives the old one's cells their colour back. Saving and restoring its state lets a
// caller use another cursor in between.
int _cursor_created = 0;
char _hidden_string[82] = "";

namespace {
kit::window* _cursor = nullptr;
int _row = -1, _col = -1, _width = 0;
uint8_t _attr = 0x07;  // what the covered cells had

bool placed() { return !(_row == -1 && _col == -1); }

// Rewrites the covered cells with their own characters in attr.
void paint_cells(uint8_t attr) {
  for (int i = 0; i < _width; ++i) {
    kit::cell c = kit::mvwinch(_cursor, _row, _col + i);
    kit::mvwaddch(_cursor, _row, _col + i, c.ch | unsigned(attr) << 8);
  }
  kit::wrefresh(_cursor);
}

void restore_cells() {
  if (_cursor_created && placed()) paint_cells(_attr);
}
}  // namespace

void create_cursor(kit::window* w, int row, int col, int width) {
  restore_cells();
  // Cleared before the checks, so a refused call leaves no cursor.
  _cursor_created = 0;
  if (!w) return;
  _cursor = w;
  _row = row;
  _col = col;
  _hidden_string[0] = '\0';
  int rows, cols;
  kit::getmaxyx(w, rows, cols);
  if (placed()) {
    if (row < 0 || col < 0 || row >= rows || col >= cols) return;
    // At column 75 of an 80-column window a width of 12 becomes 5.
    if (width > cols - col) width = cols - col;
  }
  _width = width < 0 ? 0 : width;
  _cursor_created = 1;
  if (placed()) {
    // Read before painting replaces it; the first cell stands for the whole run.
    _attr = kit::mvwinch(w, row, col).attr;
    paint_cells(attr_of(13));
  }
}

int delete_cursor() {
  if (!_cursor_created) return 1;
  restore_cells();
  _cursor_created = 0;
  return 0;
}

int write_to_cursor(const char* text) {
  if (!_cursor_created) return 1;
  if (!text) text = "";
  if (!placed()) {
    std::strncpy(_hidden_string, text, sizeof _hidden_string - 1);
    _hidden_string[sizeof _hidden_string - 1] = '\0';
    return 0;
  }
  size_t n = std::strlen(text);
  // Covers the full width, so blanks wipe what a longer earlier text left, and text beyond the
  // width is cut.
  for (int i = 0; i < _width; ++i) {
    unsigned ch = size_t(i) < n ? uint8_t(text[i]) : ' ';
    kit::mvwaddch(_cursor, _row, _col + i, ch | unsigned(attr_of(13)) << 8);
  }
  kit::wrefresh(_cursor);
  return 0;
}

name_cursor_state save_name_cursor() {
  name_cursor_state s{};
  s.created = _cursor_created;
  s.window = _cursor;
  s.row = _row;
  s.col = _col;
  s.width = _width;
  std::memcpy(s.hidden, _hidden_string, sizeof s.hidden);
  return s;
}

void restore_name_cursor(const name_cursor_state& s) {
  if (!s.created) {
    delete_cursor();
    return;
  }
  create_cursor(s.window, s.row, s.col, s.width);
  // create_cursor has just emptied the buffer, so the text can go back only now.
  if (s.row == -1 && s.col == -1) std::memcpy(_hidden_string, s.hidden, sizeof _hidden_string);
}
