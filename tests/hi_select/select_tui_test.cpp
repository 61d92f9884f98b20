// The file selector as a user meets it: SELDEMO in a pseudo-terminal.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "project_files.h"
#include "test_pc.h"

namespace fs = std::filesystem;

namespace {

// Drives SELDEMO in a pseudo-terminal: keys go in, and the tests compare screen rows, the two
// result lines and the files left on disk. SetUp builds a temporary tree whose C folder acts as
// drive C:, and each test adds its own files before starting a session with opts(). Tests wait for
// expected text before sending keys that depend on it, since the program draws in its own time. At
// the end outcome() waits for the result line; dirs() reads the row below without waiting, so it
// has to come second. TearDown removes the tree.
class select_tui : public ::testing::Test {
 protected:
  std::string pc;

  void SetUp() override {
    pc = zt::make_temp_pc("zemsel");
    // With an empty pc, c() would yield paths under /C at the root of the real file system, so
    // SetUp stops before creating folders.
    ASSERT_FALSE(pc.empty());
    fs::create_directories(c("ZEM/SYSTEM"));
    fs::create_directories(c("ZEM/USER"));
    // No project open.
    std::vector<uint8_t> status = zt::status_bytes({.project = "none", .type = 0, .application_name = "none",
                                                    .project_status = 0, .application_status = 0, .control = "VELLO"});
    write("ZEM/STATUS.GRV", std::string(status.begin(), status.end()));
  }
  void TearDown() override { zt::remove_tree(pc); }
  std::string c(const std::string& rel) const { return pc + "/C/" + rel; }
  void write(const std::string& rel, const std::string& bytes) const { zt::write_file(c(rel), bytes); }
  std::string read(const std::string& rel) const { return zt::read_file(c(rel)); }
  // A set makes comparisons independent of the order in which the file system returns entries.
  std::set<std::string> listing(const std::string& rel) const {
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(c(rel))) names.insert(e.path().filename());
    return names;
  }
  // The starting folder is given relative to C, so "ZEM/USER/P1" is seen by the program as
  // C:\ZEM\USER\P1.
  tui::options opts(const std::string& cwd = "ZEM/USER") const {
    tui::options o;
    o.zempc = pc;
    o.cwd = c(cwd);
    return o;
  }
  // Waits for SELDEMO's outcome line.
  static std::string outcome(tui::session& s) {
    // rfind with position 0 is a prefix test. If the line never appears, the caller gets "(none)",
    // which matches no expected result and fails the comparison.
    if (!s.wait_until([&] { return s.row437(23).rfind("result=", 0) == 0; })) return "(none)";
    std::string r = s.row437(23).substr(0, 79);
    // Cuts the padding blanks. On a blank row find_last_not_of gives npos, and npos + 1 wraps to
    // 0, so the result is an empty string.
    return r.substr(0, r.find_last_not_of(' ') + 1);
  }
  static std::string dirs(tui::session& s) {
    std::string r = s.row437(24).substr(0, 79);  // SELDEMO leaves the last cell alone
    return r.substr(0, r.find_last_not_of(' ') + 1);
  }
};

// Byte order as the C locale's sort gives it.
std::vector<std::string> c_sort(const std::vector<std::string>& names) {
  // The names pass through a temporary file to the system's sort program, so the expected order is
  // worked out independently of the selector.
  char path[] = "/tmp/zemsort.XXXXXX";
  int fd = mkstemp(path);
  std::string all;
  for (const std::string& n : names) all += n + "\n";
  if (::write(fd, all.data(), all.size()) != ssize_t(all.size())) ADD_FAILURE();
  ::close(fd);
  std::vector<std::string> out;
  FILE* p = popen((std::string("LC_ALL=C sort ") + path).c_str(), "r");
  char line[64];
  while (p && std::fgets(line, sizeof line, p)) {
    std::string l = line;
    // fgets keeps the line end, which would make every comparison with a screen name fail.
    if (!l.empty() && l.back() == '\n') l.pop_back();
    out.push_back(l);
  }
  if (p) pclose(p);
  ::unlink(path);
  return out;
}

