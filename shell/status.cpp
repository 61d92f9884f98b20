// STATUS.GRV carries the shell's state to the next program: written whole, field
// by field, before every hand-off and whenever the editor is set.
#include <cstring>

#include "status.h"
#include "zem/dos.h"
#include "zem/endian.h"
#include "zem/kit.h"

namespace {

constexpr const char* status_path = "\\ZEM\\STATUS.GRV";

void put_text(std::vector<uint8_t>& b, const char* field, size_t width) {
  b.insert(b.end(), field, field + width);
}

void put_word(std::vector<uint8_t>& b, int16_t v) { zem::add_le16(b, uint16_t(v)); }

// A spare text goes back byte for byte as it was read (get_status ends its
// text copy with a NUL); one a program has since changed goes out as it is now.
void put_spare_text(std::vector<uint8_t>& b, int i) {
  char as_read[sizeof _spare_str[0]];
  std::memcpy(as_read, _spare_str_bytes[i], sizeof as_read);
  as_read[sizeof as_read - 1] = '\0';
  if (std::memcmp(as_read, _spare_str[i], sizeof as_read) == 0)
    b.insert(b.end(), _spare_str_bytes[i], _spare_str_bytes[i] + sizeof _spare_str_bytes[i]);
  else
    put_text(b, _spare_str[i], sizeof _spare_str[i]);
}

// A name field: 18 blanks and a NUL, then the name copied over them with its NUL,
// so the bytes after a short name stay blanks. Its place on the status line is
// blanked too, so a shorter name leaves nothing of the old one.
void set_name_field(char* field, int16_t& status_word, int column, const char* name, int status) {
  std::memset(field, ' ', 18);
  field[18] = '\0';
  if (kit::active()) {
    kit::window* screen = kit::stdscr();
    uint8_t old = kit::wattr(screen);
    kit::wattrset(screen, 0x07);
    kit::mvwaddstr(screen, 0, column, field);
    kit::wattrset(screen, old);
  }
  size_t n = std::strlen(name);
  if (n > 18) n = 18;
  std::memcpy(field, name, n);
  field[n] = '\0';
  status_word = int16_t(status);
}

}  // namespace

std::vector<uint8_t> encode_status_record() {
  std::vector<uint8_t> b;
  b.reserve(STATUS_GRV_SIZE);
  put_text(b, project_array, sizeof project_array);
  put_text(b, application_array, sizeof application_array);
  put_text(b, utility_array, sizeof utility_array);
  put_word(b, project_status);
  put_word(b, application_status);
  put_word(b, utility_status);
  put_text(b, editor_string, sizeof editor_string);
  put_word(b, beeper_status);
  put_word(b, video_mode);
  put_text(b, control_string, sizeof control_string);
  put_word(b, control_type);
  put_word(b, _verification_mode);
  put_word(b, keyboard_type);
  for (int16_t w : _spare) put_word(b, w);
  for (int i = 0; i < 5; ++i) put_spare_text(b, i);
  return b;
}

int write_status_file() {
  if (dos::replace_file(status_path, encode_status_record()) != 0) {
    // The shell writes once before its screen is up; a box needs the screen.
    if (kit::active()) display_error(&cant_write_file);
    return 1;
  }
  return 0;
}

void set_project_status(const char* name, int status) {
  set_name_field(project_array, project_status, 8, name, status);
}

void set_application_status(const char* name, int status) {
  set_name_field(application_array, application_status, 33, name, status);
}

void set_utility_status(const char* name, int status) {
  set_name_field(utility_array, utility_status, 58, name, status);
}

void clear_status_fields() {
  set_project_status("none", 0);
  set_application_status("none", 0);
  set_utility_status("none", 0);
}
