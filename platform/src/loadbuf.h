// The outer loader's request buffer on Linux: a file of the PC folder named by
// the buffer's address, made by the loader (mode 0600) and filled by the shell.
// Content: 16-bit little-endian request length, the request bytes, 16-bit
// little-endian length of the DOS current directory, its text.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zem/dos.h"
#include "zem/endian.h"

namespace loadbuf {

constexpr size_t request_max = 252;  // NUL included

inline std::string buffer_path(uint32_t address) {
  char nm[32];
  std::snprintf(nm, sizeof nm, "/GRVLOAD.%08X", unsigned(address));
  return dos::pc_root() + nm;
}

inline std::vector<uint8_t> encode(const uint8_t* request, size_t count, const std::string& cwd) {
  std::vector<uint8_t> out;
  zem::add_le16(out, uint16_t(count));
  out.insert(out.end(), request, request + count);
  zem::add_le16(out, uint16_t(cwd.size()));
  out.insert(out.end(), cwd.begin(), cwd.end());
  return out;
}

struct request {
  std::string directory, program, cwd;
  std::vector<std::string> arguments;
};

// false for anything but a well-formed request of at most 252 bytes with its NUL.
inline bool decode(const std::vector<uint8_t>& in, request& r) {
  if (in.size() < 4) return false;
  size_t n = zem::get_le16(in.data());
  if (n == 0 || n > request_max || in.size() < 2 + n + 2) return false;
  size_t c = zem::get_le16(in.data() + 2 + n);
  if (in.size() != 2 + n + 2 + c) return false;
  const uint8_t* req = in.data() + 2;
  size_t len = 0;
  while (len < n && req[len] != 0) ++len;
  if (len == n) return false;  // no NUL
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < len; ++i) {
    if (req[i] == '\t')
      fields.emplace_back();
    else
      fields.back() += char(req[i]);
  }
  if (fields.size() < 2 || fields[1].empty()) return false;
  r.directory = fields[0];
  r.program = fields[1];
  r.arguments.assign(fields.begin() + 2, fields.end());
  r.cwd.assign(in.begin() + long(2 + n + 2), in.end());
  return true;
}

}  // namespace loadbuf