TEST_F(select_tui, sixty_seven_files_sort_and_page) {
  const std::string chars = "!#$%&-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
  std::vector<std::string> roots;
  // The two leading characters repeat after 44 steps, the length of chars, so i and i + 44 share
  // them. Their last digits differ by 4 modulo 10, which keeps all 67 roots distinct: i = 0 gives
  // "!-0" and i = 44 gives "!-4".
  for (int i = 0; i < 67; ++i) {
    std::string r;
    r += chars[size_t(i * 7) % chars.size()];
    r += chars[size_t(i * 13 + 5) % chars.size()];
    r += std::to_string(i % 10);
    roots.push_back(r);
    write("ZEM/USER/" + r + ".VOR", "x");
  }
  // Does not match *.VOR. If it were listed, there would be 68 names and the second cell of the
  // last page, checked as blank below, would be filled.
  write("ZEM/USER/OTHER.TXT", "x");
  std::vector<std::string> order = c_sort(roots);
  ASSERT_EQ(order.size(), 67u);
  ASSERT_EQ(std::set<std::string>(order.begin(), order.end()).size(), 67u);

  tui::session s(SELDEMO_PATH, {"SELDEMO", "file", "*.VOR", "0", "0", "0"}, opts());
  ASSERT_TRUE(s.wait_for("Use ARROW keys or type in name."));
  ASSERT_TRUE(s.wait_for_at(12, 2, order[0]));
  // A page holds 66 names, 11 rows of 6, in columns 13 cells apart. For k = 65 the row is 11 + 10
  // + 1 = 22 and the column 5 * 13 + 2 = 67.
  for (int k = 0; k < 66; ++k)
    EXPECT_EQ(s.row437(11 + k / 6 + 1).substr(size_t(k % 6 * 13 + 2), 3), order[size_t(k)]) << k;
  EXPECT_EQ(s.cell(12, 2).attr, 0x3E);  // the current name in the name-cursor colour
  s.send(tui::key::PGDN);
  // Name 66 is alone on the second page, so the rest of its row and the row below must have been
  // cleared of first-page names.
  ASSERT_TRUE(s.wait_for_at(12, 2, order[66]));
  EXPECT_EQ(s.row437(12).substr(15, 60), std::string(60, ' '));
  EXPECT_EQ(s.row437(13).substr(1, 78), std::string(78, ' '));
  s.send(tui::key::PGDN);  // the last page: nothing happens
  // Index 66 has no name below it, so Down leaves the cursor there and PgUp then goes back to
  // index 0.
  s.send(tui::key::DOWN);
  s.send(tui::key::PGUP);
  ASSERT_TRUE(s.wait_for_at(12, 2, order[0]));
  // Right moves from 0 to 1 and Down adds a row of 6, which gives index 7.
  s.send(tui::key::RIGHT);
  s.send(tui::key::DOWN);
  s.send(tui::key::ENTER);
  EXPECT_EQ(outcome(s), "result=0 name=" + order[7] + ".VOR");
  EXPECT_EQ(dirs(s), "before=C:\\ZEM\\USER after=C:\\ZEM\\USER");
}

TEST_F(select_tui, typing_a_name_selects_it) {
  for (const char* n : {"ALPHA", "BETA", "GAMMA"}) write(std::string("ZEM/USER/") + n + ".VOR", "x");
  tui::session s(SELDEMO_PATH, {"SELDEMO", "file", "*.VOR", "0", "0", "0"}, opts());
  ASSERT_TRUE(s.wait_for_at(12, 2, "ALPHA"));
  // The first letter both opens the input box and becomes its first character.
  s.send("g");
  ASSERT_TRUE(s.wait_for_at(5, 25, "[g       ]"));
  s.send("amma");
  ASSERT_TRUE(s.wait_for_at(5, 25, "[gamma   ]"));
  s.send(tui::key::ENTER);
  // The name comes back in the case it was typed, although the file is GAMMA.VOR, with the
  // extension taken from the pattern.
  EXPECT_EQ(outcome(s), "result=0 name=gamma.VOR");
}

