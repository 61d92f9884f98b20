/*
 * Makes and removes the temporary PC folder, moves whole files in and out as raw bytes, and packs
 * numbers and text into records.
 */
#include "test_pc.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace zt {

std::string make_temp_pc(const char* tag) {
  // mkdtemp() replaces the X's in place, so it needs a writable string of our own.
  std::string tmpl = std::string("/tmp/") + tag + ".XXXXXX";
  return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

void remove_tree(const std::string& host) {
  std::error_code ec;
  fs::remove_all(host, ec);
}

void write_file(const std::string& host, const std::string& bytes) {
  fs::create_directories(fs::path(host).parent_path());
  std::ofstream(host, std::ios::binary) << bytes;
}

std::string read_file(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// 0x1234 is stored as 0x34, then 0x12; higher bits are dropped.
void put16(std::vector<uint8_t>& b, size_t at, int v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

void put_text(std::vector<uint8_t>& b, size_t at, const std::string& s) { std::memcpy(&b[at], s.data(), s.size()); }

// The casts keep bytes above 0x7F from turning negative.
int get16(const std::string& b, size_t at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; }

}  // namespace zt
