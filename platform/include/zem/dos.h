// DOS services of the emulated PC. Every path here is a DOS path
// ("C:\ZEM\USER\P1\CONFIG.USR", "\zem\system\grvhelp.hlp", "PROG.VOR"):
// drive letters and backslashes, every component matched without regard to case
// (an existing spelling is reused, new names are created in upper case).
// The PC lives in the host folder named by ZEMPC (default ~/.zempc); its C
// subfolder is drive C:, A and B are the diskette drives when present, H: is the
// host's root, further letters come from the PC configuration.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// ---- names and paths --------------------------------------------------------
// Host path of a DOS path; "" when the drive is unknown or a component is a name
// DOS forbids. Missing components resolve to their upper-case spelling.
std::string host_path(std::string_view dos_path);
// Host folder that stands for the PC (ZEMPC).
std::string pc_root();
// 1-8 character name, optional dot and 0-3 character extension, no forbidden characters.
bool valid_83(std::string_view name);
// DOS wildcard rules: name and extension matched apart, '*' and '?', no regard to case;
// "*.*" also matches a name without an extension.
bool wildcard_match(std::string_view pattern, std::string_view name);

// ---- streams ------------------------------------------------------------------
// fopen with a DOS path. Without 'b' in the mode the stream is in DOS text mode:
// reads drop CR before LF and end at Ctrl-Z, writes turn LF into CR LF.
// Writes and the close honour the failure hooks below. "wx" creates a new
// file only: anything already there under that name is left alone.
FILE* fopen(const char* dos_path, const char* mode);
// 0, or EOF when a write could not be completed or the close failed.
int fclose(FILE* f);

// Whole-file helpers. 0 on success, -1 when the file cannot be opened or read.
int read_file(const char* dos_path, std::vector<uint8_t>& out);       // bytes
int read_text_file(const char* dos_path, std::string& out);           // text mode

// Every save goes through here: the content is written to a temporary file in the
// same folder (under a name no DOS listing shows), flushed, closed and checked;
// then, when a backup name is given, the old file is renamed to it (an older
// backup being removed only once the new file is in place), and the temporary
// file is renamed over the target. On any failure what was moved is put back and
// the target is untouched. 0 on success, -1 on failure.
int replace_file(const char* dos_path, const std::vector<uint8_t>& bytes, const char* backup_dos_path = nullptr);
// The same for text: LF becomes CR LF.
int replace_text_file(const char* dos_path, std::string_view text, const char* backup_dos_path = nullptr);

// ---- directories and files --------------------------------------------------------
constexpr uint8_t A_NORMAL = 0x00, A_RDONLY = 0x01, A_HIDDEN = 0x02, A_SYSTEM = 0x04,
                  A_VOLID = 0x08, A_SUBDIR = 0x10, A_ARCH = 0x20;

struct find_data {
  char name[13];       // 8.3 name as stored, NUL-terminated
  uint8_t attrib;      // A_SUBDIR exactly (0x10) for a directory, A_ARCH/A_RDONLY for files
  uint16_t wr_time;    // packed DOS local time
  uint16_t wr_date;    // packed DOS local date
  uint32_t size;
  // The listing is a snapshot taken at find-first (DOS has no find-close).
  std::vector<find_data>* rest = nullptr;
  size_t next = 0;
  find_data() : name{}, attrib(0), wr_time(0), wr_date(0), size(0) {}
  ~find_data();
  find_data(const find_data&);
  find_data& operator=(const find_data&);
};
// Attribute 0 lists regular files; A_SUBDIR lists directories and files, as DOS does.
// Only valid 8.3 names are listed; "." and ".." never. 0 when found, -1 when none.
int findfirst(const char* dos_pattern, find_data* fd, int attrib);
int findnext(find_data* fd);

int rename(const char* from, const char* to);  // never replaces an existing target; 0 or -1
int remove(const char* dos_path);              // 0 or -1
int delete_pattern(const char* dos_pattern);   // deletes matching regular files; count deleted
int mkdir(const char* dos_path);
int rmdir(const char* dos_path);
int chdir(const char* dos_path);               // may name a drive: also makes it current
std::string getcwd();                          // "C:\ZEM\USER\P1"
std::string getcwd(int drive);                 // of a drive (0 = current, 1 = A:); "" when unknown
int getdrive();                                // 1 = A:, 3 = C:
int setdrive(int drive);
bool exists(const char* dos_path);             // file or directory
bool is_directory(const char* dos_path);
bool is_regular_file(const char* dos_path);    // FIFOs and devices are not
int get_attributes(const char* dos_path, uint8_t& attrib);
int set_attributes(const char* dos_path, uint8_t attrib);
int get_ftime(const char* dos_path, uint16_t& date, uint16_t& time);
int set_ftime(const char* dos_path, uint16_t date, uint16_t time);
int get_size(const char* dos_path, uint32_t& size);
// Free bytes and cluster size of a drive (0 = the current one); emulated figures
// from the PC configuration when set there.
uint64_t disk_free(int drive = 0);
uint32_t cluster_size(int drive = 0);
uint16_t version();                            // major << 8 | minor
// Packed DOS date and time of now.
void now(uint16_t& date, uint16_t& time);

// ---- the outer loader's buffer ---------------------------------------------------
// The shell's -A<hex> names the loader's request buffer as segment:offset. These
// copy a request (at most 252 bytes, NUL included) into it together with the
// current directory, so the loader runs the program where the shell left off.
// false when the address names no loader buffer or the request does not fit.
bool far_buffer_write(uint16_t segment, uint16_t offset, const uint8_t* bytes, size_t count);

// ---- failure hooks for tests ----------------------------------------------------------
// Make the next write, close or rename that touches the named file fail. Also settable
// from the PC configuration, so that they reach whole programs started by a test.
enum class fault { write, close, rename };
void fail_next(fault what, std::string_view dos_path);
void clear_faults();

}  // namespace dos
