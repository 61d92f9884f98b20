// Data-entry boxes: a template with one "[   ]" field, drawn as a framed box and
// edited in place. The box stays after the call so the caller can check the
// answer and ask again; the next box with the same template reuses the saved
// screen beneath it, so asking again does not flash.
#include <cstring>

#include "dataent.h"
#include "hi.h"

// ---- the line editor -------------------------------------------------------------------

void start_field(field_state& f, const char* cells, int length) {
  if (length > MAX_FIELD) length = MAX_FIELD;
  if (length < 0) length = 0;
  std::memset(f.buffer, ' ', sizeof f.buffer);
  std::memcpy(f.buffer, cells, size_t(length));
  f.length = length;
  f.cursor = length;
  while (f.cursor > 0 && f.buffer[f.cursor - 1] == ' ') --f.cursor;
}

namespace {

// Insert at the cursor, the rest shifts right and the last cell falls off.
void expand_string(field_state& f, char c) {
  std::memmove(f.buffer + f.cursor + 1, f.buffer + f.cursor, size_t(f.length - f.cursor - 1));
  f.buffer[f.cursor] = c;
}

// Delete at position at, the rest shifts left, a blank comes in at the end.
void compress_string(field_state& f, int at) {
  std::memmove(f.buffer + at, f.buffer + at + 1, size_t(f.length - at - 1));
  f.buffer[f.length - 1] = ' ';
}

}  // namespace

field_effect field_key(field_state& f, int key, bool arrows_end) {
  switch (key) {
    case 13: case 27: case 9: case 301: case 336:  // Enter, Esc, Tab, Shift-Tab, Alt-T
      return field_effect::end;
    case 347:  // Alt-H
      return field_effect::help;
    case 8:
      if (f.cursor == 0) return field_effect::beep;
      compress_string(f, --f.cursor);
      return field_effect::redraw;
    case 317:  // Del
      if (f.cursor < f.length) compress_string(f, f.cursor);
      return field_effect::redraw;
    case 311:  // Left
      if (arrows_end) return field_effect::end;
      if (f.cursor == 0) return field_effect::beep;
      --f.cursor;
      return field_effect::redraw;
    case 312:  // Right
      if (arrows_end) return field_effect::end;
      if (f.cursor >= f.length) return field_effect::beep;
      ++f.cursor;
      return field_effect::redraw;
    case 309: case 310:  // Down, Up
      return arrows_end ? field_effect::end : field_effect::beep;
    case 313:  // Home
      f.cursor = 0;
      return field_effect::redraw;
    case 314:  // End: onto the last cell, not after it (a field without cells has none)
      f.cursor = f.length > 0 ? f.length - 1 : 0;
      return field_effect::redraw;
    default:
      break;
  }
  if (key >= 261 && key <= 280) return field_effect::beep;  // function keys: no redraw
  if (key >= 32 && key <= 255) {
    if (f.cursor >= f.length) return field_effect::beep;
    expand_string(f, char(key));
    ++f.cursor;
    return field_effect::redraw;
  }
  return field_effect::beep;
}

void field_text(const field_state& f, char* text) {
  std::memcpy(text, f.buffer, size_t(f.cursor));
  text[f.cursor] = '\0';
}

// ---- the box ------------------------------------------------------------------------------

namespace {

struct collection_box {
  bool open = false;
  const info_record* templ = nullptr;
  kit::window* box = nullptr;
  kit::window* save = nullptr;
};
collection_box current;

// The field: the cells between the first "[" of the text and the next "]" on the
// same row, placed by the message text rules (row and column inside the frame).
int find_cursor_location(const char* text, int& row, int& col, int& length) {
  int r = 1, c = 1;
  int open_row = -1, open_col = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      if (open_row >= 0) return 1;  // "[" without "]" on its row
      ++r;
      c = 1;
      continue;
    }
    if (open_row < 0 && *p == '[') {
      open_row = r;
      open_col = c;
    } else if (open_row >= 0 && *p == ']') {
      row = open_row;
      col = open_col + 1;
      length = c - col;
      if (length > MAX_FIELD) length = MAX_FIELD;
      return length > 0 ? 0 : 1;
    }
    c += *p == '\t' ? 8 : 1;
  }
  return 1;
}

