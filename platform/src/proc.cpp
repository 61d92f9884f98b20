// Child programs: started from an argument list, waited for; the program search.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "child.h"
#include "internal.h"
#include "zem/bios.h"
#include "zem/proc.h"

// Finds programs by DOS name, runs them as host processes and waits for them to end. The spawn
// calls and the two shell runners turn a name into a host path with program_file, then share run,
// which calls start_child and wait_child between the two hooks. Their result is the child's exit
// code, 128 plus the signal that killed it, or -1 when no program was found, started or waited
// for. The hooks and the signal settings that run changes belong to the whole process. getpfe only
// searches and starts nothing.
extern char** environ;

namespace dos {

using namespace detail;

namespace {

void (*hook_before)() = nullptr;
void (*hook_after)() = nullptr;

}  // namespace

namespace detail {

// The regular-file test is needed because a folder also passes the X_OK check.
bool runnable(const std::string& h) {
  struct stat st {};
  return !h.empty() && ::stat(h.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(h.c_str(), X_OK) == 0;
}

// A last component with a dot is tried only as given. Without one, H:\BIN\SH is tried as SH.EXE,
// SH.COM and then SH, so an EXE wins over a bare file. resolve returns a path even for a missing
// file, so runnable decides.
std::string program_file(const std::string& program) {
  dos_name n = split_dos_path(program);
  if (!n.ok || n.parts.empty()) return "";
  if (n.parts.back().find('.') != std::string::npos) {
    std::string h = resolve(n);
    return runnable(h) ? h : "";
  }
  for (const char* ext : {".EXE", ".COM", ""}) {
    dos_name c = n;
    c.parts.back() += ext;
    std::string h = resolve(c);
    if (runnable(h)) return h;
  }
  return "";
}

// The inherited ZEMPC and ZEMDIRS are dropped first: ZEMDIRS is added back only when some drive is
// away from its root, and an old value would otherwise reach the child.
std::vector<std::string> child_environment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "ZEMPC=", 6) != 0 && std::strncmp(*e, "ZEMDIRS=", 8) != 0) env.emplace_back(*e);
  env.push_back("ZEMPC=" + pc_root());
  if (std::string dirs = drive_dirs_entry(); !dirs.empty()) env.push_back(dirs);
  return env;
}

// Returns 0 or an error number, not -1; pid counts only on 0. The pointer arrays refer to the
// strings in argv and env, which must stay unchanged until posix_spawn returns.
int start_child(pid_t& pid, const std::string& host, std::vector<std::string> argv,
                const posix_spawn_file_actions_t* actions) {
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<std::string> env = child_environment();
  std::vector<char*> cenv;
  for (std::string& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // Ignored signals stay ignored across exec, and run ignores SIGINT and SIGQUIT at this point.
  // Without the reset to defaults the child would ignore Ctrl-C too.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  int rc = posix_spawn(&pid, host.c_str(), actions, &attr, cargv.data(), cenv.data());
  posix_spawnattr_destroy(&attr);
  return rc;
}

bool wait_child(pid_t pid, int& status) {
  pid_t w;
  do w = ::waitpid(pid, &status, 0);
  while (w < 0 && errno == EINTR);
  return w == pid;
}

}  // namespace detail

namespace {

int run(const std::string& host, const std::vector<std::string>& argv, bool quiet) {
  std::vector<std::string> args = argv;
  if (args.empty()) args.push_back(host);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (quiet) {
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // Must follow the open: descriptor 2 copies whatever 1 is by then.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
  }

  if (hook_before) hook_before();
  // Done before the start because the child inherits the working folder.
  sync_process_cwd();
  // While the child has the terminal, Ctrl-C and Ctrl-\ are the child's: the
  // waiting program ignores them, as DOS's caller of a command did.
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  pid_t pid = 0;
  int rc = start_child(pid, host, args, &fa);
  posix_spawn_file_actions_destroy(&fa);
  int result = -1;
  if (rc == 0) {
    int status = 0;
    bool waited = wait_child(pid, status);
    if (waited && WIFEXITED(status))
      result = WEXITSTATUS(status);
    else if (waited && WIFSIGNALED(status))
      result = 128 + WTERMSIG(status);
  }
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  // Runs even when the start failed, so it pairs with hook_before, and after the caller's signal
  // handling is back.
  if (hook_after) hook_after();
  return result;
}

}  // namespace

int spawn(const std::string& program, const std::vector<std::string>& argv) {
  std::string h = program_file(program);
  return h.empty() ? -1 : run(h, argv, false);
}

int spawn_quiet(const std::string& program, const std::vector<std::string>& argv) {
  std::string h = program_file(program);
  return h.empty() ? -1 : run(h, argv, true);
}

int run_command_line(const std::string& line) {
  std::string comspec = getenv("COMSPEC");
  std::string h = program_file(comspec);
  if (h.empty()) return -1;
  // The line stays one argument, so the shell does the splitting.
  return run(h, {comspec, "-c", line}, false);
}

// The shell gets the script as a host path, since it opens the file itself; the script needs no
// execute permission.
int run_batch(const std::string& batch_file, const std::vector<std::string>& args) {
  std::string comspec = getenv("COMSPEC");
  std::string h = program_file(comspec);
  std::string script = host_path(batch_file);
  struct stat st {};
  if (h.empty() || script.empty() || ::stat(script.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  std::vector<std::string> argv = {comspec, script};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(h, argv, false);
}

// Any extension given is replaced: TOOL.BAT is looked for as TOOL.EXE in all folders, then as
// TOOL.COM. Returns the full DOS path in upper case, or "" when nothing is found.
std::string getpfe(const std::string& name) {
  if (name.empty()) return "";
  size_t sep = name.find_last_of("\\/:");
  // Starting after the last separator keeps dots in folder names out: ..\TOOL has no extension.
  size_t dot = name.find('.', sep == std::string::npos ? 0 : sep + 1);
  std::string base = name.substr(0, dot);
  bool has_dir = sep != std::string::npos;
  for (const char* ext : {"EXE", "COM"}) {
    std::string file = base + "." + ext;
    std::vector<std::string> candidates;
    if (has_dir) {
      candidates.push_back(file);
    } else {
      std::string lists = getenv(ext) + ";" + getenv("PATH");
      size_t i = 0;
      while (i < lists.size()) {
        size_t j = lists.find(';', i);
        if (j == std::string::npos) j = lists.size();
        std::string dir = lists.substr(i, j - i);
        i = j + 1;
        if (dir.empty()) continue;
        // An entry such as C: gets no backslash, so C:TOOL.EXE is looked up in that drive's
        // current directory.
        if (dir.back() != '\\' && dir.back() != ':') dir += '\\';
        candidates.push_back(dir + file);
      }
    }
    for (const std::string& c : candidates) {
      dos_name n = split_dos_path(c);
      if (!n.ok) continue;
      std::string h = resolve(n);
      struct stat st {};
      if (!h.empty() && ::stat(h.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return dos_text(n);
    }
  }
  return "";
}

std::string getenv(const std::string& name) {
  std::string k = upper(name);
  const char* dflt = "";
  if (k == "PATH") dflt = "C:\\DOS;H:\\USR\\LOCAL\\BIN;H:\\USR\\BIN;H:\\BIN";
  if (k == "COMSPEC") dflt = "H:\\BIN\\SH";
  return pc::config(k.c_str(), dflt);
}

// Replaces both hooks at once; a null pointer turns that hook off.
void set_child_hooks(void (*before)(), void (*after)()) {
  hook_before = before;
  hook_after = after;
}

}  // namespace dos
