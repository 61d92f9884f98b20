// Deleting, renaming and copying files, with the disk-space check of a copy.
#include <cstring>
#include <string>

#include "fileprim.h"

namespace {

// The last component of a DOS path and what lies before it.
size_t name_start(const std::string& path) {
  size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? 0 : cut + 1;
}

// One part (name or extension) of a COPY target with its wildcards filled from
// the source's part, as DOS COPY does.
std::string fill_wildcards(const std::string& pattern, const std::string& source) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') {
      if (i < source.size()) out += source.substr(i);
      break;
    }
    if (pattern[i] == '?') {
      if (i < source.size()) out += source[i];
    } else {
      out += pattern[i];
    }
  }
  return out;
}

void split_dot(const std::string& name, std::string& root, std::string& ext) {
  size_t dot = name.find('.');
  root = name.substr(0, dot);
  ext = dot == std::string::npos ? "" : name.substr(dot + 1);
}

// The file a COPY from source to target writes: a target that is a directory
// (or ends with a separator) takes the source's name; wildcards in the target's
// name take the source's characters.
std::string copy_target(const std::string& source, const std::string& target) {
  std::string source_name = source.substr(name_start(source));
  if (target.empty()) return source_name;
  char last = target.back();
  if (last == '\\' || last == ':') return target + source_name;
  if (dos::is_directory(target.c_str())) return target + "\\" + source_name;
  size_t start = name_start(target);
  std::string target_name = target.substr(start);
  if (target_name.find_first_of("*?") == std::string::npos) return target;
  std::string sroot, sext, troot, text;
  split_dot(source_name, sroot, sext);
  split_dot(target_name, troot, text);
  std::string root = fill_wildcards(troot, sroot), ext = fill_wildcards(text, sext);
  return target.substr(0, start) + root + (ext.empty() ? "" : "." + ext);
}

}  // namespace

void delete_file(const char* pattern) {
  std::string p = pattern;
  std::string name = p.substr(name_start(p));
  // A root holding a wildcard would take other files with it (a root "*" turns
  // "*.VOR" into every file of the folder): only the extension may be a wildcard.
  std::string root = name.substr(0, name.find('.'));
  if (root.empty() || root.find_first_of("*?") != std::string::npos) return;
  dos::delete_pattern(pattern);
}

int rename_file(const char* from, const char* to) { return dos::rename(from, to); }

int verify_copy(const char* source) {
  uint32_t size = 0;
  if (!dos::is_regular_file(source) || dos::get_size(source, size) != 0) return 1;
  // The space is checked on the default drive, whatever drive the target is on.
  uint64_t cluster = dos::cluster_size(0);
  if (cluster == 0) return 1;
  uint64_t needed = (size / cluster + 1) * cluster;
  uint64_t free_bytes = dos::disk_free(0) / cluster * cluster;
  return needed <= free_bytes ? 1 : 0;
}

int copy_file(const char* source, const char* target) {
  if (verify_copy(source) == 0) return 0;
  // In-process, byte for byte: the names never pass through a command line. The
  // target is written whole or not at all, so a failed copy leaves no partial file.
  std::vector<uint8_t> bytes;
  if (!dos::is_regular_file(source) || dos::read_file(source, bytes) != 0) return 2;
  std::string to = copy_target(source, target);
  if (dos::replace_file(to.c_str(), bytes) != 0) return 2;
  // DOS COPY keeps the source's date and time.
  uint16_t date = 0, time = 0;
  if (dos::get_ftime(source, date, time) == 0) dos::set_ftime(to.c_str(), date, time);
  return 1;
}
