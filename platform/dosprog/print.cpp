// PRINT stand-in: PRINT [/T] [file...]. Hands each file to the host spooler
// (lp, from an argument list) and keeps the job ids it got in the PC folder, so
// that /T cancels the jobs PRINT queued, and no one else's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "zem/dos.h"

extern char** environ;

namespace {

std::string jobs_file() { return dos::pc_root() + "/PRINT.JOB"; }

// Runs a host program found on the host PATH; its exit code and what it printed.
int run_host(const std::vector<std::string>& args, std::string* output) {
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> a = args;
  std::vector<char*> argv;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(pipefd[1]);
  if (rc != 0) {
    ::close(pipefd[0]);
    return -1;
  }
  char buf[512];
  ssize_t n;
  while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0 && output) output->append(buf, size_t(n));
  ::close(pipefd[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> queued() {
  std::vector<std::string> ids;
  std::ifstream in(jobs_file());
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) ids.push_back(l);
  return ids;
}

void save_queued(const std::vector<std::string>& ids) {
  std::string tmp = jobs_file() + ".new";
  {
    std::ofstream out(tmp, std::ios::trunc);
    for (const std::string& id : ids) out << id << "\n";
  }
  std::rename(tmp.c_str(), jobs_file().c_str());
}

int cancel_all() {
  std::vector<std::string> left;
  for (const std::string& id : queued()) {
    int rc = run_host({"cancel", id}, nullptr);
    if (rc == -1) left.push_back(id);  // no spooler to ask: keep it for next time
  }
  save_queued(left);
  std::printf("All files canceled by operator\n");
  return 0;
}

int queue(const std::string& file) {
  std::string host = dos::host_path(file);
  if (host.empty() || !dos::is_regular_file(file.c_str())) {
    std::printf("File not found - %s\n", file.c_str());
    return 1;
  }
  std::string out;
  if (run_host({"lp", "--", host}, &out) != 0) {
    std::printf("Errors on list device indicate that it\nmay be off-line. Please check it.\n");
    return 1;
  }
  // lp says "request id is <id> (1 file(s))".
  size_t at = out.find("request id is ");
  if (at != std::string::npos) {
    std::string id = out.substr(at + 14);
    id = id.substr(0, id.find_first_of(" \r\n"));
    if (!id.empty()) {
      std::vector<std::string> ids = queued();
      ids.push_back(id);
      save_queued(ids);
    }
  }
  std::printf("%s is currently being printed\n", file.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rc = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "/T" || a == "/t") {
      if (cancel_all() != 0) rc = 1;
    } else if (!a.empty() && a[0] == '/') {
      continue;  // the resident spooler's set-up switches mean nothing here
    } else if (!a.empty() && queue(a) != 0) {
      rc = 1;
    }
  }
  return rc;
}
