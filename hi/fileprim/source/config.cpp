// CONFIG.USR, the project's configuration record, and the status texts a
// program asks for.
#include <cstring>

#include "fileprim.h"
#include "zem/endian.h"
#include "zem/kit.h"

namespace {

// A text field goes out as its whole width, bytes after the NUL included, so a
// record read and written again is unchanged.
void put_text(std::vector<uint8_t>& b, const char* field, size_t width) {
  b.insert(b.end(), field, field + width);
}

// The cursor p is taken by reference and moved past the full field width, so consecutive calls
// walk through the record. That makes the order of the calls in decode_config part of the file
// format.
void get_text(const uint8_t*& p, char* field, size_t width) {
  std::memcpy(field, p, width);
  field[width - 1] = '\0';  // a field without its NUL is cut at its width
  p += width;
}

// Words are signed: the bytes FF FF come back as -1, undoing the uint16_t casts in encode_config.
int16_t get_word(const uint8_t*& p) {
  int16_t v = int16_t(zem::get_le16(p));
  p += 2;
  return v;
}

}  // namespace

// The path starts at the root but names no drive, so DOS looks for it on the current one. Project
// "DEMO" gives \ZEM\USER\DEMO\CONFIG.USR.
std::string config_path(const char* project) {
  return std::string("\\ZEM\\USER\\") + project + "\\CONFIG.USR";
}

// Writing field by field keeps struct padding and host byte order out of the file. Any change of
// order or width here must be made in decode_config too, and CONFIG_USR_SIZE must stay the sum of
// all widths, or the size test there rejects the record.
std::vector<uint8_t> encode_config(const project_configuration& r) {
  std::vector<uint8_t> b;
  b.reserve(CONFIG_USR_SIZE);
  zem::add_le16(b, uint16_t(r.control_type));
  zem::add_le16(b, uint16_t(r.application));
  zem::add_le16(b, uint16_t(r.last_tool));
  put_text(b, r.project_name, sizeof r.project_name);
  put_text(b, r.developer, sizeof r.developer);
  put_text(b, r.creation_date, sizeof r.creation_date);
  put_text(b, r.firmware_name, sizeof r.firmware_name);
  put_text(b, r.comment1, sizeof r.comment1);
  put_text(b, r.comment2, sizeof r.comment2);
  put_text(b, r.revision_text, sizeof r.revision_text);
  put_text(b, r.system_revision, sizeof r.system_revision);
  zem::add_le16(b, uint16_t(r.revision_number));
  zem::add_le16(b, uint16_t(r.project_revision));
  return b;
}

bool decode_config(const std::vector<uint8_t>& bytes, project_configuration& out) {
  // The readers below do no bounds checks of their own, so the exact size has to be settled first.
  if (bytes.size() != size_t(CONFIG_USR_SIZE)) return false;
  project_configuration r;
  const uint8_t* p = bytes.data();
  r.control_type = get_word(p);
  r.application = get_word(p);
  r.last_tool = get_word(p);
  get_text(p, r.project_name, sizeof r.project_name);
  get_text(p, r.developer, sizeof r.developer);
  get_text(p, r.creation_date, sizeof r.creation_date);
  get_text(p, r.firmware_name, sizeof r.firmware_name);
  get_text(p, r.comment1, sizeof r.comment1);
  get_text(p, r.comment2, sizeof r.comment2);
  get_text(p, r.revision_text, sizeof r.revision_text);
  get_text(p, r.system_revision, sizeof r.system_revision);
  r.revision_number = get_word(p);
  r.project_revision = get_word(p);
  // The record is built in a local and handed over only when complete, so a rejected file leaves
  // the caller's record as it was.
  out = r;
  return true;
}

int file_config(const char* project, const project_configuration* record) {
  std::string path = config_path(project);
  if (dos::replace_file(path.c_str(), encode_config(*record)) != 0) {
    if (kit::active()) display_error(&cant_write_file);  // a box needs the screen
    return 1;
  }
  return 0;
}

// Returns 0 on success and 1 on failure. The || matters: decoding runs only after a successful
// read, and on either failure *record keeps its old contents.
int get_config(const char* project, project_configuration* record) {
  std::string path = config_path(project);
  std::vector<uint8_t> bytes;
  // A short or overlong file is as unreadable as a missing one.
  if (dos::read_file(path.c_str(), bytes) != 0 || !decode_config(bytes, *record)) {
    if (kit::active()) display_error(&cant_read_file);
    return 1;
  }
  return 0;
}

// Each array is copied at its full size whatever the length of its text, so the caller's buffers
// must be at least as large as the matching arrays. The last byte of each is then forced to NUL.
int get_project_info(char* project, char* application, char* utility, char* control) {
  std::memcpy(project, project_array, sizeof project_array);
  std::memcpy(application, application_array, sizeof application_array);
  std::memcpy(utility, utility_array, sizeof utility_array);
  std::memcpy(control, control_string, sizeof control_string);
  project[sizeof project_array - 1] = application[sizeof application_array - 1] = '\0';
  utility[sizeof utility_array - 1] = control[sizeof control_string - 1] = '\0';
  return control_type;
}

const char* ascii_project_revision() {
  static char revision[5];
  std::memcpy(revision, "0000", 5);
  return revision;
}
