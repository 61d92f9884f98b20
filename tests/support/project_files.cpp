/*
 * Builds the two records of an open project in memory, writes them to the PC's drive C, and reads
 * back what a stub program recorded about its run. The records start as zeros, so a text shorter
 * than its field ends in a NUL although put_text() adds none.
 */
#include "project_files.h"

#include "test_pc.h"

namespace zt {

std::vector<uint8_t> config_bytes(const open_project& p) {
  std::vector<uint8_t> cfg(264, 0);
  put16(cfg, 0, p.type);
  put16(cfg, 2, p.application);
  put_text(cfg, 6, p.project);
  return cfg;
}

std::vector<uint8_t> status_bytes(const open_project& p) {
  std::vector<uint8_t> st(274, 0);
  put_text(st, 0, p.project);
  put_text(st, 19, p.application_name);
  put_text(st, 38, p.utility);
  put16(st, 57, p.project_status);
  put16(st, 59, p.application_status);
  put16(st, 61, p.utility_status);
  put_text(st, 63, p.editor);
  put16(st, 129, p.video_mode);
  put_text(st, 131, p.control);
  put16(st, 150, p.type);
  return st;
}

void write_open_project(const std::string& pc, const open_project& p) {
  std::vector<uint8_t> cfg = config_bytes(p), st = status_bytes(p);
  write_file(pc + "/C/ZEM/USER/" + p.project + "/CONFIG.USR", std::string(cfg.begin(), cfg.end()));
  write_file(pc + "/C/ZEM/STATUS.GRV", std::string(st.begin(), st.end()));
}

// Splits the part before the first newline at its NULs: "A", NUL, "B", NUL gives {"A", "B"}. With
// no file or no newline the list is empty.
std::vector<std::string> stub_args(const std::string& pc, const std::string& name) {
  std::string t = read_file(pc + "/" + name + ".ARGS");
  size_t nl = t.find('\n');
  std::string list = t.substr(0, nl == std::string::npos ? 0 : nl);
  std::vector<std::string> a;
  for (size_t pos = 0; pos < list.size();) {
    size_t end = list.find('\0', pos);
    if (end == std::string::npos) end = list.size();  // a last name without its NUL
    a.push_back(list.substr(pos, end - pos));
    pos = end + 1;
  }
  return a;
}

std::string stub_folder(const std::string& pc, const std::string& name) {
  std::string t = read_file(pc + "/" + name + ".ARGS");
  size_t nl = t.find('\n');
  // Without a second newline the length becomes huge, and substr() then takes everything to the
  // end.
  return nl == std::string::npos ? "" : t.substr(nl + 1, t.find('\n', nl + 1) - nl - 1);
}

}  // namespace zt
