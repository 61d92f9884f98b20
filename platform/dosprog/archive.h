// The backup set BACKUP writes to a diskette and RESTORE reads: the file
// BACKUP.001 in the diskette's root, every file with its DOS path (from the
// drive's root), attribute, date, time and bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dosarch {

struct entry {
  std::string path;  // "\ZEM\USER\PROJ1\CONFIG.USR", no drive
  uint8_t attrib = 0;
  uint16_t date = 0, time = 0;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> encode(const std::vector<entry>& entries);
// false when the bytes are not a whole, well-formed backup set.
bool decode(const std::vector<uint8_t>& in, std::vector<entry>& out);

// DOS's exit codes of BACKUP and RESTORE.
constexpr int done = 0, no_files = 1, sharing = 2, aborted = 3, failed = 4;

// The program's arguments as DOS saw them: one command tail split at blanks.
std::vector<std::string> words(int argc, char** argv);

// The command line both programs take: two names, one of them the diskette's
// drive, and the /S switch.
struct command_line {
  std::vector<std::string> names;
  std::string drive;  // names[drive_at] as "A:"
  bool sub = false;
};
// nullptr, or DOS's message for a line it refuses.
const char* read_command_line(int argc, char** argv, size_t drive_at, command_line& out);
// "a:" or "A:\" as "A:"; empty when it names no drive there is.
std::string drive_argument(const std::string& name);

std::string upper(std::string s);
// Prints DOS's message; the exit code of a failed run.
int fail(const char* message);

}  // namespace dosarch
