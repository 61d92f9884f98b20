// GRVORCM2 as the coordinator runs it: in a terminal, keys in, screen and files out.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "icd_builder.h"

namespace fs = std::filesystem;

namespace {

// Runs the compiler as a child process on a pseudo-terminal and checks its screen, exit code and
// files. The fixture builds a temporary folder tree, a test writes PROG.ICD into the work folder,
// and run_program feeds the child's output to a terminal emulator, sending a space when an awaited
// text appears. Screens and exit code come back in this struct, where -1 means the child did not
// exit normally.
struct program_run {
  int exit = -1;
  std::vector<std::string> screens;   // the screen each time a key was sent
};

std::string screen_text(VTermScreen* s) {
  std::string t;
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(s, VTermPos{r, c}, &cell);
      uint32_t ch = cell.chars[0];
      // An empty cell holds 0 and becomes a space, so search texts with spaces still match; one
      // character per cell keeps each row at 80 plus the newline.
      t += ch == 0 ? ' ' : ch < 128 ? char(ch) : '?';
    }
    t += '\n';
  }
  return t;
}

// Runs the program in a 25x80 pseudo-terminal from the folder dir; each time
// the screen shows the next awaited text (drawn last), sends a key. Ten seconds at most.
program_run run_program(const fs::path& pc, const fs::path& dir, std::vector<std::string> args,
                        std::vector<std::string> await) {
  program_run result;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int fd = -1;
  pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
  if (pid == 0) {
    // Only the child gets here. It leaves with 126 if chdir fails and 127 if execv fails, through
    // _exit so that the test process's inherited exit handlers do not run.
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("ZEMPC", pc.c_str(), 1);
    setenv("TERM", "xterm", 1);
    args.insert(args.begin(), GRVORCM2_PATH);
    std::vector<char*> argv;
    // These pointers refer into the strings of args, so the program path must be inserted before
    // this loop; a later insertion could leave them dangling.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(GRVORCM2_PATH, argv.data());
    _exit(127);
  }
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  size_t next = 0;
  char buf[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // The 100 ms limit lets the loop check the deadline even when the child prints nothing.
    if (poll(&p, 1, 100) > 0) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      vterm_input_write(vt, buf, size_t(n));
    }
    if (next < await.size()) {
      std::string text = screen_text(screen);
      if (text.find(await[next]) != std::string::npos) {
        result.screens.push_back(text);
        ++next;
        if (write(fd, " ", 1) != 1) break;
      }
    }
  }
  int status = 0;
  // A result of 0 means the child is still running; it is then killed and reaped with a blocking
  // wait.
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    result.exit = WEXITSTATUS(status);
  }
  // The child may end by itself between the check and the kill, and its exit code is then picked
  // up here.
  if (result.exit == -1 && WIFEXITED(status)) result.exit = WEXITSTATUS(status);
  close(fd);
  vterm_free(vt);
  return result;
}

struct program : ::testing::Test {
  fs::path pc, work;
  void SetUp() override {
    char tmpl[] = "/tmp/p2progXXXXXX";
    // mkdtemp replaces the X characters in place, so tmpl holds the real folder name afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    pc = tmpl;
    work = pc / "C" / "WORK";
    fs::create_directories(work);
    fs::create_directories(pc / "C" / "ZEM");
    std::vector<uint8_t> status(274, 0);
    status[129] = 3;  // colour video mode
    write(pc / "C" / "ZEM" / "STATUS.GRV", status);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(pc, ec);
  }
  static void write(const fs::path& p, const std::vector<uint8_t>& b) {
    // The temporary stream closes at the end of the statement, so the data is flushed before a
    // test starts the child.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  static std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
};

TEST_F(program, compiles_shows_the_summary_and_waits_for_a_key) {
  icd_builder b(1);
  b.add({.name = "N", .kind = 'V', .type = 'I'});
  write(work / "PROG.ICD", b.bytes());
  program_run r = run_program(pc, work, {"-l", "PROG"}, {"Press any key to continue..."});
  ASSERT_EQ(r.screens.size(), 1u);
  EXPECT_NE(r.screens[0].find("Program Name:"), std::string::npos) << r.screens[0];
  EXPECT_NE(r.screens[0].find("Compile Completed Without Errors"), std::string::npos) << r.screens[0];
  EXPECT_NE(r.screens[0].find("ZEM-740 Code Size:       4 bytes"), std::string::npos) << r.screens[0];
  EXPECT_EQ(r.exit, 0);
  EXPECT_TRUE(fs::exists(work / "PROG.QOB"));
  EXPECT_FALSE(fs::exists(work / "PROG.ICD"));
  EXPECT_NE(read(work / "PROG.LIS").find("Compile Completed Without Errors\r\n"), std::string::npos);
}

TEST_F(program, fatal_error_box_and_exit_code_1) {
  // Three bytes do not even fill the first four-byte header word, so the table cannot be read.
  write(work / "PROG.ICD", {1, 0, 0});
  program_run r = run_program(pc, work, {"PROG"}, {"Press any key to continue..."});
  ASSERT_EQ(r.screens.size(), 1u);
  EXPECT_NE(r.screens[0].find("FATAL ERROR:"), std::string::npos) << r.screens[0];
  EXPECT_NE(r.screens[0].find("Reading table Error"), std::string::npos) << r.screens[0];
  EXPECT_EQ(r.exit, 1);
  EXPECT_FALSE(fs::exists(work / "PROG.QOB"));
  EXPECT_TRUE(fs::exists(work / "PROG.ICD"));
}

}  // namespace
