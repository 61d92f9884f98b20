/*
 * Packs files into one backup set, unpacks it again, and handles the command line and error exit
 * for the programs that do so. A set is a 12-byte head, the magic and an entry count, followed by
 * the entries end to end, with each path and each file's bytes preceded by its length. decode
 * checks those lengths against the input before it copies anything. read_command_line splits the
 * arguments with words and has drive_argument check the drive.
 */
#include "archive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "zem/dos.h"
#include "zem/endian.h"

namespace dosarch {

namespace {
constexpr char magic[8] = {'Z', 'E', 'M', 'B', 'A', 'K', 0x1a, 1};
}

std::vector<uint8_t> encode(const std::vector<entry>& entries) {
  std::vector<uint8_t> b(magic, magic + sizeof magic);
  zem::add_le32(b, uint32_t(entries.size()));
  for (const entry& e : entries) {
    zem::add_u8(b, uint8_t(e.path.size()));
    b.insert(b.end(), e.path.begin(), e.path.end());
    zem::add_u8(b, e.attrib);
    zem::add_le16(b, e.date);
    zem::add_le16(b, e.time);
    zem::add_le32(b, uint32_t(e.bytes.size()));
    b.insert(b.end(), e.bytes.begin(), e.bytes.end());
  }
  return b;
}

// On false, out may still hold the entries read before the bad one, so use it only on true.
bool decode(const std::vector<uint8_t>& in, std::vector<entry>& out) {
  out.clear();
  if (in.size() < 12 || std::memcmp(in.data(), magic, sizeof magic) != 0) return false;
  uint32_t count = zem::get_le32(in.data() + 8);
  size_t p = 12;
  for (uint32_t i = 0; i < count; ++i) {
    if (p + 1 > in.size()) return false;
    size_t len = in[p++];
    // The 9 bytes after the path are attribute 1, date 2, time 2 and size 4.
    if (len == 0 || p + len + 9 > in.size()) return false;
    entry e;
    e.path.assign(in.begin() + long(p), in.begin() + long(p + len));
    p += len;
    // Paths stay on the drive restored to, and under the folder they name:
    // rooted, no drive letter, every part an 8.3 name (no "." or "..").
    if (e.path[0] != '\\' || e.path.find(':') != std::string::npos) return false;
    // For \A\B.C this tests A, then B.C. The <= gives a trailing backslash an empty last part,
    // which is refused too.
    for (size_t a = 1; a <= e.path.size();) {
      size_t b = std::min(e.path.find('\\', a), e.path.size());
      if (!dos::valid_83(std::string_view(e.path).substr(a, b - a))) return false;
      a = b + 1;
    }
    e.attrib = in[p];
    e.date = zem::get_le16(in.data() + p + 1);
    e.time = zem::get_le16(in.data() + p + 3);
    uint32_t size = zem::get_le32(in.data() + p + 5);
    p += 9;
    // Compared with the bytes left rather than added to p, so a huge size cannot wrap around.
    if (size > in.size() - p) return false;
    e.bytes.assign(in.begin() + long(p), in.begin() + long(p + size));
    p += size;
    out.push_back(std::move(e));
  }
  // Bytes left over after the last entry also make the set bad.
  return p == in.size();
}

std::vector<std::string> words(int argc, char** argv) {
  std::vector<std::string> w;
  for (int i = 1; i < argc; ++i) {
    std::string cur;
    for (const char* c = argv[i];; ++c) {
      // The closing NUL ends a word as a blank does, so no word spans two arguments.
      if (*c == ' ' || *c == '\t' || *c == '\0') {
        if (!cur.empty()) w.push_back(cur);
        cur.clear();
        if (!*c) break;
      } else if (*c == '/' && !cur.empty()) {
        // DOS takes "a:/S" as "a:" "/S".
        w.push_back(cur);
        cur = "/";
      } else {
        cur += *c;
      }
    }
  }
  return w;
}

const char* read_command_line(int argc, char** argv, size_t drive_at, command_line& out) {
  for (const std::string& w : words(argc, argv)) {
    if (w[0] != '/')
      out.names.push_back(w);
    else if (upper(w) == "/S")
      out.sub = true;
    else
      return "Invalid parameter";
  }
  // Must come before names[drive_at] is read, or the index could be past the end.
  if (out.names.size() != 2) return "Invalid number of parameters";
  out.drive = drive_argument(out.names[drive_at]);
  if (out.drive.empty()) return "Invalid drive specification";
  return nullptr;
}

std::string drive_argument(const std::string& name) {
  std::string drive = upper(name);
  if (drive.size() == 3 && drive[2] == '\\') drive.pop_back();
  // The added backslash makes this ask for the drive's root, not its current folder.
  if (drive.size() != 2 || drive[1] != ':' || !dos::is_directory((drive + "\\").c_str())) return "";
  return drive;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

int fail(const char* message) {
  std::printf("%s\n", message);
  return failed;
}

}  // namespace dosarch
