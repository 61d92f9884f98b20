// BACKUP stand-in: BACKUP <source path> <drive>: [/S]. Copies the matching files
// of the source folder (with /S those of its subfolders too) into a backup set
// on the drive's root. Exit codes as DOS's: 0 done, 1 no files, 4 error.
#include <cstdio>
#include <string>
#include <vector>

#include "archive.h"
#include "zem/dos.h"

namespace {

using dosarch::fail;
using dosarch::upper;

bool collect(const std::string& dir, const std::string& pattern, bool sub, std::vector<dosarch::entry>& out) {
  std::vector<std::string> subdirs;
  dos::find_data fd;
  for (int r = dos::findfirst((dir + "\\*.*").c_str(), &fd, dos::A_SUBDIR); r == 0; r = dos::findnext(&fd)) {
    std::string path = dir + "\\" + upper(fd.name);
    if (fd.attrib & dos::A_SUBDIR) {
      if (sub) subdirs.push_back(path);
      continue;
    }
    if (!dos::wildcard_match(pattern, fd.name)) continue;
    dosarch::entry e;
    if (dos::read_file(path.c_str(), e.bytes) != 0) return false;
    e.path = path.substr(2);  // without the drive
    e.attrib = fd.attrib;
    e.date = fd.wr_date;
    e.time = fd.wr_time;
    std::printf("%s\n", path.c_str());
    out.push_back(std::move(e));
  }
  for (const std::string& d : subdirs)
    if (!collect(d, pattern, sub, out)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  dosarch::command_line line;
  if (const char* message = dosarch::read_command_line(argc, argv, 1, line)) return fail(message);
  const std::vector<std::string>& names = line.names;
  const bool sub = line.sub;
  const std::string& target = line.drive;

  // The source as a folder and a pattern, in DOS's own spelling of the folder.
  std::string source = names[0], pattern = "*.*", dir = source;
  if (!dos::is_directory(source.c_str())) {
    size_t cut = source.find_last_of("\\:");
    pattern = source.substr(cut == std::string::npos ? 0 : cut + 1);
    dir = cut == std::string::npos ? "." : source.substr(0, cut + 1);
  }
  std::string here = dos::getcwd();
  if (dos::chdir(dir.c_str()) != 0) return fail("Invalid path");
  dir = dos::getcwd();
  dos::chdir(here.c_str());
  if (dir.back() == '\\') dir.pop_back();
  if (dir[0] == target[0]) return fail("Source and target drives are the same");

  std::printf("\n*** Backing up files to drive %s ***\n", target.c_str());
  std::vector<dosarch::entry> entries;
  if (!collect(dir, pattern, sub, entries)) return fail("Error reading a file to back up");
  if (entries.empty()) {
    std::printf("Warning! No files were found to back up\n");
    return dosarch::no_files;
  }
  if (dos::replace_file((target + "\\BACKUP.001").c_str(), dosarch::encode(entries)) != 0)
    return fail("Error writing the backup diskette");
  // What BACKUP before DOS 3.30 left in the diskette's root: the project's own
  // CONFIG.USR behind a 128-byte header, which the shell reads to know the project.
  if (dos::version() < 0x031E) {
    for (const dosarch::entry& e : entries) {
      if (upper(e.path) != upper(dir.substr(2)) + "\\CONFIG.USR") continue;
      std::vector<uint8_t> ident(128, 0);
      ident[0] = 0xFF;  // last part of the file
      ident[1] = 1;     // diskette 1
      for (size_t i = 0; i < e.path.size() && i < 78; ++i) ident[5 + i] = uint8_t(e.path[i]);
      ident.insert(ident.end(), e.bytes.begin(), e.bytes.end());
      if (dos::replace_file((target + "\\CONFIG.USR").c_str(), ident) != 0)
        return fail("Error writing the backup diskette");
    }
  }
  return dosarch::done;
}
