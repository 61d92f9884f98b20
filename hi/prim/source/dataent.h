// The line editor of a data-entry field as a state machine: keys in, buffer,
// cursor and outcome out. The screen side lives in dataent.cpp.
#pragma once

constexpr int MAX_FIELD = 81;

struct field_state {
  char buffer[MAX_FIELD + 1];  // the field's cells; not NUL-terminated within length
  int length;                  // cells of the field, 1-81
  int cursor;                  // 0 .. length (just after the last cell)
};

enum class field_effect { redraw, beep, end, help, ignore };

// Fills the state from the field's current characters; the cursor stands after
// the last non-blank one.
void start_field(field_state& f, const char* cells, int length);
// One key. Only codes 32-255 are typed; an extended key is never a byte.
field_effect field_key(field_state& f, int key, bool arrows_end);
// The text left of the cursor, NUL-terminated (at most 82 bytes with the NUL).
void field_text(const field_state& f, char* text);
