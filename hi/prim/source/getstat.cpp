// The status values every program starts from, read from \ZEM\STATUS.GRV.
#include <cstring>
#include <vector>

#include "hi.h"
#include "zem/dos.h"
#include "zem/endian.h"

char project_array[19] = "none", application_array[19] = "none", utility_array[19] = "none";
int16_t project_status = 0, application_status = 0, utility_status = 0;
char editor_string[64] = "";
int16_t beeper_status = 0, video_mode = 0;
char control_string[19] = "VELLO";
int16_t control_type = 0, _verification_mode = 0, keyboard_type = 0;
int16_t _spare[9] = {};
char _spare_str[5][20] = {};
uint8_t _spare_str_bytes[5][20] = {};

namespace {

// Reads the record front to back, each call moving p past its field. It knows no end, so the
// length must be checked before the first read.
struct reader {
  const uint8_t* p;
  void text(char* field, size_t width) {
    std::memcpy(field, p, width);
    field[width - 1] = '\0';  // a full field still ends the text
    p += width;
  }
  int16_t word() {
    int16_t v = int16_t(zem::get_le16(p));
    p += 2;
    return v;
  }
};

}  // namespace

// Returns 0 once the globals are loaded, or 1 with all of them untouched. The order and widths of
// the reads are the file's layout, 274 bytes in total, so changing the size of an array shifts
// each field after it.
int get_status() {
  std::vector<uint8_t> b;
  // A record of another length is not one the shell wrote: the defaults stay.
  if (dos::read_file("\\ZEM\\STATUS.GRV", b) != 0 || b.size() != size_t(STATUS_GRV_SIZE)) return 1;
  reader r{b.data()};
  r.text(project_array, sizeof project_array);
  r.text(application_array, sizeof application_array);
  r.text(utility_array, sizeof utility_array);
  project_status = r.word();
  application_status = r.word();
  utility_status = r.word();
  r.text(editor_string, sizeof editor_string);
  beeper_status = r.word();
  video_mode = r.word();
  r.text(control_string, sizeof control_string);
  control_type = r.word();
  _verification_mode = r.word();
  keyboard_type = r.word();
  for (auto& w : _spare) w = r.word();
  for (int i = 0; i < 5; ++i) {
    // The raw copy comes first and leaves p in place, so text() then reads the same 20 bytes; only
    // the raw copy keeps the last one, which text() overwrites with NUL.
    std::memcpy(_spare_str_bytes[i], r.p, sizeof _spare_str_bytes[i]);
    r.text(_spare_str[i], sizeof _spare_str[i]);
  }
  return 0;
}
