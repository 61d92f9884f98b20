// zem: starts the system on this terminal. Switches to the terminal's
// alternate screen, sets the starting video mode, runs GRVLOAD from the
// emulated drive, and gives the terminal back as it found it, whatever the
// programs did.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zem/bios.h"
#include "zem/dos.h"
// After our own headers: terminfo's capability macros clash with their names.
#include <curses.h>
#include <term.h>

extern char** environ;

namespace {

volatile sig_atomic_t child_pid = 0;

void pass_on(int sig) {
  if (child_pid > 0) ::kill(child_pid, sig);
}

void emit(const char* cap) {
  char* s = tigetstr(const_cast<char*>(cap));
  if (s && s != reinterpret_cast<char*>(-1)) putp(s);
}

// The terminfo entry the programs use (as the kit picks it): the DOS TERM of the
// PC configuration, else the terminal's; for none and the DOS terminal names the
// entry the PC configuration names.
std::string terminal_entry() {
  const char* t = pc::config("TERM", "");
  if (!*t) t = std::getenv("TERM");
  if (t && *t) {
    bool dos_name = false;
    for (const char* n : {"ibm-pc", "ega-pc", "bios-pc", "ansi-pc", "c_ansi-pc"})
      if (std::strcmp(t, n) == 0) dos_name = true;
    if (!dos_name) return t;
  }
  return pc::config("TERMINFO", "xterm");
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("ZEMPC", dos::pc_root().c_str(), 1);
  std::string loader = dos::host_path("C:\\ZEM\\SYSTEM\\GRVLOAD.EXE");
  if (loader.empty() || ::access(loader.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "zem: C:\\ZEM\\SYSTEM\\GRVLOAD.EXE is not installed in %s\n", dos::pc_root().c_str());
    return 1;
  }
  // A new session starts on an empty screen, not on the last session's picture.
  ::unlink((dos::pc_root() + "/SCREEN.IMG").c_str());
  bool tty = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
  struct termios saved {};
  // The line modes come back at the end even when terminfo knows no entry.
  bool modes_ok = tty && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  int err = 0;
  std::string entry = terminal_entry();
  bool term_ok = modes_ok && setupterm(const_cast<char*>(entry.c_str()), STDOUT_FILENO, &err) == OK;
  if (term_ok) {
    emit("smcup");
    std::fflush(stdout);
    // The kit goes back there after a foreign program that left it.
    ::setenv("ZEMSCREEN", "alternate", 1);
  }
  // The video adapter starts with the session: in the mode the PC configuration
  // names, else in the terminal's own (3 with colours, 7 without).
  ::unlink((dos::pc_root() + "/VIDEO.STA").c_str());
  if (term_ok && !*pc::config("VIDEO_MODE", "")) bios::set_video_mode(tigetnum(const_cast<char*>("colors")) >= 8 ? 3 : 7);

  struct sigaction sa {};
  sa.sa_handler = pass_on;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) ::sigaction(sig, &sa, nullptr);

  std::vector<std::string> args = {"GRVLOAD.EXE"};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  std::vector<char*> cargv;
  for (std::string& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int code = 1;
  if (posix_spawn(&pid, loader.c_str(), nullptr, &attr, cargv.data(), environ) == 0) {
    child_pid = pid;
    int status = 0;
    pid_t w;
    do w = ::waitpid(pid, &status, 0);
    while (w < 0 && errno == EINTR);
    code = w != pid ? 1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    std::fprintf(stderr, "zem: cannot start %s\n", loader.c_str());
  }
  posix_spawnattr_destroy(&attr);

  if (modes_ok) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (term_ok) {
    emit("sgr0");
    emit("rmkx");
    emit("cnorm");
    emit("rmcup");
    std::fflush(stdout);
  }
  return code;
}
