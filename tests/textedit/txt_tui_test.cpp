// GRVORTXT in a pseudo-terminal on a PC folder of its own: the type list, the
// file selector and the user's editor (a stub recording its arguments).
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


using args = std::vector<std::string>;

class txt : public ::testing::Test {
 protected:
  std::string pc;

  void SetUp() override {
    pc = zt::make_temp_pc("zemtxt");
    ASSERT_FALSE(pc.empty());
    fs::create_directories(c("ZEM/USER/P1/VORNE"));
    fs::create_directories(c("TOOLS"));
    fs::copy_file(PASSSTUB_PATH, c("TOOLS/EDSTUB.EXE"));
  }
  void TearDown() override { zt::remove_tree(pc); }
  std::string c(const std::string& rel) const { return pc + "/C/" + rel; }
  std::string vorne(const std::string& name) const { return c("ZEM/USER/P1/VORNE/" + name); }
  void write(const std::string& host, const std::string& bytes) const { zt::write_file(host, bytes); }
  std::string read(const std::string& host) const { return zt::read_file(host); }
  args ran(const std::string& name) const { return zt::stub_args(pc, name); }
  // Project P1 of a control type, with the editor command of the settings.
  void project(int type, const std::string& editor) const {
    zt::write_open_project(pc, {.type = type, .utility = "Text Edit         ", .utility_status = 1, .editor = editor,
                                .control = type == 3 ? "ZEM760" : "Quob"});
  }
  tui::options opts() const {
    tui::options o;
    o.zempc = pc;
    o.cwd = c("ZEM/USER/P1/VORNE");
    return o;
  }
  // Through the type list (hot key) and the selector to the editor.
  void edit(tui::session& s, const char* type_key, const std::string& name_keys) {
    ASSERT_TRUE(s.wait_for(" Select KPX File Type: "));
    s.send(type_key);
    ASSERT_TRUE(s.wait_for("Select NEW or EXISTING"));
    s.send(name_keys);
  }
};

TEST_F(txt, edits_an_existing_source_with_the_configured_editor) {
  project(1, "C:\\TOOLS\\EDSTUB.EXE");
  write(vorne("PROG.VOR"), "PROGRAM prog;\n");
  write(vorne("LIB.VN"), "");
  tui::session s(GRVORTXT_PATH, {"GRVORTXT"}, opts());
  ASSERT_TRUE(s.wait_for(" Select KPX File Type: "));
  // A ZEM-740 project has no static data.
  EXPECT_EQ(s.text().find("Static Data"), std::string::npos);
  edit(s, "s", "");
  ASSERT_TRUE(s.wait_for("PROG"));
  s.send(tui::key::ENTER);
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(ran("EDSTUB"), (args{"C:\\TOOLS\\EDSTUB.EXE", "PROG.VOR"}));
  EXPECT_EQ(read(vorne("PROG.VOR")), "PROGRAM prog;\nedited\n");
}

TEST_F(txt, a_new_name_reaches_the_editor_with_the_types_extension) {
  project(3, "C:\\TOOLS\\EDSTUB");
  tui::session s(GRVORTXT_PATH, {"GRVORTXT"}, opts());
  ASSERT_TRUE(s.wait_for("  Static Data     (D)  "));
  edit(s, "d", "");
  ASSERT_TRUE(s.wait_for(" Enter name: "));
  s.send("DATA1\r");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(ran("EDSTUB"), (args{"C:\\TOOLS\\EDSTUB", "DATA1.SD"}));
  EXPECT_EQ(read(vorne("DATA1.SD")), "edited\n");
}

TEST_F(txt, a_batch_editor_gets_the_file_name_as_one_word) {
  // Not executable: only the command processor can run it.
  write(c("TOOLS/ED.bat"), "printf '%s\\n' \"$#\" \"$@\" > \"$ZEMPC/BAT.ARGS\"\n");
  project(1, "C:\\TOOLS\\ED.bat");
  write(vorne("A$(X).VOR"), "x");
  // What the name would run, were it ever read as a command line.
  write(pc + "/bin/X", "#!/bin/sh\ntouch \"$ZEMPC/RAN.X\"\n");
  fs::permissions(pc + "/bin/X", fs::perms::owner_all);
  tui::options o = opts();
  o.env.push_back({"PATH", pc + "/bin:/usr/bin:/bin"});
  tui::session s(GRVORTXT_PATH, {"GRVORTXT"}, o);
  edit(s, "s", "");
  ASSERT_TRUE(s.wait_for("A$(X)"));
  s.send(tui::key::ENTER);
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_FALSE(fs::exists(pc + "/RAN.X"));
  EXPECT_EQ(read(pc + "/BAT.ARGS"), "1\nA$(X).VOR\n");
}

// The extension is what follows the name's last dot: a host editor named
// "ed.v2.bat" (reached through drive H:) is a batch file.
TEST_F(txt, a_host_batch_editor_is_known_by_its_last_extension) {
  write(pc + "/host/ed.v2.bat", "printf '%s\\n' \"$@\" > \"$ZEMPC/BAT.ARGS\"\n");
  std::string editor = "H:" + pc + "/host/ed.v2.bat";
  for (char& ch : editor)
    if (ch == '/') ch = '\\';
  project(1, editor);
  write(vorne("PROG.VOR"), "x");
  tui::session s(GRVORTXT_PATH, {"GRVORTXT"}, opts());
  edit(s, "s", "\r");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(read(pc + "/BAT.ARGS"), "PROG.VOR\n");
}

TEST_F(txt, only_lower_case_bat_and_com_go_through_the_command_processor) {
  write(c("TOOLS/ED.BAT"), "printf '%s\\n' \"$@\" > \"$ZEMPC/BAT.ARGS\"\n");
  project(1, "C:\\TOOLS\\ED.BAT");
  write(vorne("PROG.VOR"), "x");
  tui::session s(GRVORTXT_PATH, {"GRVORTXT"}, opts());
  edit(s, "s", "\r");
  // Started directly, a file that is not a program does not run; nothing is reported.
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_FALSE(fs::exists(pc + "/BAT.ARGS"));
}

TEST_F(txt, an_empty_editor_command_points_to_the_settings) {
  project(1, "");
  write(vorne("PROG.VOR"), "x");
  tui::session s(GRVORTXT_PATH, {"GRVORTXT"}, opts());
  edit(s, "s", "\r");
  ASSERT_TRUE(s.wait_for("You must enter a valid filename"));
  EXPECT_NE(s.text().find("F5-Configuration - Text editor setup"), std::string::npos);
  s.send("x");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(txt, esc_ends_without_an_editor) {
  project(1, "C:\\TOOLS\\EDSTUB.EXE");
  write(vorne("PROG.VOR"), "x");
  for (const char* where : {"list", "selector"}) {
    SCOPED_TRACE(where);
    tui::session s(GRVORTXT_PATH, {"GRVORTXT"}, opts());
    ASSERT_TRUE(s.wait_for(" Select KPX File Type: "));
    if (std::string(where) == "selector") {
      s.send("i");
      ASSERT_TRUE(s.wait_for("Select NEW or EXISTING"));
    }
    s.send(tui::key::ESC);
    EXPECT_EQ(s.wait_exit(), 0);
  }
  EXPECT_FALSE(fs::exists(pc + "/EDSTUB.ARGS"));
}

}  // namespace
