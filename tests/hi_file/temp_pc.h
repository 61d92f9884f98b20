// A PC folder of its own for each test: ZEMPC points at a fresh temporary folder
// with drive C:, removed again at the end.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zem/bios.h"
#include "zem/dos.h"

struct temp_pc {
  std::string root;
  std::string start_dir;
  temp_pc() {
    char tmpl[] = "/tmp/zempc-XXXXXX";
    root = ::mkdtemp(tmpl);
    std::filesystem::create_directories(root + "/C/ZEM/USER");
    std::filesystem::create_directories(root + "/C/ZEM/SYSTEM");
    std::filesystem::create_directories(root + "/C/DOS");
    ::setenv("ZEMPC", root.c_str(), 1);
    dos::clear_faults();
    dos::chdir("C:\\");
  }
  ~temp_pc() {
    dos::clear_faults();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // Host path of a file under drive C: ("ZEM/USER/P1/CONFIG.USR").
  std::string c(const std::string& rel) const { return root + "/C/" + rel; }
  void write(const std::string& rel, const std::vector<uint8_t>& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(c(rel)).parent_path());
    std::ofstream out(c(rel), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void write(const std::string& rel, const std::string& text) const {
    write(rel, std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::vector<uint8_t> read(const std::string& rel) const {
    std::ifstream in(c(rel), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& rel) const { return std::filesystem::exists(c(rel)); }
};
