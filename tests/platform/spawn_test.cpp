/*
 * Starts real child programs through the dos functions and checks what reaches them and what comes
 * back: arguments, directories, exit codes, signals, hooks and the program search. The dump
 * programs leave their findings in a file directly under root, which a test reads once spawn has
 * returned. Where a child needs a set behaviour, a shell script under a DOS program name plays its
 * part.
 */
#include <csignal>

#include "temp_pc.h"
#include "zem/proc.h"

namespace {

// Adds C:\BIN with ARGDUMP.EXE to the scratch PC. The base SetUp has to run first because it
// creates root and points ZEMPC at it.
class spawning : public temp_pc {
 protected:
  void SetUp() override {
    temp_pc::SetUp();
    std::filesystem::create_directories(root + "/C/BIN");
    std::filesystem::copy_file(ARGDUMP, root + "/C/BIN/ARGDUMP.EXE");
  }
  // What the child reported: its arguments, then its folder and ZEMPC.
  std::vector<std::string> report() {
    // The arguments stand on the first line, each closed by a NUL, followed by a line for the
    // folder and one for ZEMPC. A test must not pass an argument holding a newline, since that
    // would end the first line early.
    std::string s = get("ARGS.OUT");
    std::vector<std::string> out;
    size_t nl = s.find('\n');
    std::string args = s.substr(0, nl);
    for (size_t i = 0; i < args.size();) {
      // An empty argument is a NUL on its own: z equals i, an empty string is stored and the scan
      // moves on by one.
      size_t z = args.find('\0', i);
      out.push_back(args.substr(i, z - i));
      i = z + 1;
    }
    std::string rest = s.substr(nl + 1);
    out.push_back(rest.substr(0, rest.find('\n')));
    // Taking the text between the first and the last newline keeps the closing newline out of the
    // value.
    out.push_back(rest.substr(rest.find('\n') + 1, rest.rfind('\n') - rest.find('\n') - 1));
    return out;
  }
  void executable(const std::string& rel, const std::string& script) {
    put(rel, script);
    // A file from put alone has no execute permission, which the PLAIN.EXE case relies on; scripts
    // need the owner bits to start.
    std::filesystem::permissions(root + "/" + rel, std::filesystem::perms::owner_all);
  }
};

TEST_F(spawning, arguments_reach_the_child_unchanged_in_the_dos_directory) {
  put("C/ZEM/USER/P1/X", "");
  ASSERT_EQ(dos::chdir("\\ZEM\\USER\\P1"), 0);
  // Each of these would arrive changed if a shell or a wildcard expansion handled it on the way,
  // and the empty string would vanish.
  std::vector<std::string> argv = {"ARGDUMP", "two words", "$(touch HACKED)", "a;b|c&d>e", "*.*",
                                   "'\"`\\", "", "\t"};
  ASSERT_EQ(dos::spawn("\\bin\\argdump", argv), 0);
  std::vector<std::string> r = report();
  ASSERT_EQ(r.size(), argv.size() + 2);
  for (size_t i = 0; i < argv.size(); ++i) EXPECT_EQ(r[i], argv[i]);
  EXPECT_EQ(std::filesystem::path(r[argv.size()]), std::filesystem::canonical(root + "/C/ZEM/USER/P1"));
  EXPECT_EQ(r[argv.size() + 1], root);
  // HACKED would come from running the substitution, and e from the redirection in the third
  // argument after the program name.
  EXPECT_FALSE(there("C/ZEM/USER/P1/HACKED"));
  EXPECT_FALSE(there("C/ZEM/USER/P1/e"));
}

// A child finds every drive where its parent left it, not only the current one.
TEST_F(spawning, the_child_inherits_every_drives_current_directory) {
  std::filesystem::copy_file(DRIVEDUMP, root + "/C/BIN/DRVDUMP.EXE");
  std::filesystem::create_directories(root + "/A/SUB/DEEP");
  std::filesystem::create_directories(root + "/DDRIVE/WORK");
  std::filesystem::create_directories(root + "/C/ZEM/USER/P1");
  // D: is defined in PC.CFG, which lies under the ZEMPC folder that the child is given as well.
  config("DRIVE_D=" + root + "/DDRIVE\n");
  ASSERT_EQ(dos::chdir("a:\\sub\\deep"), 0);
  ASSERT_EQ(dos::chdir("D:\\WORK"), 0);
  // A chdir that names a drive also makes it current, so C: must be selected again before the path
  // without a drive letter below.
  ASSERT_EQ(dos::setdrive(3), 0);
  ASSERT_EQ(dos::chdir("\\ZEM\\USER\\P1"), 0);
  ASSERT_EQ(dos::spawn("\\BIN\\DRVDUMP", {"DRVDUMP"}), 0);
  // The first line is the current drive's number, then come A: to D: in order. The empty line is
  // B:, which has no folder here.
  EXPECT_EQ(get("DIRS.OUT"), "3\nA:\\SUB\\DEEP\n\nC:\\ZEM\\USER\\P1\nD:\\WORK\n");

  // From a diskette drive, the child starts there and still finds C: and D:.
  ASSERT_EQ(dos::chdir("A:\\SUB"), 0);
  ASSERT_EQ(dos::spawn("C:\\BIN\\DRVDUMP", {"DRVDUMP"}), 0);
  EXPECT_EQ(get("DIRS.OUT"), "1\nA:\\SUB\n\nC:\\ZEM\\USER\\P1\nD:\\WORK\n");
}

TEST_F(spawning, exit_codes_and_programs_that_do_not_start) {
  setenv("ARGDUMP_EXIT", "28", 1);
  EXPECT_EQ(dos::spawn("C:\\BIN\\ARGDUMP.EXE", {"ARGDUMP"}), 28);
  // The variable lives in the test process's own environment and would set the exit code of later
  // ARGDUMP runs.
  unsetenv("ARGDUMP_EXIT");
  EXPECT_EQ(dos::spawn("\\BIN\\NOSUCH", {"NOSUCH"}), -1);
  EXPECT_EQ(dos::spawn("\\BIN\\NOSUCH.EXE", {"NOSUCH"}), -1);
  put("C/BIN/PLAIN.EXE", "not a program");
  EXPECT_EQ(dos::spawn("\\BIN\\PLAIN", {"PLAIN"}), -1);
  // This file may be executed but its interpreter is missing, so the failure shows only when the
  // host tries to start it. It still has to come back as -1 and not as a child's exit code.
  executable("C/BIN/BROKEN.EXE", "#!/nonexistent/interpreter\n");
  EXPECT_EQ(dos::spawn("\\BIN\\BROKEN", {"BROKEN"}), -1);
  executable("C/BIN/QUIET.COM", "#!/bin/sh\necho out; echo err >&2; exit 4\n");
  EXPECT_EQ(dos::spawn_quiet("\\BIN\\QUIET", {"QUIET"}), 4);
  EXPECT_EQ(dos::run_command_line("exit 3"), 3);
  // The child shell expands ZEMPC itself, so an exit code of 0 proves that the variable arrived
  // with root as its value.
  EXPECT_EQ(dos::run_command_line("test \"$ZEMPC\" = \"" + root + "\""), 0);
}

// A signal handler writes this, which calls for volatile sig_atomic_t, and a handler lambda
// without captures can only reach a variable of static storage.
volatile sig_atomic_t interrupts;

TEST_F(spawning, ctrl_c_during_a_child_is_the_childs_alone) {
  // The child interrupts its parent as a terminal's Ctrl-C would (the whole group).
  executable("C/BIN/INTR.COM", "#!/bin/sh\nkill -INT $PPID\nkill -QUIT $PPID\nexit 5\n");
  interrupts = 0;
  struct sigaction count {}, old {};
  count.sa_handler = [](int) { interrupts = interrupts + 1; };
  sigemptyset(&count.sa_mask);
  ASSERT_EQ(::sigaction(SIGINT, &count, &old), 0);
  // SIGQUIT has no handler here and would by default end the test process, so getting 5 back shows
  // that it was held off as well as SIGINT.
  EXPECT_EQ(dos::spawn("\\BIN\\INTR", {"INTR"}), 5);
  EXPECT_EQ(dos::run_command_line("kill -INT $PPID; exit 6"), 6);
  EXPECT_EQ(interrupts, 0);
  ::raise(SIGINT);  // the program's own handling is back afterwards
  // raise returns only after the handler has run. Exactly 1 means that the handler is back and
  // that no earlier interrupt was delivered late.
  EXPECT_EQ(interrupts, 1);
  ::sigaction(SIGINT, &old, nullptr);
}

int before_calls, after_calls;

TEST_F(spawning, child_hooks_wrap_every_child) {
  before_calls = after_calls = 0;
  dos::set_child_hooks([] { ++before_calls; }, [] { ++after_calls; });
  dos::spawn("\\BIN\\ARGDUMP", {"ARGDUMP"});
  dos::run_command_line("true");
  // TearDown does not touch the hooks, so they are taken off here before another test starts a
  // child.
  dos::set_child_hooks(nullptr, nullptr);
  EXPECT_EQ(before_calls, 2);
  EXPECT_EQ(after_calls, 2);
}

TEST_F(spawning, program_search_takes_exe_then_com_along_exe_com_and_path) {
  // A host program named like a DOS one is never found: only NAME.EXE or NAME.COM are.
  executable("host/bin/print", "#!/bin/sh\nexit 0\n");
  std::string host_path_before = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (root + "/host/bin:" + host_path_before).c_str(), 1);
  // The host folder is spelled as a DOS path on H:, so /tmp/x becomes H:\tmp\x and can stand in
  // the DOS PATH.
  std::string hostdir = "H:" + root + "/host/bin";
  for (char& c : hostdir)
    if (c == '/') c = '\\';
  pc::set_config("PATH", ("C:\\DOS;" + hostdir).c_str());
  EXPECT_EQ(dos::getpfe("print"), "");
  executable("C/DOS/PRINT.EXE", "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(dos::getpfe("print"), "C:\\DOS\\PRINT.EXE");
  EXPECT_EQ(dos::getenv("PATH"), "C:\\DOS;" + hostdir);
  setenv("PATH", host_path_before.c_str(), 1);

  executable("C/COMS/BACKUP.COM", "");
  executable("C/LATE/BACKUP.EXE", "");
  pc::set_config("PATH", "C:\\COMS;C:\\LATE");
  EXPECT_EQ(dos::getpfe("backup"), "C:\\LATE\\BACKUP.EXE");  // .EXE along every list first
  EXPECT_EQ(dos::getpfe("restore"), "");
  executable("C/EXES/BACKUP.EXE", "");
  pc::set_config("EXE", "C:\\EXES");
  // The given extension is dropped before the search, and the EXE list comes ahead of PATH, where
  // C:\LATE still holds a BACKUP.EXE.
  EXPECT_EQ(dos::getpfe("BACKUP.BAT"), "C:\\EXES\\BACKUP.EXE");
  pc::set_config("EXE", nullptr);
  pc::set_config("COM", "C:\\COMS");
  // With EXE unset and this copy gone, no list leads to a BACKUP.EXE any more and the search falls
  // through to .COM.
  std::filesystem::remove(root + "/C/LATE/BACKUP.EXE");
  EXPECT_EQ(dos::getpfe("backup"), "C:\\COMS\\BACKUP.COM");
  // A name with a folder is looked for there only; the current folder never first.
  EXPECT_EQ(dos::getpfe("\\BIN\\ARGDUMP"), "C:\\BIN\\ARGDUMP.EXE");
  ASSERT_EQ(dos::chdir("\\BIN"), 0);
  // ARGDUMP.EXE lies in the current folder, but C:\BIN is on none of the lists.
  EXPECT_EQ(dos::getpfe("ARGDUMP"), "");
  pc::set_config("COM", nullptr);
}

TEST_F(spawning, the_dos_environment_has_defaults) {
  EXPECT_EQ(dos::getenv("PATH"), "C:\\DOS;H:\\USR\\LOCAL\\BIN;H:\\USR\\BIN;H:\\BIN");
  EXPECT_EQ(dos::getenv("EXE"), "");
  EXPECT_EQ(dos::getenv("COM"), "");
  EXPECT_EQ(dos::getenv("HOME"), "");
  // Names in PC.CFG count without case, so home sets HOME, and the file takes effect although
  // getenv has already been asked in this test.
  config("COM=C:\\X\nhome=C:\\\n");
  EXPECT_EQ(dos::getenv("COM"), "C:\\X");
  EXPECT_EQ(dos::getenv("HOME"), "C:\\");
}

}  // namespace
