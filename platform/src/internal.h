// Shared pieces of the emulated PC's implementation (not for the system's code).
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "zem/dos.h"

namespace dos::detail {

// A DOS path taken apart: drive number (1 = A:) and its components from the
// drive's root, "." and ".." already applied. ok is false when the drive is
// unknown or a component is a name DOS forbids.
struct dos_name {
  bool ok = false;
  int drive = 0;
  std::vector<std::string> parts;
};
// allow_wild lets the last component carry '*' and '?' (search patterns).
dos_name split_dos_path(std::string_view dos_path, bool allow_wild = false);
// "C:\ZEM\USER" in upper case.
std::string dos_text(const dos_name& n);
// Host folder of a drive; "" when the drive does not exist.
std::string drive_root(int drive);
// Host path of a split name, each component matched without regard to case.
std::string resolve(const dos_name& n);
// Host path of the folder that holds the last component, and that component.
bool resolve_parent(const dos_name& n, std::string& host_dir, std::string& last);
// Entry of a host folder whose name equals want without regard to case; the exact
// spelling wins. "" when there is none.
std::string find_entry(const std::string& host_dir, std::string_view want);

bool name_char_ok(unsigned char c);
std::string upper(std::string_view s);

// Packed DOS local date and time.
void pack_time(time_t t, uint16_t& date, uint16_t& tm);
time_t unpack_time(uint16_t date, uint16_t tm);

// Failure hooks: true when the operation on the host path must fail (a pending
// in-process hook is used up by this).
bool fault_hit(fault what, const std::string& host_path);
// The in-process hooks only (one is used up).
bool fault_pending(fault what, const std::string& host_path);
// The configured hooks (PC.CFG) only, without using anything up.
bool fault_configured(fault what, const std::string& host_path);

// Keeps the process's working folder on the host folder of the DOS current
// directory (the children inherit it).
void sync_process_cwd();
// The environment entry that hands a child every drive's current directory
// ("" when all are at their roots); the child's DOS layer takes it on start.
std::string drive_dirs_entry();

}  // namespace dos::detail
