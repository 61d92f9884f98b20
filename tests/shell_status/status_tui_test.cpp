// The shell's settings as a user meets them: GRV in a pseudo-terminal, the
// status file read back from the emulated PC.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "project_files.h"
#include "test_pc.h"

namespace fs = std::filesystem;

namespace {

using zt::put_text;

// Gives each test its own PC folder, with the shell, its loader, the help file and one open
// project on drive C. Tests drive the shell through a session, then judge it by screen text and by
// the bytes of STATUS.GRV.
class settings_tui : public ::testing::Test {
 protected:
  std::string pc;
  // The record exactly as SetUp wrote it. No test changes it, so the file on disk can be compared
  // with it later.
  std::vector<uint8_t> status;

  void SetUp() override {
    pc = zt::make_temp_pc("zemset");
    ASSERT_FALSE(pc.empty());
    fs::create_directories(c("ZEM/SYSTEM"));
    fs::copy_file(GRV_PATH, c("ZEM/SYSTEM/GRV.EXE"));
    fs::copy_file(GRVLOAD_PATH, c("ZEM/SYSTEM/GRVLOAD.EXE"));
    fs::copy_file(HELP_PATH, c("ZEM/SYSTEM/GRVHELP.HLP"));
    write("ZEM/SYSTEM/GRVOREDT.EXE", "#!/bin/sh\necho ran > \"$ZEMPC/ran.txt\"\n");
    // The script was written as an ordinary file, so it needs the execute permission before it can
    // be started.
    fs::permissions(c("ZEM/SYSTEM/GRVOREDT.EXE"), fs::perms::owner_all);
    // An open KPX project P1 of a ZEM-740; beeper and confirmation off; spares set.
    fs::create_directories(c("ZEM/USER/P1/VORNE"));
    fs::create_directories(c("ZEM/USER/P1/QPR"));
    std::vector<uint8_t> config = zt::config_bytes({});
    write("ZEM/USER/P1/CONFIG.USR", std::string(config.begin(), config.end()));
    status = zt::status_bytes({.application_name = "KPX"});
    // Eighteen distinct non-zero bytes, so a lost or shifted spare shows. The cast keeps the low
    // byte: i = 14 gives 0xFF, and i = 15 gives 0x110, stored as 0x10.
    for (int i = 0; i < 18; ++i) status[156 + size_t(i)] = uint8_t(0x11 * (i + 1));
    // The length is given because a plain literal would end at the NUL. The bytes behind the NUL
    // have to survive as well.
    put_text(status, 174, std::string("kept\0tail", 9));
    write("ZEM/STATUS.GRV", std::string(status.begin(), status.end()));
  }
  void TearDown() override { zt::remove_tree(pc); }
  std::string c(const std::string& rel) const { return pc + "/C/" + rel; }
  void write(const std::string& rel, const std::string& bytes) const { zt::write_file(c(rel), bytes); }
  std::vector<uint8_t> read_status() const {
    std::ifstream in(c("ZEM/STATUS.GRV"), std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the size checks or word() then
    // expose.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Reads a word low byte first. The result -1 means the record is too short, and no stored word
  // can be mistaken for it, since they run from 0 to 65535.
  static int word(const std::vector<uint8_t>& b, size_t at) { return b.size() < at + 2 ? -1 : b[at] | (b[at + 1] << 8); }
  tui::options opts() const {
    tui::options o;
    o.zempc = pc;
    o.cwd = c("");
    return o;
  }
  // With F5 open: the character before the option text (the check-mark cell).
  static char mark_of(tui::session& s, const std::string& item) {
    // Row 0 is skipped because the status line is there. The mark stands two cells left of the
    // text, with one blank between; '?' means that no row showed the item.
    for (int r = 1; r < 25; ++r) {
      std::string row = s.row437(r);
      size_t at = row.find(item);
      if (at != std::string::npos && at >= 2) return row[at - 2];
    }
    return '?';
  }
  static void open_f5(tui::session& s) {
    // "Beeper ON" serves as the sign of an open menu, since the item is listed whichever setting
    // is marked.
    s.send(tui::key::F(5));
    ASSERT_TRUE(s.wait_for("Beeper ON"));
  }
  static void close_menu(tui::session& s) {
    s.send(tui::key::ESC);
    ASSERT_TRUE(s.wait_until([&] { return s.text().find("Beeper ON") == std::string::npos; }));
  }
};

TEST_F(settings_tui, beeper_and_verify_survive_a_launch_and_a_restart) {
  {
    // The inner block ends this session before the shell is started again on the same files.
    // Starting through the loader is what lets F4 launch a tool and come back.
    tui::session s(ZEM_PATH, {"zem"}, opts());
    ASSERT_TRUE(s.wait_for_at(0, 9, "P1", 10000));
    open_f5(s);
    // 0xFB is the root sign of code page 437, shown here as the check mark.
    EXPECT_EQ(mark_of(s, "Beeper OFF"), '\xfb');
    EXPECT_EQ(mark_of(s, "Beeper ON "), ' ');
    // The hot key both chooses the item and closes the menu, so the next line waits for its text
    // to go.
    s.send("n");
    ASSERT_TRUE(s.wait_until([&] { return s.text().find("Beeper ON") == std::string::npos; }));
    open_f5(s);
    EXPECT_EQ(mark_of(s, "Beeper ON "), '\xfb');
    EXPECT_EQ(mark_of(s, "Beeper OFF"), ' ');
    s.send("v");
    ASSERT_TRUE(s.wait_until([&] { return s.text().find("Verify ON") == std::string::npos; }));
    // Memory only until the next write.
    std::vector<uint8_t> st = read_status();
    // Word 127 holds the beeper setting and word 152 the verify setting. Both are still 0 on disk
    // although the menu already shows the new beeper choice.
    EXPECT_EQ(word(st, 127), 0);
    EXPECT_EQ(word(st, 152), 0);
    // A tool launch through the loader writes the file and starts the shell again.
    s.send(tui::key::F(4));
    ASSERT_TRUE(s.wait_for("KPX Syntax Edit"));
    s.send("m");
    ASSERT_TRUE(s.wait_until([&] { return fs::exists(pc + "/ran.txt"); }, 10000));
    // ran.txt only proves that the tool ran. "none" in the utility field shows that the shell is
    // up again, so the file can be read.
    ASSERT_TRUE(s.wait_for_at(0, 59, "none", 10000));
    st = read_status();
    EXPECT_EQ(word(st, 127), 1);
    EXPECT_EQ(word(st, 152), 1);
    open_f5(s);
    EXPECT_EQ(mark_of(s, "Beeper ON "), '\xfb');
    EXPECT_EQ(mark_of(s, "Verify ON "), '\xfb');
    EXPECT_EQ(mark_of(s, "Verify OFF"), ' ');
    close_menu(s);
    s.send(tui::key::F(1));
    ASSERT_TRUE(s.wait_for("Exit to DOS"));
    s.send("e");
    ASSERT_EQ(s.wait_exit(10000), 0);
  }
  // The shell started anew reads the settings back; the spares went through untouched.
  std::vector<uint8_t> st = read_status();
  ASSERT_EQ(st.size(), 274u);
  // The range covers 118 bytes: 18 of spare words from 156, then five spare texts of 20 bytes from
  // 174. The size check above keeps the iterators in range.
  EXPECT_EQ(std::vector<uint8_t>(st.begin() + 156, st.end()), std::vector<uint8_t>(status.begin() + 156, status.end()));
  tui::session s(GRV_PATH, {"GRV"}, opts());
  ASSERT_TRUE(s.wait_for_at(0, 9, "P1"));
  open_f5(s);
  EXPECT_EQ(mark_of(s, "Beeper ON "), '\xfb');
  EXPECT_EQ(mark_of(s, "Verify ON "), '\xfb');
  s.send("f");  // Beeper OFF again
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Beeper ON") == std::string::npos; }));
  open_f5(s);
  EXPECT_EQ(mark_of(s, "Beeper OFF"), '\xfb');
  close_menu(s);
}

TEST_F(settings_tui, editor_setup_keeps_only_an_existing_file) {
  write("EDITOR/ED.COM", "editor");
  // The input box is 42 characters wide, so an empty path shows as 42 blanks between the brackets.
  const std::string empty_field = "[" + std::string(42, ' ') + "]";
  {
    tui::session s(GRV_PATH, {"GRV"}, opts());
    ASSERT_TRUE(s.wait_for_at(0, 9, "P1"));
    open_f5(s);
    s.send("t");
    ASSERT_TRUE(s.wait_for("Enter the complete path and filename for the editor or word"));
    ASSERT_TRUE(s.wait_for(empty_field));
    // Three kinds of refusal: a name that does not exist, a wildcard although ED.COM would match
    // it, and a folder although it exists.
    for (const char* refused : {"\\EDITOR\\NOSUCH.COM", "\\EDITOR\\*.COM", "\\EDITOR"}) {
      s.send(refused);
      s.send(tui::key::ENTER);
      ASSERT_TRUE(s.wait_for("The filename you entered could not be located.")) << refused;
      s.send("x");
      // Asked again, from the stored (still empty) path.
      ASSERT_TRUE(s.wait_until([&] {
        return s.text().find("could not be located") == std::string::npos && s.text().find(empty_field) != std::string::npos;
      })) << refused;
    }
    // The editor path starts at byte 63, so a zero there means that no refused entry was stored.
    EXPECT_EQ(read_status()[63], 0);
    s.send("\\editor\\ed.com");
    s.send(tui::key::ENTER);
    ASSERT_TRUE(s.wait_until([&] { return s.text().find("Enter the complete path") == std::string::npos; }));
    // Unlike the beeper and verify settings, an accepted path is on disk at once, spelled as typed
    // although the file was created in capitals.
    std::vector<uint8_t> st = read_status();
    ASSERT_EQ(st.size(), 274u);
    EXPECT_STREQ(reinterpret_cast<const char*>(st.data()) + 63, "\\editor\\ed.com");
  }
  // After a restart the box starts with the stored path; Esc changes nothing.
  std::vector<uint8_t> before = read_status();
  tui::session s(GRV_PATH, {"GRV"}, opts());
  ASSERT_TRUE(s.wait_for_at(0, 9, "P1"));
  open_f5(s);
  s.send("t");
  // The path has 14 characters, so 28 blanks fill the rest of the 42.
  ASSERT_TRUE(s.wait_for("[\\editor\\ed.com" + std::string(42 - 14, ' ') + "]"));
  s.send("zz");
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Enter the complete path") == std::string::npos; }));
  std::vector<uint8_t> after = read_status();
  EXPECT_STREQ(reinterpret_cast<const char*>(after.data()) + 63, "\\editor\\ed.com");
}

TEST_F(settings_tui, a_status_file_that_cannot_be_written_stays_as_it_was) {
  // c() puts /C/ in front, so "../" leads to the PC's root folder, beside drive C.
  write("../PC.CFG", "FAIL_WRITE=C:\\ZEM\\STATUS.GRV\n");
  tui::session s(GRV_PATH, {"GRV"}, opts());
  ASSERT_TRUE(s.wait_for_at(0, 9, "P1"));
  // The shell's own write at start already fails and says so.
  ASSERT_TRUE(s.wait_for("An internal file can not be opened"));
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("An internal file") == std::string::npos; }));
  open_f5(s);
  s.send("t");
  ASSERT_TRUE(s.wait_for("Enter the complete path"));
  // The editor file exists, so the path passes the lookup and the error can only come from writing
  // the status file.
  write("EDITOR/ED.COM", "editor");
  s.send("\\editor\\ed.com");
  s.send(tui::key::ENTER);
  ASSERT_TRUE(s.wait_for("An internal file can not be opened"));
  ASSERT_TRUE(s.wait_for("for write purposes."));
  s.send("x");
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("for write purposes") == std::string::npos; }));
  EXPECT_EQ(read_status(), status);
}

}  // namespace
