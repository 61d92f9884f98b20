// GRVLOAD: the outer loader. Owns the shell's request buffer, starts the shell,
// runs the program it asks for, and starts the shell again, until the shell
// ends with 99.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "child.h"
#include "loadbuf.h"
#include "zem/dos.h"

extern char** environ;

namespace {

constexpr const char* shell_program = "C:\\ZEM\\SYSTEM\\GRV.EXE";

struct buffer_file {
  std::string path;
  uint32_t address = 0;
  int fd = -1;
  ~buffer_file() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// A private, fresh file whose name carries the buffer's address.
bool make_buffer(buffer_file& b) {
  std::mt19937 rng(std::random_device{}());
  for (int tries = 0; tries < 100; ++tries) {
    uint32_t a = rng();
    if ((a >> 16) == 0) continue;
    std::string p = loadbuf::buffer_path(a);
    int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    ::fchmod(fd, 0600);
    b.path = p;
    b.address = a;
    b.fd = fd;
    return true;
  }
  return false;
}

std::vector<uint8_t> read_buffer(const buffer_file& b) {
  std::vector<uint8_t> data;
  uint8_t chunk[1024];
  if (::lseek(b.fd, 0, SEEK_SET) < 0) return data;
  for (;;) {
    ssize_t n = ::read(b.fd, chunk, sizeof chunk);
    if (n <= 0) break;
    data.insert(data.end(), chunk, chunk + n);
    if (data.size() > 64 * 1024) break;  // far beyond any request: refused anyway
  }
  return data;
}

volatile sig_atomic_t child_pid = 0;  // the shell or the tool now running
volatile sig_atomic_t stop_signal = 0;

// A request to end the system (SIGTERM, SIGHUP) goes to the program now running;
// the loader then ends too instead of starting the shell again.
extern "C" void on_stop(int sig) {
  stop_signal = sig;
  if (child_pid > 0) ::kill(pid_t(child_pid), sig);
}

// Runs a program and waits: its wait status, or -1 when it did not start.
int run_child(const std::string& host, const std::vector<std::string>& args) {
  // Stop signals are held back until the child's id is known.
  sigset_t stops, old;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGHUP);
  sigprocmask(SIG_BLOCK, &stops, &old);
  pid_t pid;
  int rc = host.empty() ? -1 : dos::detail::start_child(pid, host, args, nullptr);
  if (rc == 0) child_pid = pid;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (rc != 0) return -1;
  if (stop_signal) ::kill(pid, stop_signal);
  int status = 0;
  bool waited = dos::detail::wait_child(pid, status);
  child_pid = 0;
  return waited ? status : -1;
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction sa {};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  // Ctrl-C and Ctrl-\ belong to the program on the terminal, never to the loader.
  sa.sa_handler = SIG_IGN;
  for (int sig : {SIGINT, SIGQUIT}) ::sigaction(sig, &sa, nullptr);

  buffer_file buf;
  if (!make_buffer(buf)) {
    std::fprintf(stderr, "GRVLOAD: cannot make the command buffer in %s\n", dos::pc_root().c_str());
    return 1;
  }
  char address[16];
  std::snprintf(address, sizeof address, "-A%04X%04X", unsigned(buf.address >> 16), unsigned(buf.address & 0xFFFF));
  // The loader's own arguments (VIDEO1, VIDEO2) go on to the shell, before -A.
  std::vector<std::string> shell_args = {"GRV.EXE"};
  for (int i = 1; i < argc; ++i) shell_args.push_back(argv[i]);
  shell_args.push_back(address);

  while (!stop_signal) {
    if (::ftruncate(buf.fd, 0) != 0) return 1;
    int status = run_child(dos::host_path(shell_program), shell_args);
    if (stop_signal) break;
    if (status == -1) {
      std::fprintf(stderr, "GRVLOAD: cannot start %s\n", shell_program);
      return 1;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    int code = WEXITSTATUS(status);
    if (code == 99) return 0;
    if (code != 0) return code;
    loadbuf::request r;
    if (!loadbuf::decode(read_buffer(buf), r)) continue;  // refused: the shell again
    if (dos::chdir(r.cwd.c_str()) != 0) continue;
    std::string program = r.directory;
    if (!program.empty() && program.back() != '\\') program += '\\';
    program += r.program;
    std::vector<std::string> child = {r.program};
    child.insert(child.end(), r.arguments.begin(), r.arguments.end());
    run_child(dos::detail::program_file(program), child);  // its exit code is not the shell's business
  }
  return 128 + stop_signal;
}
