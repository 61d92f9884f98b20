// DOS names and paths: drive letters, case-insensitive components, 8.3 names,
// wildcards, the current drive and directory.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

#include "internal.h"
#include "zem/bios.h"
#include "zem/dos.h"

namespace dos::detail {

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

bool name_char_ok(unsigned char c) {
  if (c < 0x20 || c == 0x7f) return false;
  return std::strchr(" \"*+,./:;<=>?[\\]|", c) == nullptr;
}

}  // namespace dos::detail

namespace dos {

using namespace detail;

bool valid_83(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  for (unsigned char c : base)
    if (!name_char_ok(c)) return false;
  for (unsigned char c : ext)
    if (!name_char_ok(c)) return false;
  return true;
}

namespace {

// The 11 characters of a name as DOS keeps it in a directory entry: name and
// extension blank-padded, '*' turned into '?' up to the end of its field.
bool fcb_form(std::string_view s, bool pattern, char out[11]) {
  std::memset(out, ' ', 11);
  size_t dot = s.rfind('.');
  if (!pattern) dot = s.find('.');
  std::string_view base = s.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  auto fill = [&](std::string_view part, char* field, size_t width) {
    size_t i = 0;
    for (char c : part) {
      if (i >= width) return pattern;  // a pattern may be over-long; DOS cuts it
      if (pattern && c == '*') {
        for (; i < width; ++i) field[i] = '?';
        return true;
      }
      field[i++] = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return true;
  };
  return fill(base, out, 8) && fill(ext, out + 8, 3);
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (!valid_83(name) || pattern.empty()) return false;
  char p[11], n[11];
  fcb_form(pattern, true, p);
  fcb_form(name, false, n);
  for (int i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

namespace {

// DOS's current drive and each drive's current directory, for one PC folder.
struct drive_state {
  std::string pc;  // the PC folder this state belongs to
  int current = 3;
  std::map<int, std::vector<std::string>> cwd;
  bool inherited = false;  // the parent's directories were taken (once a process)
};

// The variable by which a child learns every drive's current directory, as
// "A:\SUB|D:\WORK": '|' is in no DOS name, nor in any name of the host drive.
constexpr const char* dirs_variable = "ZEMDIRS";

drive_state& state();

bool is_dir(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string real(const std::string& p) {
  char buf[PATH_MAX];
  if (::realpath(p.c_str(), buf)) return buf;
  return "";
}

// The current directories a parent left on its drives, each still a folder.
void take_parent_dirs(drive_state& s) {
  const char* v = std::getenv(dirs_variable);
  if (!v) return;
  std::string_view rest(v);
  while (!rest.empty()) {
    size_t bar = rest.find('|');
    std::string_view item = rest.substr(0, bar);
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    if (item.size() < 3 || item[1] != ':' || item[2] != '\\' || !std::isalpha(static_cast<unsigned char>(item[0])))
      continue;
    dos_name n;
    n.ok = true;
    n.drive = std::toupper(static_cast<unsigned char>(item[0])) - 'A' + 1;
    if (drive_root(n.drive).empty()) continue;
    for (size_t i = 3; i <= item.size() && n.ok;) {
      size_t j = std::min(item.find('\\', i), item.size());
      std::string comp(item.substr(i, j - i));
      i = j + 1;
      if (comp.empty() || comp == "." || comp == "..") n.ok = false;
      else if (n.drive == 8) {
        for (unsigned char ch : comp)
          if (ch < 0x20 || std::strchr("\"*:<>?|/", ch)) n.ok = false;
      } else if (!valid_83(comp)) {
        n.ok = false;
      }
      n.parts.push_back(upper(comp));
    }
    if (n.ok && is_dir(resolve(n))) s.cwd[n.drive] = n.parts;
  }
}

// Where the process already works inside a drive (a child started in a
// project folder), that is where DOS starts; otherwise at C:\. The other
// drives keep the directories the parent left them in.
void init_state(drive_state& s) {
  s.cwd.clear();
  s.current = 3;
  if (!s.inherited) {
    s.inherited = true;
    take_parent_dirs(s);
  }
  char buf[PATH_MAX];
  std::string here = ::getcwd(buf, sizeof buf) ? real(buf) : "";
  int best = 0;
  size_t best_len = 0;
  std::vector<std::string> best_parts;
  for (int d = 1; d <= 26 && !here.empty(); ++d) {
    if (d == 8) continue;  // H: is the host itself: never a start place
    std::string root = drive_root(d);
    if (root.empty()) continue;
    root = real(root);
    if (root.empty()) continue;
    if (here != root && here.compare(0, root.size() + 1, root + "/") != 0) continue;
    if (root.size() < best_len && best) continue;
    std::vector<std::string> parts;
    bool ok = true;
    size_t pos = root.size();
    while (pos < here.size()) {
      size_t next = here.find('/', pos + 1);
      std::string comp = here.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
      if (!comp.empty()) {
        if (!valid_83(comp)) ok = false;
        parts.push_back(upper(comp));
      }
      if (next == std::string::npos) break;
      pos = next;
    }
    if (!ok) continue;
    best = d;
    best_len = root.size();
    best_parts = parts;
  }
  if (best) {
    s.current = best;
    s.cwd[best] = best_parts;
  } else {
    dos_name c;
    c.ok = true;
    c.drive = 3;
    c.parts = s.cwd[3];
    std::string h = resolve(c);
    if (!h.empty() && ::chdir(h.c_str()) != 0) {
      // The drive's folder is there but cannot be entered; paths still resolve.
    }
  }
}

drive_state& state() {
  static drive_state s;
  std::string pc = pc_root();
  if (s.pc != pc) {
    s.pc = pc;
    init_state(s);
  }
  return s;
}

}  // namespace

namespace detail {

std::string drive_root(int drive) {
  if (drive < 1 || drive > 26) return "";
  char letter = char('A' + drive - 1);
  std::string key = std::string("DRIVE_") + letter;
  const char* configured = pc::config(key.c_str(), nullptr);
  if (configured && *configured && drive != 3) {
    std::string p = configured;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return is_dir(p) ? p : "";
  }
  if (drive == 8) return "/";
  if (drive == 1 || drive == 2 || drive == 3) {
    std::string p = pc_root() + "/" + letter;
    // C: always exists (it may be created later); diskettes only when present.
    if (drive == 3 || is_dir(p)) return p;
  }
  return "";
}

dos_name split_dos_path(std::string_view path, bool allow_wild) {
  dos_name n;
  drive_state& s = state();
  n.drive = s.current;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    n.drive = std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1;
    path.remove_prefix(2);
  }
  if (drive_root(n.drive).empty()) return n;
  bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  if (!absolute) n.parts = s.cwd[n.drive];
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view comp = path.substr(i, j - i);
    bool last = j == path.size();
    i = j + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (!n.parts.empty()) n.parts.pop_back();
      continue;
    }
    std::string c(comp);
    if (c.back() == '.') c.pop_back();  // "NAME." is NAME
    bool wild = allow_wild && last && c.find_first_of("*?") != std::string::npos;
    if (wild) {
      for (unsigned char ch : c)
        if (!name_char_ok(ch) && ch != '*' && ch != '?' && ch != '.') return n;
    } else if (n.drive == 8) {
      // The host's own names may be long; only DOS's separators are refused.
      for (unsigned char ch : c)
        if (ch < 0x20 || std::strchr("\"*:<>?|", ch)) return n;
    } else if (!valid_83(c)) {
      return n;
    }
    n.parts.push_back(c);
  }
  n.ok = true;
  return n;
}

std::string dos_text(const dos_name& n) {
  std::string r(1, char('A' + n.drive - 1));
  r += ":";
  if (n.parts.empty()) return r + "\\";
  for (const std::string& p : n.parts) r += "\\" + upper(p);
  return r;
}

std::string find_entry(const std::string& host_dir, std::string_view want) {
  std::string exact = host_dir + "/" + std::string(want);
  struct stat st {};
  if (::lstat(exact.c_str(), &st) == 0) return std::string(want);
  DIR* d = ::opendir(host_dir.empty() ? "/" : host_dir.c_str());
  if (!d) return "";
  std::string u = upper(want), found;
  while (dirent* e = ::readdir(d)) {
    if (upper(e->d_name) == u && (found.empty() || std::strcmp(e->d_name, found.c_str()) < 0))
      found = e->d_name;
  }
  ::closedir(d);
  return found;
}

std::string resolve(const dos_name& n) {
  if (!n.ok) return "";
  std::string p = drive_root(n.drive);
  if (p.empty()) return "";
  bool missing = false;
  for (const std::string& comp : n.parts) {
    std::string name;
    if (!missing) {
      name = find_entry(p == "/" ? "" : p, comp);
      if (name.empty()) missing = true;
    }
    if (missing) name = upper(comp);
    p = (p == "/" ? "" : p) + "/" + name;
  }
  return p;
}

bool resolve_parent(const dos_name& n, std::string& host_dir, std::string& last) {
  if (!n.ok || n.parts.empty()) return false;
  dos_name parent = n;
  last = parent.parts.back();
  parent.parts.pop_back();
  host_dir = resolve(parent);
  return !host_dir.empty();
}

void sync_process_cwd() {
  drive_state& s = state();
  dos_name n;
  n.ok = true;
  n.drive = s.current;
  n.parts = s.cwd[s.current];
  std::string h = resolve(n);
  if (!h.empty() && ::chdir(h.c_str()) != 0) {
    // Left where it was; DOS paths never rely on the process's folder.
  }
}

std::string drive_dirs_entry() {
  drive_state& s = state();
  std::string v;
  for (const auto& [drive, parts] : s.cwd) {
    if (parts.empty() || drive_root(drive).empty()) continue;
    dos_name n;
    n.ok = true;
    n.drive = drive;
    n.parts = parts;
    v += (v.empty() ? "" : "|") + dos_text(n);
  }
  return v.empty() ? "" : std::string(dirs_variable) + "=" + v;
}

}  // namespace detail

namespace {

// The DOS devices a program may open by name in any folder.
std::string device_path(const dos_name& n) {
  if (n.parts.empty()) return "";
  std::string base = upper(n.parts.back());
  size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  if (base == "NUL") return "/dev/null";
  if (base == "ZEMSL1") return pc::config("ZEMSL1", "");
  return "";
}

bool is_device(const dos_name& n) {
  if (n.parts.empty()) return false;
  std::string base = upper(n.parts.back());
  base = base.substr(0, base.find('.'));
  return base == "NUL" || base == "ZEMSL1";
}

}  // namespace

std::string host_path(std::string_view dos_path) {
  dos_name n = split_dos_path(dos_path);
  if (!n.ok) return "";
  // A device is found in every folder; an unconfigured one does not exist.
  if (is_device(n)) return device_path(n);
  return resolve(n);
}

int chdir(const char* dos_path) {
  if (!dos_path) return -1;
  std::string_view p(dos_path);
  dos_name n = split_dos_path(p);
  if (!n.ok) return -1;
  std::string h = resolve(n);
  if (h.empty() || !is_dir(h)) return -1;
  drive_state& s = state();
  s.cwd[n.drive] = {};
  for (const std::string& c : n.parts) s.cwd[n.drive].push_back(upper(c));
  if (p.size() >= 2 && p[1] == ':') s.current = n.drive;
  if (n.drive == s.current && ::chdir(h.c_str()) != 0) return -1;
  return 0;
}

std::string getcwd() {
  drive_state& s = state();
  dos_name n;
  n.ok = true;
  n.drive = s.current;
  n.parts = s.cwd[s.current];
  return dos_text(n);
}

std::string getcwd(int drive) {
  drive_state& s = state();
  if (drive == 0) drive = s.current;
  if (drive_root(drive).empty()) return "";
  dos_name n;
  n.ok = true;
  n.drive = drive;
  n.parts = s.cwd[drive];
  return dos_text(n);
}

int getdrive() { return state().current; }

int setdrive(int drive) {
  if (drive_root(drive).empty()) return -1;
  drive_state& s = state();
  s.current = drive;
  sync_process_cwd();
  return 0;
}

}  // namespace dos
