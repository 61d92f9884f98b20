// Path and directory utilities shared by the selectors, the file menu and the shell.
#include <algorithm>
#include <cstring>
#include <string>

#include "fileprim.h"
#include "zem/proc.h"

// Wraps the dos:: layer in C-style calls that report failure as -1, and takes file names apart and
// puts them together again. strsfn splits a path into the four parts that strmfn joins, while
// strmfe only swaps the extension. Results go into buffers of the caller, which must be large
// enough because no length is passed. Apart from the current drive, which getcd switches for a
// moment, the functions keep no state between calls.
int dfind(find_record* fd, const char* pattern, int attrib) { return dos::findfirst(pattern, fd, attrib); }

int dnext(find_record* fd) { return dos::findnext(fd); }

// With set nonzero the result is 0 or -1. Otherwise it is the attribute byte itself, 0 to 255,
// which cannot be mistaken for -1.
int chgfa(const char* path, int set, int attrib) {
  if (set) return dos::set_attributes(path, uint8_t(attrib)) == 0 ? 0 : -1;
  uint8_t a = 0;
  return dos::get_attributes(path, a) == 0 ? a : -1;
}

// The pointers work both ways: they are read when set is nonzero and filled when it is 0.
int chgft(const char* path, int set, uint16_t* date, uint16_t* time) {
  if (set) return dos::set_ftime(path, *date, *time) == 0 ? 0 : -1;
  return dos::get_ftime(path, *date, *time) == 0 ? 0 : -1;
}

int getcd(int drive, char* path) {
  int current = dos::getdrive();
  // Drive 0 stands for the current drive. Another drive has to be selected for a moment to ask for
  // its directory, and is switched back before the result is used.
  bool other = drive != 0 && drive != current;
  if (other && dos::setdrive(drive) != 0) return -1;
  std::string cwd = dos::getcwd();
  if (other) dos::setdrive(current);
  // "C:\ZEM\USER" -> "ZEM\USER"
  size_t start = 0;
  if (cwd.size() >= 2 && cwd[1] == ':') start = 2;
  // The leading backslash goes too, so the root directory "C:\" yields an empty string.
  if (start < cwd.size() && cwd[start] == '\\') ++start;
  std::strcpy(path, cwd.c_str() + start);
  return 0;
}

int getpfe(char* path, const char* name) {
  std::string found = dos::getpfe(name);
  if (found.empty()) return -1;
  std::strcpy(path, found.c_str());
  return 0;
}

// "C:\ZEM\A.TXT" splits into "C:", "\ZEM", "A" and "TXT". The directory loses its closing
// backslash unless it is the root, and the extension comes without its dot. A null output pointer
// skips that part.
void strsfn(const char* path, char* drive, char* directory, char* name, char* extension) {
  std::string p = path;
  std::string d, dir, n, e;
  if (p.size() >= 2 && p[1] == ':') {
    d = p.substr(0, 2);
    p = p.substr(2);
  }
  size_t slash = p.find_last_of('\\');
  std::string file = p;
  if (slash != std::string::npos) {
    dir = slash == 0 ? std::string("\\") : p.substr(0, slash);
    file = p.substr(slash + 1);
  }
  size_t dot = file.find_last_of('.');
  // The directory entries "." and ".." are whole names; splitting at their last dot would turn
  // them into an empty extension.
  if (dot == std::string::npos || file == "." || file == "..") {
    n = file;
  } else {
    n = file.substr(0, dot);
    e = file.substr(dot + 1);
  }
  if (drive) std::strcpy(drive, d.c_str());
  if (directory) std::strcpy(directory, dir.c_str());
  if (name) std::strcpy(name, n.c_str());
  if (extension) std::strcpy(extension, e.c_str());
}

// Separators are added only where missing, so parts from strsfn fit as they are, and so do "C",
// "\ZEM\" or ".TXT". Null or empty parts are left out.
void strmfn(char* out, const char* drive, const char* directory, const char* name, const char* extension) {
  std::string r;
  if (drive && *drive) {
    r += drive;
    if (r.back() != ':') r += ':';
  }
  if (directory && *directory) {
    r += directory;
    if (r.back() != '\\') r += '\\';
  }
  if (name) r += name;
  if (extension && *extension) {
    if (*extension != '.') r += '.';
    r += extension;
  }
  std::strcpy(out, r.c_str());
}

void strmfe(char* out, const char* name, const char* extension) {
  std::string n = name;
  size_t start = n.find_last_of("\\:");
  start = start == std::string::npos ? 0 : start + 1;
  size_t dot = n.find_last_of('.');
  // A dot before the name starts belongs to a directory: in "A.B\C" the dot is at 1 and the name
  // starts at 4, so nothing is cut.
  if (dot != std::string::npos && dot >= start) n.erase(dot);
  if (extension && *extension) {
    if (*extension != '.') n += '.';
    n += extension;
  }
  std::strcpy(out, n.c_str());
}

// The packed list is a run of NUL-terminated strings closed by an empty one. The pointers stored
// in out lead into packed itself, which must outlive them. More than size strings give -1, and the
// closing null pointer is written only if a slot is left.
int strbpl(char** out, int size, const char* packed) {
  int count = 0;
  for (const char* p = packed; *p; p += std::strlen(p) + 1) {
    if (count >= size) return -1;
    out[count++] = const_cast<char*>(p);
  }
  if (count < size) out[count] = nullptr;
  return count;
}

// Only the pointers move, not the texts. The order is by byte value, so capitals come before small
// letters.
void strsrt(char** texts, int count) {
  std::sort(texts, texts + count, [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}
