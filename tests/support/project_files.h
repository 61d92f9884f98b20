// The two files an open project leaves on drive C: the project's CONFIG.USR and
// the shell's STATUS.GRV, built field by field for the tests of whole programs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zt {

// What the fixtures set; every other byte of both records is zero.
struct open_project {
  std::string project = "P1";
  int type = 1;         // control type, in CONFIG.USR and STATUS.GRV
  int application = 1;  // CONFIG.USR's application
  std::string application_name = "KPX      ";
  std::string utility = "none";
  int project_status = 1;
  int application_status = 1;
  int utility_status = 0;
  std::string editor = "";
  int video_mode = 3;
  std::string control = "Quob";
};

std::vector<uint8_t> config_bytes(const open_project& p);  // 264 bytes
std::vector<uint8_t> status_bytes(const open_project& p);  // 274 bytes

// Writes <pc>/C/ZEM/USER/<project>/CONFIG.USR and <pc>/C/ZEM/STATUS.GRV.
void write_open_project(const std::string& pc, const open_project& p);

// The arguments a stub program recorded in <pc>/<name>.ARGS (NUL-separated,
// then a newline and the folder it ran in); {} when it never ran.
std::vector<std::string> stub_args(const std::string& pc, const std::string& name);
std::string stub_folder(const std::string& pc, const std::string& name);

}  // namespace zt
