/*
 * Runs the PRINT, BACKUP and RESTORE programs as child processes on an emulated PC and judges them
 * by exit code and by the files they leave. The fixture installs the three programs in C:\DOS and
 * puts small shell scripts in front of the host's PATH, which log their calls to SPOOL.LOG instead
 * of printing. Folders A and B under the root act as diskette drives once a test creates them, so
 * creating one is itself a step of the test.
 */
#include "temp_pc.h"
#include "zem/proc.h"

namespace {

class dos_programs : public temp_pc {
 protected:
  std::string saved_path;
  void SetUp() override {
    temp_pc::SetUp();
    std::filesystem::create_directories(root + "/C/DOS");
    std::filesystem::copy_file(PRINT_EXE, root + "/C/DOS/PRINT.EXE");
    std::filesystem::copy_file(BACKUP_EXE, root + "/C/DOS/BACKUP.EXE");
    std::filesystem::copy_file(RESTORE_EXE, root + "/C/DOS/RESTORE.EXE");
    // The host's spooler and a host program named print, on the host PATH.
    host_tool("lp", "echo \"lp $*\" >> \"$ZEMPC/SPOOL.LOG\"; echo \"request id is desk-$$ (1 file(s))\"");
    host_tool("cancel", "echo \"cancel $*\" >> \"$ZEMPC/SPOOL.LOG\"");
    host_tool("print", "echo \"host print\" >> \"$ZEMPC/SPOOL.LOG\"");
    // The variable belongs to the whole test process, so its old value is kept for TearDown to put
    // back; otherwise later tests would still find the scripts' folder first.
    saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (root + "/hostbin:" + saved_path).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    temp_pc::TearDown();
  }
  void host_tool(const std::string& name, const std::string& body) {
    put("hostbin/" + name, "#!/bin/sh\n" + body + "\n");
    // The script is started by name through PATH, which requires the execute permission.
    std::filesystem::permissions(root + "/hostbin/" + name, std::filesystem::perms::owner_all);
  }
  void project() {
    // 264 equal bytes are easy to recognise again in the diskette's identification file. The
    // nested SUB folder and the data with a NUL byte test recursion and binary copying.
    put("C/ZEM/USER/PROJ1/CONFIG.USR", std::string(264, '\1'));
    put("C/ZEM/USER/PROJ1/VOR/PROG.VOR", "program\r\n");
    put("C/ZEM/USER/PROJ1/VOR/SUB/DEEP.DAT", std::string("\0\1\2", 3));
    put("C/ZEM/USER/OTHER/X.VOR", "not this one");
  }
};

TEST_F(dos_programs, print_is_the_stand_in_and_cancels_only_its_own_jobs) {
  put("C/ZEM/USER/P1/PROG.VOR", "text");
  std::string print = dos::getpfe("print");
  EXPECT_EQ(print, "C:\\DOS\\PRINT.EXE");
  ASSERT_EQ(dos::chdir("\\ZEM\\USER\\P1"), 0);
  EXPECT_EQ(dos::spawn_quiet(print, {"PRINT", "prog.vor"}), 0);
  std::string log = get("SPOOL.LOG");
  // The DOS name prog.vor must reach lp as the full host path in its real spelling. The -- keeps
  // lp from reading a name as an option.
  EXPECT_EQ(log.rfind("lp -- " + root + "/C/ZEM/USER/P1/PROG.VOR\n", 0), 0u) << log;
  std::string id = get("PRINT.JOB");
  ASSERT_EQ(id.rfind("desk-", 0), 0u);
  EXPECT_EQ(dos::spawn_quiet(print, {"PRINT", "NOSUCH.VOR"}), 1);
  EXPECT_EQ(dos::spawn_quiet(print, {"PRINT", "/T"}), 0);
  // The failed print of NOSUCH.VOR added nothing to the log. The cancel line carries just the id
  // remembered in PRINT.JOB, and that file is empty afterwards.
  EXPECT_EQ(get("SPOOL.LOG"), log + "cancel " + id);
  EXPECT_EQ(get("PRINT.JOB"), "");
  EXPECT_EQ(get("SPOOL.LOG").find("host print"), std::string::npos);
}

TEST_F(dos_programs, backup_and_restore_carry_a_project_through_a_diskette) {
  project();
  std::filesystem::create_directories(root + "/A");
  uint16_t date = 0, time = 0;
  // Date and time are noted before the backup because the original is deleted; RESTORE must bring
  // them back along with the contents.
  ASSERT_EQ(dos::get_ftime("\\ZEM\\USER\\PROJ1\\VOR\\PROG.VOR", date, time), 0);
  // The shell passes the whole command tail as one text.
  EXPECT_EQ(dos::spawn_quiet("C:\\DOS\\BACKUP", {"BACKUP", "c:\\ZEM\\USER\\PROJ1 a: /S"}), 0);
  EXPECT_TRUE(there("A/BACKUP.001"));
  EXPECT_FALSE(there("A/CONFIG.USR"));  // DOS 3.30 and later write no identification file
  std::filesystem::remove_all(root + "/C/ZEM/USER/PROJ1");
  EXPECT_EQ(dos::spawn_quiet("C:\\DOS\\RESTORE", {"RESTORE", "a:", "\\*.*", "/S"}), 0);
  EXPECT_EQ(get("C/ZEM/USER/PROJ1/CONFIG.USR"), std::string(264, '\1'));
  EXPECT_EQ(get("C/ZEM/USER/PROJ1/VOR/PROG.VOR"), "program\r\n");
  EXPECT_EQ(get("C/ZEM/USER/PROJ1/VOR/SUB/DEEP.DAT"), std::string("\0\1\2", 3));
  uint16_t d2 = 0, t2 = 0;
  ASSERT_EQ(dos::get_ftime("\\ZEM\\USER\\PROJ1\\VOR\\PROG.VOR", d2, t2), 0);
  EXPECT_EQ(d2, date);
  EXPECT_EQ(t2, time);
  EXPECT_EQ(get("C/ZEM/USER/OTHER/X.VOR"), "not this one");
  // Without /S only the named folder's own files.
  EXPECT_EQ(dos::spawn_quiet("C:\\DOS\\BACKUP", {"BACKUP", "c:\\ZEM\\USER\\PROJ1", "a:"}), 0);
  std::filesystem::remove_all(root + "/C/ZEM/USER/PROJ1");
  // RESTORE is again given /S, so the missing VOR folder shows that the set on the diskette holds
  // the top folder's files and nothing of the earlier, deeper backup.
  EXPECT_EQ(dos::spawn_quiet("C:\\DOS\\RESTORE", {"RESTORE", "a: \\*.* /S"}), 0);
  EXPECT_TRUE(there("C/ZEM/USER/PROJ1/CONFIG.USR"));
  EXPECT_FALSE(there("C/ZEM/USER/PROJ1/VOR"));
}

TEST_F(dos_programs, backup_and_restore_exit_codes) {
  project();
  struct {
    const char* program;
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {"BACKUP", {"BACKUP", "c:\\ZEM\\USER\\PROJ1 a: /S"}, 4},   // no diskette drive
      {"RESTORE", {"RESTORE", "a: \\*.* /S"}, 4},
      {"BACKUP", {"BACKUP", "c:\\ZEM\\USER\\PROJ1"}, 4},
      {"BACKUP", {"BACKUP", "c:\\ZEM\\USER\\PROJ1 a: /X"}, 4},
  };
  // These run before folder A exists, so the first two cases meet a PC without a diskette drive.
  for (auto& c : cases) EXPECT_EQ(dos::spawn_quiet(std::string("C:\\DOS\\") + c.program, c.args), c.code) << c.args[1];
  std::filesystem::create_directories(root + "/A");
  std::filesystem::create_directories(root + "/C/ZEM/USER/EMPTY");
  EXPECT_EQ(dos::spawn_quiet("C:\\DOS\\BACKUP", {"BACKUP", "c:\\ZEM\\USER\\EMPTY a: /S"}), 1);
  EXPECT_EQ(dos::spawn_quiet("C:\\DOS\\RESTORE", {"RESTORE", "a: \\*.* /S"}), 1);  // nothing on the diskette
  EXPECT_EQ(dos::spawn_quiet("C:\\DOS\\BACKUP", {"BACKUP", "c:\\ZEM\\USER\\PROJ1 a: /S"}), 0);
  EXPECT_EQ(dos::spawn_quiet("C:\\DOS\\RESTORE", {"RESTORE", "a: \\NOSUCH\\*.* /S"}), 1);
  std::string set = get("A/BACKUP.001");
  // Cutting one byte off the end makes the set shorter than its own size fields say. RESTORE must
  // report 4, and the file already on C: must keep its text.
  put("A/BACKUP.001", set.substr(0, set.size() - 1));
  EXPECT_EQ(dos::spawn_quiet("C:\\DOS\\RESTORE", {"RESTORE", "a: \\*.* /S"}), 4);  // damaged set
  EXPECT_EQ(get("C/ZEM/USER/PROJ1/VOR/PROG.VOR"), "program\r\n");
}

TEST_F(dos_programs, restore_keeps_a_crafted_set_inside_the_folder_it_names) {
  std::filesystem::create_directories(root + "/A");
  // The four paths hold a parent step, a single dot, an empty component and a nine-character name.
  // Each begins with the folder that RESTORE is asked for, so a mere prefix comparison would
  // accept them.
  for (std::string path : {"\\ZEM\\USER\\PROJ1\\..\\..\\..\\EVIL.TXT", "\\ZEM\\USER\\PROJ1\\.\\EVIL.TXT",
                           "\\ZEM\\USER\\PROJ1\\\\EVIL.TXT", "\\ZEM\\USER\\PROJ1\\LONG_NAME.TXT"}) {
    // A one-file set, field by field: magic, count, path, attribute, date, time, size, bytes.
    std::string set = std::string("ZEMBAK\x1a\x01", 8) + std::string("\1\0\0\0", 4);
    // The length byte and path are followed by nine zero bytes: attribute 1, date 2, time 2 and
    // size 4.
    set += char(path.size()) + path + std::string(9, '\0');
    // Four bytes from the end is the low byte of the little-endian size, which becomes 1 for the
    // single x.
    set[set.size() - 4] = 1;
    set += "x";
    put("A/BACKUP.001", set);
    EXPECT_EQ(dos::spawn_quiet("C:\\DOS\\RESTORE", {"RESTORE", "a: \\ZEM\\USER\\PROJ1\\*.* /S"}), 4) << path;
    EXPECT_FALSE(there("C/EVIL.TXT"));
    EXPECT_FALSE(there("C/ZEM/USER/PROJ1/EVIL.TXT"));
  }
}

TEST_F(dos_programs, backup_under_an_old_dos_leaves_the_identification_file) {
  project();
  std::filesystem::create_directories(root + "/B");
  config("DOS_VERSION=3.20\n");
  EXPECT_EQ(dos::spawn_quiet("C:\\DOS\\BACKUP", {"BACKUP", "c:\\ZEM\\USER\\PROJ1 b: /S"}), 0);
  std::string ident = get("B/CONFIG.USR");
  // 128 bytes of header and the 264 bytes of the project's own CONFIG.USR, which has the same name
  // and must survive behind the header.
  ASSERT_EQ(ident.size(), 392u);
  EXPECT_EQ(ident.substr(128), std::string(264, '\1'));
}

}  // namespace