TEST_F(select_tui, mode_three_leaves_no_file_behind) {
  write("ZEM/USER/OLD.VOR", "x");
  std::set<std::string> before = listing("ZEM/USER");
  tui::session s(SELDEMO_PATH, {"SELDEMO", "file", "*.VOR", "0", "0", "3"}, opts());
  ASSERT_TRUE(s.wait_for_at(12, 2, "OLD"));
  s.send("NEWONE");
  ASSERT_TRUE(s.wait_for("[NEWONE  ]"));
  s.send(tui::key::ENTER);
  // Result 2 marks a name that does not exist yet, as opposed to 0 for an existing file.
  EXPECT_EQ(outcome(s), "result=2 name=NEWONE.VOR");
  EXPECT_EQ(listing("ZEM/USER"), before);
}

TEST_F(select_tui, mode_two_leaves_an_unreadable_file_as_it_was) {
  // Run as an unprivileged user, for whom a write-only file cannot be read.
  const uid_t nobody = 65534;
  write("ZEM/USER/OLD.VOR", "precious contents\r\n");
  // The unprivileged user needs search permission on every folder down to ZEM/USER, and write
  // permission in the last one so that probing a new name can succeed.
  for (const std::string& d : {pc, pc + "/C", c("ZEM"), c("ZEM/SYSTEM")}) ::chmod(d.c_str(), 0755);
  ::chmod(c("ZEM/USER").c_str(), 0777);
  ::chmod(c("ZEM/STATUS.GRV").c_str(), 0644);
  // Giving a file to another user needs root, so the test stops here when run without it.
  ASSERT_EQ(::chown(c("ZEM/USER/OLD.VOR").c_str(), nobody, nobody), 0);
  ::chmod(c("ZEM/USER/OLD.VOR").c_str(), 0200);
  std::string self = fs::canonical(SELDEMO_PATH).string();
  for (fs::path p = fs::path(self).parent_path(); p != p.root_path(); p = p.parent_path())
    if (::access(p.c_str(), X_OK) != 0) GTEST_SKIP() << "build folder not reachable by an unprivileged user";
  tui::session s("/usr/bin/setpriv",
                 {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", self, "file", "*.VOR", "0", "0", "2"},
                 opts());
  ASSERT_TRUE(s.wait_for("Type in name."));
  ASSERT_TRUE(s.wait_for("[        ]"));
  s.send("OLD");
  ASSERT_TRUE(s.wait_for("[OLD     ]"));
  s.send(tui::key::ENTER);
  ASSERT_TRUE(s.wait_for("Illegal filename or file already exists."));
  // Any key closes the message; the box must then come back empty, or FRESH would be appended to
  // OLD.
  s.send("x");
  ASSERT_TRUE(s.wait_for("[        ]"));
  s.send("FRESH");
  ASSERT_TRUE(s.wait_for("[FRESH   ]"));
  s.send(tui::key::ENTER);
  EXPECT_EQ(outcome(s), "result=2 name=FRESH.VOR");
  ::chmod(c("ZEM/USER/OLD.VOR").c_str(), 0644);
  // Reading it back shows that the refused attempt neither emptied nor rewrote the file.
  EXPECT_EQ(read("ZEM/USER/OLD.VOR"), "precious contents\r\n");
  EXPECT_FALSE(fs::exists(c("ZEM/USER/FRESH.VOR")));
}

TEST_F(select_tui, the_current_directory_is_the_one_before) {
  fs::create_directories(c("ZEM/USER/P1"));
  write("ZEM/SYSTEM/ONE.HLP", "x");
  // Both ways out, picking a name and cancelling, must restore the folder, because the list is
  // taken from a different one.
  for (const char* keys : {tui::key::ENTER, tui::key::ESC}) {
    tui::session s(SELDEMO_PATH, {"SELDEMO", "file", "\\ZEM\\SYSTEM\\*.HLP", "1", "0", "0"}, opts("ZEM/USER/P1"));
    ASSERT_TRUE(s.wait_for_at(12, 2, "ONE.HLP"));
    s.send(keys);
    std::string o = outcome(s);
    EXPECT_TRUE(o == "result=0 name=ONE.HLP" || o == "result=-1 name=-") << o;
    EXPECT_EQ(dirs(s), "before=C:\\ZEM\\USER\\P1 after=C:\\ZEM\\USER\\P1");
  }
}

TEST_F(select_tui, each_refusal_shows_its_own_message) {
  fs::create_directories(c("ZEM/USER/SUB.VOR"));
  fs::create_directories(c("ZEM/USER/P1"));
  write("ZEM/USER/OLD.VOR", "x");
  // args are the four values after "SELDEMO file": pattern, extension flag, attribute and mode.
  struct {
    std::vector<std::string> args;
    std::string typed, message;
  } cases[] = {
      {{"*.VOR", "1", "0", "2"}, "SUB.VOR", " Illegal filename. "},  // a folder of that name
      {{"*.VOR", "1", "0", "2"}, "OLD.VOR", " Illegal filename or file already exists. "},
      {{"*.VOR", "1", "0", "0"}, "NO.VOR", " Illegal filename or file does not exist. "},
      {{"\\ZEM\\USER\\*.*", "1", "16", "3"}, "NEW.DIR", " Illegal filename. "},  // no dot in a folder name
      {{"\\ZEM\\USER\\*.*", "1", "16", "2"}, "P1", " Illegal project name, project already exists, "},
      {{"\\ZEM\\USER\\*.*", "0", "16", "0"}, "P2", " Illegal project name or project does not exist. "},
  };
  for (const auto& k : cases) {
    std::vector<std::string> argv = {"SELDEMO", "file"};
    argv.insert(argv.end(), k.args.begin(), k.args.end());
    tui::session s(SELDEMO_PATH, argv, opts());
    ASSERT_TRUE(s.wait_for("ESC to cancel.")) << k.typed;
    s.send(k.typed);
    // Waits until the whole name is drawn, so Enter is not sent while letters are still arriving.
    ASSERT_TRUE(s.wait_for(k.typed + " ")) << k.typed;
    s.send(tui::key::ENTER);
    EXPECT_TRUE(s.wait_for(k.message)) << k.typed;
    s.send("x");
    s.send(tui::key::ESC);
    // The name stays "-", the value SELDEMO starts with, so a cancelled selection has written
    // nothing into it.
    EXPECT_EQ(outcome(s), "result=-1 name=-") << k.typed;
  }
  EXPECT_FALSE(fs::exists(c("ZEM/USER/NEW.DIR")));
  // Checked after all the cases, so a file or folder created by one of them would show here.
  EXPECT_EQ(listing("ZEM/USER"), (std::set<std::string>{"OLD.VOR", "P1", "SUB.VOR"}));
}

// Builds a 264-byte CONFIG.USR with the control type in its first byte.
std::string config_of_type(int type) {
  std::string b(264, '\0');
  b[0] = char(type);
  return b;
}

TEST_F(select_tui, projects_of_the_asked_control_type_only) {
  write("ZEM/USER/AAA/CONFIG.USR", config_of_type(1));
  write("ZEM/USER/BBB/CONFIG.USR", config_of_type(3));
  // One byte short, yet its first byte is the wanted type 3, so it can be turned down for its
  // length alone.
  write("ZEM/USER/BAD/CONFIG.USR", std::string(263, '\3'));
  write("ZEM/USER/CCC/CONFIG.USR", config_of_type(3));
  tui::session s(SELDEMO_PATH, {"SELDEMO", "project", "3"}, opts());
  ASSERT_TRUE(s.wait_for("An internal file can not be opened"));
  // Closes the box raised for BAD; the list appears afterwards.
  s.send("x");
  ASSERT_TRUE(s.wait_for_at(12, 2, "BBB"));
  EXPECT_EQ(s.row437(12).substr(15, 3), "CCC");
  EXPECT_EQ(s.text().find("AAA"), std::string::npos);
  EXPECT_EQ(s.text().find("BAD"), std::string::npos);
  s.send(tui::key::RIGHT);
  s.send(tui::key::ENTER);
  EXPECT_EQ(outcome(s), "result=0 name=CCC");
}

}  // namespace