// Closes the open box; with restore the saved screen is put back and the
// template forgotten, without it the save window waits for the next box.
int remove_it(int restore) {
  if (!current.open && !current.save) return 2;
  int result = current.open ? 0 : 2;
  if (current.box) kit::delwin(current.box);
  current.box = nullptr;
  current.open = false;
  if (restore && current.save) {
    kit::touchwin(current.save);
    kit::wrefresh(current.save);
    kit::delwin(current.save);
    current.save = nullptr;
    current.templ = nullptr;
  }
  return result;
}

void draw_field(kit::window* w, int row, int col, const field_state& f) {
  kit::wattrset(w, attr_of(13));
  kit::wmove(w, row, col);
  kit::waddnstr(w, f.buffer, f.length);
  kit::wmove(w, row, col + (f.cursor < f.length ? f.cursor : f.length));
  kit::wrefresh(w);
  int top = 0, left = 0;
  kit::getbegyx(w, top, left);
  _pcrowcol(top + row, left + col + f.cursor);
}

}  // namespace

int get_cursor_input(kit::window* w, int row, int col, int length, int continue_flag, int arrows_end,
                     int* exit_key, char* text, int help_number) {
  (void)continue_flag;  // the caller has already written the name cursor's text into the field
  char cells[MAX_FIELD + 1] = {};
  if (length > MAX_FIELD) length = MAX_FIELD;
  for (int i = 0; i < length; ++i) cells[i] = char(kit::mvwinch(w, row, col + i).ch);
  field_state f;
  start_field(f, cells, length);
  int colour = get_display_mode() == 7 ? 0 : 1;
  _cursoron(colour);
  draw_field(w, row, col, f);
  for (;;) {
    int key = wgetk(w);
    field_effect e = field_key(f, key, arrows_end != 0);
    if (e == field_effect::end) {
      field_text(f, text);
      *exit_key = key;
      break;
    }
    if (e == field_effect::help) {
      _cursoroff();
      display_help(help_number);
      _cursoron(colour);
    } else if (e == field_effect::beep) {
      beeper();
    }
    if (!is_function_key(key)) draw_field(w, row, col, f);
  }
  _cursoroff();
  return 0;
}

int collect_data(const info_record* templ, int continue_flag, int arrows_end, char* text, int* exit_key) {
  if (_cursor_on) save_cursor();
  // The same template again keeps the saved screen, so the box does not flash.
  if (current.open || current.save) remove_it(current.templ == templ ? 0 : 1);
  int lines = 0, width = 0;
  calculate_message_dimensions(templ, &lines, &width);
  int rows = lines + 2, cols = width + 2;
  if (!current.save) {
    current.save = kit::newwin(rows, cols, templ->row, templ->column);
    if (!current.save) emergency_abort();
    save_screen(current.save);
  }
  current.templ = templ;
  current.box = kit::newwin(rows, cols, templ->row, templ->column);
  if (!current.box) emergency_abort();
  current.open = true;
  kit::xpaint(current.box, ' ', attr_of(17));
  kit::xbox(current.box, 179, 205, attr_of(17));
  format_message(current.box, templ, attr_of(9));

  int row = 0, col = 0, length = 0;
  if (find_cursor_location(templ->text, row, col, length) != 0) {
    remove_collection_box();
    return 1;
  }
  kit::wchgat(current.box, row, col, length, attr_of(13));
  if (continue_flag) {
    if (!_cursor_created) {
      remove_collection_box();
      return 3;
    }
    // copy_cursors: the name cursor's text, at most the field's length: the
    // hidden text of a cursor without a place, else the cells it covers.
    name_cursor_state nc = save_name_cursor();
    char from[MAX_FIELD + 1] = {};
    if (nc.row == -1 && nc.col == -1) {
      std::memcpy(from, _hidden_string, strnlen(_hidden_string, size_t(length)));
    } else {
      for (int i = 0; i < nc.width && i < length; ++i) from[i] = char(kit::mvwinch(nc.window, nc.row, nc.col + i).ch);
    }
    kit::wattrset(current.box, attr_of(13));
    kit::wmove(current.box, row, col);
    kit::waddnstr(current.box, from, int(std::strlen(from)));
  }
  kit::wrefresh(current.box);
  get_cursor_input(current.box, row, col, length, continue_flag, arrows_end, exit_key, text, templ->help);
  if (_cursor_on && check_cursor_position(current.box)) position_cursor();
  return 0;
}

void remove_collection_box() {
  remove_it(1);
  if (_cursor_on) position_cursor();
}
