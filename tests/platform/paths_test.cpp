/*
 * Exercises the mapping from DOS names to host paths: spelling without regard to case, the names
 * DOS accepts, wildcard matching, drives and current directories. Each test starts from the
 * scratch PC that temp_pc builds, where C: is the folder root/C. Files are planted and inspected
 * with host calls, while the behaviour under test goes through the dos functions, so one side
 * checks the other.
 */
#include <climits>
#include <cstdlib>

#include "internal.h"
#include "temp_pc.h"

namespace {

using paths = temp_pc;

TEST_F(paths, every_case_variant_reaches_the_existing_spelling) {
  put("C/ZEM/System/grvhelp.hlp", "help");
  std::string want = root + "/C/ZEM/System/grvhelp.hlp";
  // The spellings cover a missing drive letter, both kinds of slash, dot steps and a relative
  // path, which works because SetUp leaves the current directory at C:\. USER does not exist here,
  // so stepping into it and back out must not need the folder.
  for (const char* p : {"\\zem\\system\\grvhelp.hlp", "C:\\ZEM\\SYSTEM\\GRVHELP.HLP", "c:/Zem/sYSTEM/GrvHelp.Hlp",
                        "\\ZEM\\.\\USER\\..\\SYSTEM\\GRVHELP.HLP", "ZEM\\SYSTEM\\GRVHELP.HLP"})
    EXPECT_EQ(dos::host_path(p), want) << p;
  std::string text;
  ASSERT_EQ(dos::read_text_file("\\ZEM\\SYSTEM\\GRVHELP.HLP", text), 0);
  EXPECT_EQ(text, "help");
}

TEST_F(paths, new_names_are_upper_case_and_variants_are_not_made_twice) {
  put("C/ZEM/user/keep.txt", "x");
  FILE* f = dos::fopen("\\zem\\user\\new.vor", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dos::fclose(f), 0);
  // The existing folder keeps its lower-case spelling while the new last part is stored in upper
  // case: new.vor becomes NEW.VOR inside user.
  EXPECT_TRUE(there("C/ZEM/user/NEW.VOR"));
  EXPECT_EQ(dos::mkdir("\\ZEM\\USER\\proj1"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(root + "/C/ZEM/user/PROJ1"));
  // PROJ1 is already there, and on a host that tells cases apart a careless mkdir would put Proj1
  // beside it. A file of the same name blocks mkdir too.
  EXPECT_EQ(dos::mkdir("\\zem\\USER\\Proj1"), -1);
  EXPECT_EQ(dos::mkdir("\\ZEM\\USER\\KEEP.TXT"), -1);
  EXPECT_EQ(dos::mkdir("\\ZEM\\NOPE\\SUB"), -1);  // no parent
  // Writing to a case variant reuses the existing file.
  f = dos::fopen("\\ZEM\\USER\\KEEP.TXT", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  EXPECT_EQ(dos::fclose(f), 0);
  EXPECT_EQ(get("C/ZEM/user/keep.txt"), "new");
  int entries = 0;
  // Only regular files are counted, which leaves out the PROJ1 folder. A count of 3 would mean
  // that the KEEP.TXT write had made a second spelling.
  for (auto& e : std::filesystem::directory_iterator(root + "/C/ZEM/user")) entries += e.is_regular_file();
  EXPECT_EQ(entries, 2);  // keep.txt and NEW.VOR
}

TEST_F(paths, names_dos_forbids_are_refused) {
  // An empty extension after the dot is accepted (NAME.) but an empty name before it is not
  // (.VOR).
  struct {
    const char* name;
    bool ok;
  } cases[] = {
      {"A", true},           {"PROG.VOR", true},     {"12345678.123", true}, {"NAME.", true},
      {"A-B_C$~!.{}", true}, {"123456789", false},   {"PROG.VORX", false},   {".VOR", false},
      {"", false},           {"A B", false},         {"A*B", false},         {"A?", false},
      {"A.B.C", false},      {"A<B", false},         {"A|B", false},         {"A\"B", false},
      {"A+B", false},        {"A;B", false},         {"A,B", false},         {"A=B", false},
  };
  for (auto& c : cases) EXPECT_EQ(dos::valid_83(c.name), c.ok) << c.name;
  EXPECT_EQ(dos::host_path("\\ZEM\\TOOLONGNAME.TXT"), "");
  // A bad part in the middle of a path spoils the whole path, not just a bad last part.
  EXPECT_EQ(dos::host_path("\\ZEM\\A<B\\X"), "");
  EXPECT_EQ(dos::fopen("\\LONGFILENAME.TXT", "w"), nullptr);
  EXPECT_EQ(dos::mkdir("\\LONGDIRNAME"), -1);
  EXPECT_TRUE(std::filesystem::is_empty(root + "/C"));
}

TEST_F(paths, wildcards_follow_the_dos_rules) {
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "PROG.VOR", true},   {"*.*", "README", true},     {"*.*", "a.b", true},
      {"*.VOR", "prog.vor", true}, {"*.VOR", "PROG.VO", false}, {"*.VOR", "PROG", false},
      {"PROG.*", "PROG.X", true},  {"PROG.*", "PROG", true},    {"PROG.*", "PROG2.X", false},
      {"*", "README", true},       {"*", "PROG.VOR", false},    {"P?OG.V?R", "PROG.VOR", true},
      {"PROG??.*", "PROG.C", true}, {"?", "AB", false},         {"*A.TXT", "ZZZ.TXT", true},
      {"PROG", "prog", true},      {"PROG", "PROG.VOR", false}, {"*.*", "TOOLONGNAME", false},
      {"*.V*", "X.VOR", true},     {"*.", "README", true},      {"*.", "X.Y", false},
  };
  for (auto& c : cases) EXPECT_EQ(dos::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(paths, drives_map_to_pc_folders_and_the_host_root) {
  EXPECT_EQ(dos::host_path("A:\\X.DAT"), "");  // no diskette folder
  std::filesystem::create_directories(root + "/A");
  EXPECT_EQ(dos::host_path("a:\\x.dat"), root + "/A/X.DAT");
  // H: is the host's own root, and the lookup without case finds the lower-case /bin/sh there.
  EXPECT_EQ(dos::host_path("H:\\BIN\\SH"), "/bin/sh");
  EXPECT_EQ(dos::host_path("D:\\X"), "");
  std::filesystem::create_directories(root + "/elsewhere");
  pc::set_config("DRIVE_D", (root + "/elsewhere").c_str());
  EXPECT_EQ(dos::host_path("D:\\X"), root + "/elsewhere/X");
  EXPECT_EQ(dos::host_path("NUL"), "/dev/null");
  // The device name wins in any folder and with an extension; \ZEM does not even exist here.
  EXPECT_EQ(dos::host_path("\\ZEM\\NUL.TXT"), "/dev/null");
}

TEST_F(paths, current_directory_is_dos_text_and_the_process_follows_it) {
  put("C/ZEM/USER/P1/CONFIG.USR", "cfg");
  // Drives count from 1 for A:, so 3 is C: and the 5 refused further down is E:.
  EXPECT_EQ(dos::getdrive(), 3);
  ASSERT_EQ(dos::chdir("\\zem\\user\\p1"), 0);
  EXPECT_EQ(dos::getcwd(), "C:\\ZEM\\USER\\P1");
  char buf[PATH_MAX];
  ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
  // The host reports its directory with links resolved, so the expected path needs canonical to
  // compare equal where the temporary folder is reached through a link.
  EXPECT_EQ(std::filesystem::path(buf), std::filesystem::canonical(root + "/C/ZEM/USER/P1"));
  EXPECT_TRUE(dos::exists("CONFIG.USR"));
  ASSERT_EQ(dos::chdir(".."), 0);
  EXPECT_EQ(dos::getcwd(), "C:\\ZEM\\USER");
  EXPECT_EQ(dos::chdir("NOSUCH"), -1);
  EXPECT_EQ(dos::chdir("P1\\CONFIG.USR"), -1);
  // Neither refusal above, a missing folder and a regular file, may move the current directory.
  EXPECT_EQ(dos::getcwd(), "C:\\ZEM\\USER");
  // A drive's own directory is kept while another drive is current.
  std::filesystem::create_directories(root + "/A/BAK");
  ASSERT_EQ(dos::chdir("A:\\BAK"), 0);
  EXPECT_EQ(dos::getdrive(), 1);
  EXPECT_EQ(dos::getcwd(), "A:\\BAK");
  ASSERT_EQ(dos::setdrive(3), 0);
  EXPECT_EQ(dos::getcwd(), "C:\\ZEM\\USER");
  EXPECT_EQ(dos::setdrive(5), -1);
  ASSERT_EQ(dos::chdir("\\"), 0);
  EXPECT_EQ(dos::getcwd(), "C:\\");
}

}  // namespace
