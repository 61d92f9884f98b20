/*
 * Runs the real GRVLOAD with the stub installed as its shell, then judges it by its exit code and
 * the files left under the temporary root. STUB.SCR feeds the stub, STUB.RUN logs each start with
 * its directory and arguments, and ARGS.OUT holds what ARGDUMP received. The stub picks its script
 * line by counting the lines in STUB.RUN, so a test that calls run() twice must delete that file
 * in between. The last two tests skip the loader and call the buffer functions directly.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "loadbuf.h"
#include "temp_pc.h"

extern char** environ;

namespace {

class loader : public temp_pc {
 protected:
  void SetUp() override {
    temp_pc::SetUp();
    std::filesystem::create_directories(root + "/C/ZEM/SYSTEM");
    std::filesystem::create_directories(root + "/C/ZEM/USER/P1");
    std::filesystem::copy_file(GRVSTUB, root + "/C/ZEM/SYSTEM/GRV.EXE");
    std::filesystem::copy_file(ARGDUMP, root + "/C/ZEM/SYSTEM/ARGDUMP.EXE");
  }
  // Runs GRVLOAD on the script; its exit code (a stuck loader is killed).
  // With stop_after runs, the loader is sent that signal once the stub has
  // started that many times.
  int run(const std::string& script, int stop_after = 0, int stop = SIGTERM) {
    put("STUB.SCR", script);
    char* argv[] = {const_cast<char*>("GRVLOAD.EXE"), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, GRVLOAD, nullptr, nullptr, argv, environ) != 0) return -1000;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    // Polls rather than blocks, so that one loop can also watch STUB.RUN and the deadline.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (stop_after && int(runs().size()) >= stop_after) {
        // The stub logs its start before it reads the script, so a new line in STUB.RUN does not
        // yet mean that it is waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the stub reaches its wait
        ::kill(pid, stop);
        stop_after = 0;
      }
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        // Negative results lie outside the exit codes 0 to 255: -1000 is a failed spawn, -2000 the
        // deadline, -3000 a loader that itself died of a signal.
        return -2000;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3000;
  }
  std::vector<std::string> runs() {
    std::vector<std::string> out;
    std::istringstream in(get("STUB.RUN"));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // The first line of ARGS.OUT holds the arguments, each ended by a NUL so that empty ones
  // survive; the second is the working directory, returned as the last element.
  std::vector<std::string> child_args() {
    std::string s = get("ARGS.OUT");
    std::string a = s.substr(0, s.find('\n'));
    std::vector<std::string> out;
    for (size_t i = 0; i < a.size();) {
      size_t z = a.find('\0', i);
      out.push_back(a.substr(i, z - i));
      i = z + 1;
    }
    out.push_back(s.substr(s.find('\n') + 1, s.find('\n', s.find('\n') + 1) - s.find('\n') - 1));
    return out;
  }
};

TEST_F(loader, runs_the_request_where_the_shell_left_off_and_restarts_the_shell) {
  ASSERT_EQ(run("REQ C:\\ZEM\\USER\\P1 \\ZEM\\SYSTEM\\tARGDUMP.EXE\\tone two\\tx;y\\t\n"), 0);
  std::vector<std::string> r = runs();
  ASSERT_EQ(r.size(), 2u);  // the shell, the program, the shell again, which ends with 99
  EXPECT_TRUE(r[0].rfind("C:\\ -A", 0) == 0) << r[0];
  EXPECT_EQ(r[0].size(), std::string("C:\\ -A12345678").size());
  EXPECT_EQ(r[1].substr(r[1].find(' ')), r[0].substr(r[0].find(' ')));  // the same buffer each time
  EXPECT_EQ(r[1].substr(0, r[1].find(' ')), "C:\\ZEM\\USER\\P1");
  std::vector<std::string> want = {"ARGDUMP.EXE", "one two", "x;y", "",
                                   std::filesystem::canonical(root + "/C/ZEM/USER/P1").string()};
  EXPECT_EQ(child_args(), want);
  // The four are C, STUB.SCR, STUB.RUN and ARGS.OUT.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 4);  // buffer file removed
}

TEST_F(loader, ends_with_the_shells_code_or_signal) {
  EXPECT_EQ(run("EXIT 2\n"), 2);
  EXPECT_EQ(runs().size(), 1u);
  // With the old line left, the one-line script would count as used up and the stub would exit 99
  // at once.
  std::filesystem::remove(root + "/STUB.RUN");
  EXPECT_EQ(run("SIGNAL\n"), 128 + SIGTERM);
  EXPECT_EQ(runs().size(), 1u);
  std::filesystem::remove(root + "/STUB.RUN");
  EXPECT_EQ(run(""), 0);
  EXPECT_EQ(runs().size(), 1u);
}

TEST_F(loader, a_stop_signal_ends_the_running_program_and_the_loader) {
  // While the shell runs, and while a tool runs: the program gets the signal, the
  // shell is not started again, the buffer file goes.
  EXPECT_EQ(run("WAIT\n", 1), 128 + SIGTERM);
  EXPECT_EQ(runs().size(), 1u);
  std::filesystem::remove(root + "/STUB.RUN");
  // The requested tool is the stub again, so it takes the second line, WAIT, and the signal
  // arrives while a tool is running.
  EXPECT_EQ(run("REQ C:\\ZEM\\USER\\P1 \\ZEM\\SYSTEM\\tGRV.EXE\nWAIT\n", 2, SIGHUP), 128 + SIGHUP);
  EXPECT_EQ(runs().size(), 2u);
  for (const auto& e : std::filesystem::directory_iterator(root))
    EXPECT_NE(e.path().filename().string().rfind("GRVLOAD.", 0), 0u) << e.path();
}

TEST_F(loader, malformed_requests_are_refused_and_the_shell_starts_again) {
  // Four script lines give five starts: an exit of 0 without a request also restarts the shell,
  // and the fifth start ends with 99.
  ASSERT_EQ(run("BIG\nNONUL\nEXIT 0\nREQ C:\\ZEM\\USER\\P1 \\ZEM\\SYSTEM\\tNOSUCH.EXE\n"), 0);
  EXPECT_EQ(runs().size(), 5u);
  EXPECT_FALSE(there("ARGS.OUT"));
}

TEST_F(loader, the_shells_side_writes_only_into_a_loader_buffer) {
  const uint8_t req[] = "\\ZEM\\SYSTEM\tGRVOREDT.EXE";
  EXPECT_FALSE(dos::far_buffer_write(0x1234, 0x5678, req, sizeof req));  // no loader
  std::string path = loadbuf::buffer_path(0x12345678);
  EXPECT_EQ(path, root + "/GRVLOAD.12345678");
  // The test plays the loader here: the buffer file must already exist, with mode 0600.
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_TRUE(dos::far_buffer_write(0x1234, 0x5678, req, sizeof req));
  std::vector<uint8_t> data;
  ASSERT_EQ(dos::read_file((std::string("H:") + path).c_str(), data), 0);
  loadbuf::request r;
  ASSERT_TRUE(loadbuf::decode(data, r));
  EXPECT_EQ(r.directory, "\\ZEM\\SYSTEM");
  EXPECT_EQ(r.program, "GRVOREDT.EXE");
  EXPECT_TRUE(r.arguments.empty());
  EXPECT_EQ(r.cwd, "C:\\");
  // The request is 25 bytes with its NUL and "C:\" is 3; with 4 bytes of framing that makes 32.
  EXPECT_EQ(data.size(), 2 + sizeof req + 2 + 3);
  EXPECT_FALSE(dos::far_buffer_write(0x1234, 0x5678, req, sizeof req - 1));  // no NUL
  // One byte over the limit of 252, which includes the NUL.
  std::vector<uint8_t> big(253, 'a');
  big.back() = 0;
  EXPECT_FALSE(dos::far_buffer_write(0x1234, 0x5678, big.data(), big.size()));
  ::chmod(path.c_str(), 0644);
  EXPECT_FALSE(dos::far_buffer_write(0x1234, 0x5678, req, sizeof req));  // not a private buffer
  ::unlink(path.c_str());
  // Mode 0600 again, so the permissions are not what gets it refused.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_FALSE(dos::far_buffer_write(0x1234, 0x5678, req, sizeof req));  // a FIFO: no waiting
}

TEST_F(loader, requests_up_to_252_bytes_are_taken) {
  for (size_t size : {252u, 253u}) {
    std::string req = "\\ZEM\\SYSTEM\tP.EXE\t";
    // The prefix is 18 bytes, so size 252 takes 233 fill bytes and the NUL.
    req += std::string(size - 1 - req.size(), 'x');
    req += '\0';
    loadbuf::request r;
    auto bytes = loadbuf::encode(reinterpret_cast<const uint8_t*>(req.data()), req.size(), "C:\\");
    EXPECT_EQ(loadbuf::decode(bytes, r), size == 252) << size;
  }
  loadbuf::request r;
  // Without a TAB there is no program name.
  const uint8_t no_program[] = "\\ZEM\\SYSTEM";
  EXPECT_FALSE(loadbuf::decode(loadbuf::encode(no_program, sizeof no_program, "C:\\"), r));
  EXPECT_FALSE(loadbuf::decode({1, 0, 0}, r));
}

}  // namespace
