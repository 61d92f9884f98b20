// The PC configuration file and the PC folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "internal.h"
#include "zem/bios.h"
#include "zem/dos.h"

namespace {

// Locates the PC's folder and answers look-ups of settings from its PC.CFG. pc::config tries the
// overrides made by set_config, then the parsed file, then the caller's default. The file is
// parsed again when its path, presence, size or modification time differs from the cached state.
// Cache, overrides and returned texts live in function-local statics, so they last as long as the
// process.
struct config_cache {
  std::string path;
  struct timespec mtime {};
  off_t size = -1;
  bool present = false;
  std::map<std::string, std::string> values;
};

config_cache& cache() {
  static config_cache c;
  return c;
}

std::map<std::string, std::string>& overrides() {
  static std::map<std::string, std::string> o;
  return o;
}

// Returned texts must outlive reloads of the file.
const char* intern(const std::string& s) {
  // A set never moves its elements and nothing is erased here, so each returned pointer stays
  // valid; equal texts share one.
  static std::set<std::string> pool;
  return pool.insert(s).first->c_str();
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

void reload_if_changed() {
  config_cache& c = cache();
  std::string path = dos::pc_root() + "/PC.CFG";
  struct stat st {};
  bool present = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (path == c.path && present == c.present &&
      (!present || (st.st_size == c.size && st.st_mtim.tv_sec == c.mtime.tv_sec &&
                    st.st_mtim.tv_nsec == c.mtime.tv_nsec)))
    return;
  c.path = path;
  c.present = present;
  c.values.clear();
  c.size = present ? st.st_size : -1;
  c.mtime = present ? st.st_mtim : timespec{};
  if (!present) return;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    // Only the first equals sign splits: "clock_rate = 2" is stored as CLOCK_RATE with value 2.
    // For a repeated key the last line wins.
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::string key = dos::detail::upper(trim(t.substr(0, eq)));
    if (!key.empty()) c.values[key] = trim(t.substr(eq + 1));
  }
}

}  // namespace

namespace dos {

std::string pc_root() {
  // Cached by the variable's text; a relative ZEMPC is made absolute once, and
  // exported so that children see the same folder whatever their directory.
  static std::string raw, absolute;
  const char* env = std::getenv("ZEMPC");
  std::string now;
  if (env && *env) {
    now = env;
  } else {
    const char* home = std::getenv("HOME");
    now = std::string(home && *home ? home : "/root") + "/.zempc";
  }
  if (now == raw && !absolute.empty()) return absolute;
  raw = now;
  absolute = now;
  if (absolute[0] != '/') {
    char buf[4096];
    if (::getcwd(buf, sizeof buf)) absolute = std::string(buf) + "/" + absolute;
  }
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  // With ZEMPC=pc in /work the variable becomes /work/pc. raw must take the new text too, or the
  // next call would miss the cache.
  if (env && *env && absolute != now) {
    ::setenv("ZEMPC", absolute.c_str(), 1);
    raw = absolute;
  }
  return absolute;
}

}  // namespace dos

namespace pc {

const char* config(const char* key, const char* dflt) {
  std::string k = dos::detail::upper(key ? key : "");
  auto o = overrides().find(k);
  if (o != overrides().end()) return intern(o->second);
  reload_if_changed();
  auto& v = cache().values;
  auto it = v.find(k);
  if (it != v.end()) return intern(it->second);
  return dflt ? dflt : "";
}

// A null value removes the override and lets the file's setting show again; an empty text stays as
// an override and hides it.
void set_config(const char* key, const char* value) {
  std::string k = dos::detail::upper(key ? key : "");
  if (value)
    overrides()[k] = value;
  else
    overrides().erase(k);
}

}  // namespace pc
