// RESTORE stand-in: RESTORE <drive>: <target path> [/S]. Puts the files of the
// backup set on the drive back where they were, those that match the target
// path (with /S those below it too). Exit codes as DOS's: 0 done, 1 no files, 4 error.
#include <cstdio>
#include <string>
#include <vector>

#include "archive.h"
#include "zem/dos.h"

namespace {

using dosarch::fail;
using dosarch::upper;

// Makes every folder of "X:\A\B" that is missing.
bool make_folders(const std::string& drive, const std::string& dir) {
  size_t i = 1;
  while (i <= dir.size()) {
    size_t j = dir.find('\\', i);
    if (j == std::string::npos) j = dir.size();
    std::string part = drive + dir.substr(0, j);
    if (!dos::is_directory(part.c_str()) && dos::mkdir(part.c_str()) != 0) return false;
    i = j + 1;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  dosarch::command_line line;
  if (const char* message = dosarch::read_command_line(argc, argv, 0, line)) return fail(message);
  const std::vector<std::string>& names = line.names;
  const bool sub = line.sub;
  const std::string& source = line.drive;

  // The target: a drive, a folder from its root and a pattern.
  std::string spec = upper(names[1]);
  std::string drive = dos::getcwd().substr(0, 2);
  if (spec.size() >= 2 && spec[1] == ':') {
    drive = spec.substr(0, 2);
    spec = spec.substr(2);
  }
  if (drive == source) return fail("Source and target drives are the same");
  if (spec.empty() || spec[0] != '\\') {
    std::string here = dos::getcwd();
    std::string cwd = here.substr(0, 2) == drive ? here.substr(2) : "\\";
    spec = (cwd == "\\" ? "" : cwd) + "\\" + spec;
  }
  size_t cut = spec.rfind('\\');
  std::string dir = spec.substr(0, cut), pattern = spec.substr(cut + 1);
  if (pattern.empty()) pattern = "*.*";

  std::vector<uint8_t> raw;
  if (dos::read_file((source + "\\BACKUP.001").c_str(), raw) != 0) {
    std::printf("Source does not contain backup files\n");
    return dosarch::no_files;
  }
  std::vector<dosarch::entry> entries;
  if (!dosarch::decode(raw, entries)) return fail("Backup set is damaged");

  std::printf("\n*** Restoring files from drive %s ***\n", source.c_str());
  int restored = 0;
  for (const dosarch::entry& e : entries) {
    size_t slash = e.path.rfind('\\');
    std::string edir = upper(e.path.substr(0, slash)), name = e.path.substr(slash + 1);
    bool here = edir == dir || (sub && edir.compare(0, dir.size() + 1, dir + "\\") == 0);
    if (!here || !dos::wildcard_match(pattern, name)) continue;
    std::string path = drive + e.path;
    if (!make_folders(drive, edir)) return fail("Cannot make a folder to restore into");
    if (dos::replace_file(path.c_str(), e.bytes) != 0) return fail("Error writing a restored file");
    dos::set_ftime(path.c_str(), e.date, e.time);
    if (e.attrib & dos::A_RDONLY) dos::set_attributes(path.c_str(), dos::A_RDONLY);
    std::printf("%s\n", path.c_str());
    ++restored;
  }
  if (restored == 0) {
    std::printf("Warning! No files were found to restore\n");
    return dosarch::no_files;
  }
  return dosarch::done;
}
