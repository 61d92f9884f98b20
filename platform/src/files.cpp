// DOS directory and file services: find first/next, rename, delete, folders,
// attributes, times, free space, version, and the failure hooks.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "zem/bios.h"
#include "zem/dos.h"

namespace dos {

using namespace detail;

// ---- failure hooks ---------------------------------------------------------------
namespace {

// Carries out DOS file calls on host files: the DOS name is resolved to a host path, a host call
// does the work, and the result is put into DOS terms such as packed dates and attribute bits.
// Searches and pattern deletes share list_matching, which reads the whole folder before an entry
// is returned or removed. New names for rename and mkdir pass through new_name. Failures can be
// injected by the one-shot list that fail_next fills or by lists in the PC configuration.
struct pending_fault {
  fault what;
  std::string host;
};

std::vector<pending_fault>& pending() {
  static std::vector<pending_fault> p;
  return p;
}

const char* fault_key(fault what) {
  switch (what) {
    case fault::write: return "FAIL_WRITE";
    case fault::close: return "FAIL_CLOSE";
    case fault::rename: return "FAIL_RENAME";
  }
  return "";
}

}  // namespace

// Keeps the resolved host path, so the hook matches however the DOS name is spelled later. A name
// that does not resolve is dropped without notice. Each call arms one failure.
void fail_next(fault what, std::string_view dos_path) {
  std::string h = host_path(dos_path);
  if (!h.empty()) pending().push_back({what, h});
}

void clear_faults() { pending().clear(); }

namespace detail {

// The setting is a list of DOS names separated by semicolons; empty items are skipped. Unlike a
// pending fault it is not used up, so it applies as long as the setting stands.
bool fault_configured(fault what, const std::string& host) {
  std::string list = pc::config(fault_key(what), "");
  size_t i = 0;
  while (i < list.size()) {
    size_t j = list.find(';', i);
    if (j == std::string::npos) j = list.size();
    std::string one = list.substr(i, j - i);
    i = j + 1;
    if (!one.empty() && host_path(one) == host) return true;
  }
  return false;
}

bool fault_pending(fault what, const std::string& host) {
  auto& p = pending();
  for (auto it = p.begin(); it != p.end(); ++it) {
    if (it->what == what && it->host == host) {
      // Removing the entry makes the failure happen once.
      p.erase(it);
      return true;
    }
  }
  return false;
}

// The pending list is asked first, so a one-shot entry is used up even if the configuration names
// the same file.
bool fault_hit(fault what, const std::string& host) {
  return fault_pending(what, host) || fault_configured(what, host);
}

// ---- DOS date and time -------------------------------------------------------------

void pack_time(time_t t, uint16_t& date, uint16_t& tm) {
  struct tm lt {};
  localtime_r(&t, &lt);
  if (lt.tm_year < 80) {  // DOS knows nothing before 1980
    date = (1 << 5) | 1;
    tm = 0;
    return;
  }
  // The year has seven bits, so anything after 2107 is stored as 2107.
  if (lt.tm_year > 80 + 127) lt.tm_year = 80 + 127;
  // 15 March 2024 packs as 44 << 9 | 3 << 5 | 15 = 0x586F.
  date = uint16_t(((lt.tm_year - 80) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
  // Seconds are kept in steps of two: 10:30:45 packs as 0x53D6 and unpacks as 10:30:44.
  tm = uint16_t((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
}

time_t unpack_time(uint16_t date, uint16_t tm) {
  struct tm lt {};
  lt.tm_year = 80 + (date >> 9);
  lt.tm_mon = ((date >> 5) & 15) - 1;
  lt.tm_mday = date & 31;
  lt.tm_hour = tm >> 11;
  lt.tm_min = (tm >> 5) & 63;
  lt.tm_sec = (tm & 31) * 2;
  // Lets mktime work out whether summer time applied on that date, as the fields are local time.
  lt.tm_isdst = -1;
  return mktime(&lt);
}

}  // namespace detail

// ---- find first / next -------------------------------------------------------------

find_data::~find_data() { delete rest; }

// Each object owns its list of remaining entries, so a copy needs a list of its own; sharing it
// would delete it twice.
find_data::find_data(const find_data& o)
    : attrib(o.attrib), wr_time(o.wr_time), wr_date(o.wr_date), size(o.size),
      rest(o.rest ? new std::vector<find_data>(*o.rest) : nullptr), next(o.next) {
  std::memcpy(name, o.name, sizeof name);
}

find_data& find_data::operator=(const find_data& o) {
  if (this == &o) return *this;
  // Copied before the old list goes, so a failed allocation leaves this object unchanged.
  std::vector<find_data>* copy = o.rest ? new std::vector<find_data>(*o.rest) : nullptr;
  delete rest;
  rest = copy;
  next = o.next;
  std::memcpy(name, o.name, sizeof name);
  attrib = o.attrib;
  wr_time = o.wr_time;
  wr_date = o.wr_date;
  size = o.size;
  return *this;
}

namespace {

uint8_t attrib_of(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return A_SUBDIR;
  uint8_t a = A_ARCH;
  // Only the owner's write bit decides; group and other bits are ignored.
  if (!(st.st_mode & S_IWUSR)) a |= A_RDONLY;
  return a;
}

// The entries of a host folder that a DOS search for the pattern yields.
std::vector<find_data> list_matching(const std::string& dir, const std::string& pattern, bool dirs_too) {
  std::vector<find_data> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string nm = e->d_name;
    if (nm == "." || nm == ".." || !valid_83(nm) || !wildcard_match(pattern, nm)) continue;
    names.push_back(nm);
  }
  ::closedir(d);
  // Sorting makes the result independent of the host's folder order. Capitals sort first, so of
  // README and readme the former is kept.
  std::sort(names.begin(), names.end());
  std::vector<std::string> seen;  // a DOS folder cannot hold two case variants
  for (const std::string& nm : names) {
    std::string u = upper(nm);
    if (std::find(seen.begin(), seen.end(), u) != seen.end()) continue;
    struct stat st {};
    // stat follows symbolic links: a link is listed with its target's type, size and time, and one
    // without a target is left out.
    if (::stat((dir + "/" + nm).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode) ? !dirs_too : !S_ISREG(st.st_mode)) continue;
    // Recorded only after the type checks, so a skipped folder does not hide a file whose name
    // differs just in case.
    seen.push_back(u);
    find_data f;
    std::snprintf(f.name, sizeof f.name, "%s", nm.c_str());
    f.attrib = attrib_of(st);
    pack_time(st.st_mtime, f.wr_date, f.wr_time);
    // Sizes beyond 32 bits are reported as 0xFFFFFFFF.
    f.size = S_ISDIR(st.st_mode) ? 0 : uint32_t(std::min<off_t>(st.st_size, 0xFFFFFFFF));
    out.push_back(f);
  }
  return out;
}

// Copies the visible fields and leaves rest and next alone. A plain assignment in findnext would
// replace the very list the entry comes from.
void take_entry(find_data* fd, const find_data& e) {
  std::memcpy(fd->name, e.name, sizeof fd->name);
  fd->attrib = e.attrib;
  fd->wr_time = e.wr_time;
  fd->wr_date = e.wr_date;
  fd->size = e.size;
}

}  // namespace

// Frees the list of an earlier search first, so fd must be a properly constructed object. The
// first match goes into fd and the others into rest, so files created or deleted between calls do
// not disturb findnext. Of attrib only A_SUBDIR matters: it adds folders to the files.
int findfirst(const char* dos_pattern, find_data* fd, int attrib) {
  if (!dos_pattern || !fd) return -1;
  delete fd->rest;
  fd->rest = nullptr;
  fd->next = 0;
  dos_name n = split_dos_path(dos_pattern, true);
  std::string dir, last;
  if (!resolve_parent(n, dir, last)) return -1;
  std::vector<find_data> found = list_matching(dir, last, (attrib & A_SUBDIR) != 0);
  if (found.empty()) return -1;
  take_entry(fd, found[0]);
  fd->rest = new std::vector<find_data>(found.begin() + 1, found.end());
  return 0;
}

// At the end of the list it returns -1 and leaves the last entry's fields in place.
int findnext(find_data* fd) {
  if (!fd || !fd->rest || fd->next >= fd->rest->size()) return -1;
  take_entry(fd, (*fd->rest)[fd->next++]);
  return 0;
}

// ---- names ------------------------------------------------------------------------

namespace {

// lstat makes a symbolic link count as existing even when its target is gone.
bool host_exists(const std::string& h) {
  struct stat st {};
  return !h.empty() && ::lstat(h.c_str(), &st) == 0;
}

// The host path a new name gets: its folder must exist and hold no case variant.
bool new_name(const char* dos_path, std::string& host, dos_name* split = nullptr) {
  if (!dos_path) return false;
  dos_name n = split_dos_path(dos_path);
  std::string dir, last;
  if (!resolve_parent(n, dir, last)) return false;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (!find_entry(dir, last).empty()) return false;
  // New names are stored in upper case. The root folder is replaced by an empty text to avoid a
  // double slash: "/" and new.txt give /NEW.TXT.
  host = (dir == "/" ? "" : dir) + "/" + upper(last);
  if (split) *split = n;
  return true;
}

// A plain rename would replace an existing target. EINVAL and ENOSYS lead to the fallback; any
// other error, such as a target that exists, is final.
int rename_noreplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // File systems without the flag: a hard link cannot replace either.
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    // If the old name cannot be removed, the new one is taken back so that the file does not keep
    // two names.
    if (::unlink(from.c_str()) != 0) {
      ::unlink(to.c_str());
      return -1;
    }
    return 0;
  }
  // Folders cannot be hard-linked, so the target is looked up before an ordinary rename.
  if (host_exists(to)) return -1;
  return ::rename(from.c_str(), to.c_str());
}

}  // namespace

int rename(const char* from, const char* to) {
  if (!from || !to) return -1;
  dos_name nf = split_dos_path(from);
  std::string hf = resolve(nf);
  // An empty parts list means the drive's root, which cannot be renamed.
  if (!host_exists(hf) || nf.parts.empty()) return -1;
  std::string ht;
  dos_name nt;
  if (!new_name(to, ht, &nt)) return -1;
  if (nt.drive != nf.drive) return -1;  // DOS renames within one drive only
  // Asked last, so a pending failure is not spent on a call that would be refused anyway. Either
  // name can trigger it.
  if (fault_hit(fault::rename, hf) || fault_hit(fault::rename, ht)) return -1;
  return rename_noreplace(hf, ht);
}

int remove(const char* dos_path) {
  if (!dos_path) return -1;
  std::string h = host_path(dos_path);
  struct stat st {};
  // lstat does not follow links, so a symbolic link is refused as not being a regular file.
  if (h.empty() || ::lstat(h.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  // Needs its own check because the host's unlink goes by the folder's permissions, not the
  // file's.
  if (!(st.st_mode & S_IWUSR)) return -1;  // DOS refuses to delete a read-only file
  return ::unlink(h.c_str()) == 0 ? 0 : -1;
}

// Returns how many files were deleted. Read-only files and failed deletions are passed over and
// not counted; a null or unresolvable pattern gives 0.
int delete_pattern(const char* dos_pattern) {
  if (!dos_pattern) return 0;
  dos_name n = split_dos_path(dos_pattern, true);
  std::string dir, last;
  if (!resolve_parent(n, dir, last)) return 0;
  int count = 0;
  for (const find_data& f : list_matching(dir, last, false)) {
    if (f.attrib & A_RDONLY) continue;
    if (::unlink((dir + "/" + f.name).c_str()) == 0) ++count;
  }
  return count;
}

int mkdir(const char* dos_path) {
  std::string h;
  if (!new_name(dos_path, h)) return -1;
  return ::mkdir(h.c_str(), 0777) == 0 ? 0 : -1;
}

int rmdir(const char* dos_path) {
  if (!dos_path) return -1;
  dos_name n = split_dos_path(dos_path);
  std::string h = resolve(n);
  struct stat st {};
  if (h.empty() || n.parts.empty() || ::lstat(h.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  // DOS refuses to remove a current directory.
  dos_name cur = split_dos_path(std::string(1, char('A' + n.drive - 1)) + ":.");
  // Compared as DOS text: for drive 3 the current directory is obtained from "C:.".
  if (cur.ok && dos_text(cur) == dos_text(n)) return -1;
  return ::rmdir(h.c_str()) == 0 ? 0 : -1;
}

namespace {

// Follows symbolic links, unlike remove and rmdir, so the queries built on it describe the target.
bool stat_dos(const char* dos_path, struct stat& st) {
  if (!dos_path) return false;
  std::string h = host_path(dos_path);
  return !h.empty() && ::stat(h.c_str(), &st) == 0;
}

}  // namespace

bool exists(const char* dos_path) {
  struct stat st {};
  return stat_dos(dos_path, st);
}

bool is_directory(const char* dos_path) {
  struct stat st {};
  return stat_dos(dos_path, st) && S_ISDIR(st.st_mode);
}

bool is_regular_file(const char* dos_path) {
  struct stat st {};
  return stat_dos(dos_path, st) && S_ISREG(st.st_mode);
}

int get_attributes(const char* dos_path, uint8_t& attrib) {
  struct stat st {};
  if (!stat_dos(dos_path, st) || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) return -1;
  attrib = attrib_of(st);
  return 0;
}

int set_attributes(const char* dos_path, uint8_t attrib) {
  struct stat st {};
  if (!stat_dos(dos_path, st) || !S_ISREG(st.st_mode)) return -1;
  // Only read-only has a host meaning; archive, hidden and system are not kept.
  mode_t m = st.st_mode & 07777;
  // Setting read-only clears write permission for everyone, while clearing it gives back only the
  // owner's: 0664 becomes 0444 and then 0644.
  m = (attrib & A_RDONLY) ? (m & ~mode_t(0222)) : (m | S_IWUSR);
  return ::chmod(host_path(dos_path).c_str(), m) == 0 ? 0 : -1;
}

int get_ftime(const char* dos_path, uint16_t& date, uint16_t& time) {
  struct stat st {};
  if (!stat_dos(dos_path, st)) return -1;
  pack_time(st.st_mtime, date, time);
  return 0;
}

int set_ftime(const char* dos_path, uint16_t date, uint16_t time) {
  struct stat st {};
  if (!stat_dos(dos_path, st)) return -1;
  struct timespec ts[2];
  ts[0].tv_sec = 0;
  // Leaves the access time as it is; only the modification time is set.
  ts[0].tv_nsec = UTIME_OMIT;
  ts[1].tv_sec = unpack_time(date, time);
  ts[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, host_path(dos_path).c_str(), ts, 0) == 0 ? 0 : -1;
}

int get_size(const char* dos_path, uint32_t& size) {
  struct stat st {};
  if (!stat_dos(dos_path, st) || S_ISDIR(st.st_mode)) return -1;
  size = uint32_t(std::min<off_t>(st.st_size, 0xFFFFFFFF));
  return 0;
}

// ---- drives and version ---------------------------------------------------------------

namespace {

// A figure of the PC configuration: <key>_<drive letter>, then <key>; false when neither.
bool drive_figure(const char* key, int drive, uint64_t& v) {
  // For drive 3 DISK_FREE_C is tried before DISK_FREE.
  std::string k = std::string(key) + "_" + char('A' + drive - 1);
  const char* s = pc::config(k.c_str(), "");
  if (!*s) s = pc::config(key, "");
  if (!*s) return false;
  char* end = nullptr;
  unsigned long long n = std::strtoull(s, &end, 10);
  // Text that does not begin with a number counts as no setting, and the callers turn to the
  // host's figure.
  if (end == s) return false;
  v = n;
  return true;
}

bool drive_statvfs(int drive, struct statvfs& vs) {
  std::string root = drive_root(drive);
  return !root.empty() && ::statvfs(root.c_str(), &vs) == 0;
}

}  // namespace

uint64_t disk_free(int drive) {
  if (drive == 0) drive = getdrive();
  uint64_t v;
  if (drive_figure("DISK_FREE", drive, v)) return v;
  struct statvfs vs {};
  if (!drive_statvfs(drive, vs)) return 0;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize.
  return uint64_t(vs.f_bavail) * vs.f_frsize;
}

uint32_t cluster_size(int drive) {
  if (drive == 0) drive = getdrive();
  uint64_t v;
  // A configured 0 is ignored and an unreadable drive gives 512, so the result does not come out
  // as zero from either.
  if (drive_figure("CLUSTER_SIZE", drive, v) && v > 0) return uint32_t(v);
  struct statvfs vs {};
  if (!drive_statvfs(drive, vs) || vs.f_frsize == 0) return 512;
  return uint32_t(vs.f_frsize);
}

uint16_t version() {
  // "3.30" is 3 and 30; "3.3" is read the same way, as DOS's minor number counts hundredths.
  const char* s = pc::config("DOS_VERSION", "5.00");
  char* end = nullptr;
  long major = std::strtol(s, &end, 10);
  long minor = 0;
  if (end && *end == '.') {
    const char* m = end + 1;
    int digits = 0;
    // At most two digits count, so "4.015" is read as 4.01.
    while (std::isdigit(static_cast<unsigned char>(*m)) && digits < 2) {
      minor = minor * 10 + (*m - '0');
      ++m;
      ++digits;
    }
    // A single digit stands for tenths: "3.3" gives minor 30 and the result 0x031E.
    if (digits == 1) minor *= 10;
  }
  if (major < 0 || major > 255) major = 5;
  return uint16_t((major << 8) | minor);
}

void now(uint16_t& date, uint16_t& time) { pack_time(::time(nullptr), date, time); }

}  // namespace dos
