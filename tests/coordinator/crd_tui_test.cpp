// GRVORCRD as the user meets it, in a pseudo-terminal on a PC folder of its own,
// with stub passes installed as \ZEM\SYSTEM\GRVORCM1.EXE and GRVORCM2.EXE.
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

// Runs the real coordinator against stub passes. Files beside the drive folder C steer a stub's
// exit code and record its arguments and start folder, so a test can check what was run without a
// real compile. The usual order is project(), defaults(), a PROG.VOR, then a session; the
// coordinator reads its files as it starts.
class crd : public ::testing::Test {
 protected:
  std::string pc;

  // The KELVOR folder is left out on purpose: the test of the missing defaults file needs a first
  // run in which that folder does not exist.
  void SetUp() override {
    pc = zt::make_temp_pc("zemcrd");
    ASSERT_FALSE(pc.empty());
    fs::create_directories(c("ZEM/SYSTEM/QUOB"));
    fs::create_directories(c("ZEM/SYSTEM/ZEM760"));
    fs::create_directories(c("ZEM/USER/P1/VORNE"));
    install_pass("GRVORCM1");
    install_pass("GRVORCM2");
  }
  void TearDown() override { zt::remove_tree(pc); }
  std::string c(const std::string& rel) const { return pc + "/C/" + rel; }
  std::string vorne(const std::string& name) const { return c("ZEM/USER/P1/VORNE/" + name); }
  void write(const std::string& host, const std::string& bytes) const { zt::write_file(host, bytes); }
  std::string read(const std::string& host) const { return zt::read_file(host); }
  // Both passes are the same stub program, told apart by the name it is copied to.
  void install_pass(const std::string& name) const {
    fs::copy_file(PASSSTUB_PATH, c("ZEM/SYSTEM/" + name + ".EXE"), fs::copy_options::overwrite_existing);
  }
  // Stored as decimal text in the root of the temporary PC, outside drive C, where the
  // coordinator's own file lists do not show it.
  void exit_code(const std::string& name, int code) const { write(pc + "/" + name + ".EXIT", std::to_string(code)); }
  // The arguments a stub was started with, or {} when it never ran.
  args ran(const std::string& name) const { return zt::stub_args(pc, name); }
  std::string ran_in(const std::string& name) const { return zt::stub_folder(pc, name); }
  // Project P1 of control type `type`, open in its KPX application.
  void project(int type) const {
    zt::write_open_project(pc, {.type = type, .utility = "Compile           ", .utility_status = 1,
                                .control = type == 3 ? "ZEM760" : "Quob"});
  }
  std::string defaults_file(int type) const {
    return c(type == 1 ? "ZEM/SYSTEM/QUOB/VORNE.DEF" : type == 2 ? "ZEM/SYSTEM/KELVOR/VORNE.DEF" : "ZEM/SYSTEM/ZEM760/VORNE.DEF");
  }
  // Writes each word low byte first, so 0x1234 becomes the bytes 34 12. Eight words make the full
  // 16-byte file; fewer make a short one.
  void defaults(int type, std::vector<int> words) const {
    std::string b;
    for (int w : words) b += char(w & 0xFF), b += char(w >> 8);
    write(defaults_file(type), b);
  }
  tui::options opts() const {
    tui::options o;
    o.zempc = pc;
    o.cwd = c("ZEM/USER/P1/VORNE");
    return o;
  }
  // Started and at its menu bar.
  void started(tui::session& s) { ASSERT_TRUE(s.wait_for(" F4-Errors! ")); }
  // ENTER takes the entry the list opens on, so PROG.VOR should be the only source in the folder.
  // It returns while the passes may still be running; callers wait for a file or a box.
  void compile(tui::session& s) {
    s.send(tui::key::F(1));
    ASSERT_TRUE(s.wait_for(" Select...            (S) "));
    s.send("s");
    ASSERT_TRUE(s.wait_for(" Select file to compile... "));
    ASSERT_TRUE(s.wait_for("PROG"));
    s.send(tui::key::ENTER);
  }
  // Needs the menu bar with no box open, and a save that succeeds, since a box before the end
  // would hold up the exit. The defaults are written on the way out, so tests read that file after
  // this call.
  void quit(tui::session& s) {
    s.send(tui::key::F(1));
    ASSERT_TRUE(s.wait_for(" Quit                 (Q) "));
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
  }
};

TEST_F(crd, a_clean_program_runs_both_passes_in_the_project_folder) {
  project(1);
  defaults(1, {0, 2, 5, 0, 9, 10, 13, 15});
  write(vorne("PROG.VOR"), "PROGRAM prog;\n");
  // A leftover from an earlier compile, there so that its removal can be seen.
  write(vorne("ERRORS.ERR"), "old errors\n");
  tui::session s(GRVORCRD_PATH, {"GRVORCRD"}, opts());
  started(s);
  EXPECT_EQ(s.row(0).substr(9, 2), "P1");  // the status line
  compile(s);
  // The object file comes from the last pass, so once it exists pass 1 has finished as well.
  ASSERT_TRUE(s.wait_until([&] { return fs::exists(vorne("PROG.QOB")); }));
  // In the defaults above, word 5 is 10, which gives -d; word 0 is 0 and word 2 is 5, so neither
  // -l nor -w appears.
  EXPECT_EQ(ran("GRVORCM1"), (args{"GRVORCM1", "-d", "-c1", "prog"}));
  EXPECT_EQ(ran("GRVORCM2"), (args{"GRVORCM2", "prog"}));
  // canonical resolves symbolic links in the temporary path, to match the folder the stub reports.
  EXPECT_EQ(ran_in("GRVORCM1"), fs::canonical(c("ZEM/USER/P1/VORNE")).string());
  EXPECT_FALSE(fs::exists(vorne("ERRORS.ERR")));  // deleted before pass 1
  // Back at the bar: F4 stays disabled without an error file.
  ASSERT_TRUE(s.wait_until([&] { return s.cell(1, 2).attr != s.cell(1, 40).attr; }));
  quit(s);
}

TEST_F(crd, errors_stop_before_pass_two_and_show_in_f4) {
  project(1);
  defaults(1, {0, 2, 5, 0, 9, 10, 13, 15});
  write(vorne("PROG.VOR"), "PROGRAM prog;\n");
  // Pass 1 reports errors through its exit code; 1 must keep pass 2 from starting.
  exit_code("GRVORCM1", 1);
  tui::session s(GRVORCRD_PATH, {"GRVORCRD"}, opts());
  started(s);
  compile(s);
  ASSERT_TRUE(s.wait_until([&] { return fs::exists(vorne("ERRORS.ERR")); }));
  s.send(tui::key::F(4));
  ASSERT_TRUE(s.wait_for("error 134: syntax error"));
  ASSERT_TRUE(s.wait_for(" Select Display Option  "));
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("error 134") == std::string::npos; }));
  EXPECT_TRUE(ran("GRVORCM2").empty());
  EXPECT_FALSE(fs::exists(vorne("PROG.QOB")));
  quit(s);
}

TEST_F(crd, options_chosen_in_the_menus_are_remembered_after_quit) {
  project(1);
  // Word 3 holds 0x1234, a value no menu choice below sets, to show that saving carries it over
  // unchanged.
  defaults(1, {0, 2, 5, 0x1234, 9, 10, 13, 15});
  write(vorne("PROG.VOR"), "PROGRAM prog;\n");
  {
    tui::session s(GRVORCRD_PATH, {"GRVORCRD"}, opts());
    started(s);
    s.send(tui::key::F(3));
    ASSERT_TRUE(s.wait_for("   Listing      (L) "));
    // Listing is switched on first because items that depend on it are passed over while it is
    // off, as the listing test further down shows for Verbose.
    s.send("l");
    s.send(tui::key::F(2));
    ASSERT_TRUE(s.wait_for("   Wide   (W) "));
    s.send("w");
    s.send(tui::key::F(3));
    ASSERT_TRUE(s.wait_for("   Debug Off    (F) "));
    s.send("f");
    s.send(tui::key::F(3));
    ASSERT_TRUE(s.wait_for("   Warning Msgs (U) "));
    s.send("u");
    quit(s);
  }
  std::string def = read(defaults_file(1));
  // Word 0 went from 0 to 1, word 2 from 5 to 4, word 5 from 10 to 11 and word 7 from 15 to 14;
  // word 3 is still 34 12.
  EXPECT_EQ(def, std::string("\x01\x00\x02\x00\x04\x00\x34\x12\x09\x00\x0b\x00\x0d\x00\x0e\x00", 16));
  {
    tui::session s(GRVORCRD_PATH, {"GRVORCRD"}, opts());
    started(s);
    compile(s);
    ASSERT_TRUE(s.wait_until([&] { return fs::exists(vorne("PROG.QOB")); }));
    // A new session builds these from the saved file alone: -l, -w and -g have come in and -d has
    // gone.
    EXPECT_EQ(ran("GRVORCM1"), (args{"GRVORCM1", "-l", "-w", "-g", "-c1", "prog"}));
    EXPECT_EQ(ran("GRVORCM2"), (args{"GRVORCM2", "-l", "prog"}));
    EXPECT_TRUE(fs::exists(vorne("PROG.LIS")));
    quit(s);
  }
}

// A save that fails at any step leaves the old defaults byte for byte, with box 51.
TEST_F(crd, a_failed_save_of_the_defaults_keeps_the_old_file) {
  project(1);
  write(vorne("PROG.VOR"), "x");
  defaults(1, {0, 2, 5, 0x1234, 9, 10, 13, 15});
  const std::string old = read(defaults_file(1));
  for (const char* fault : {"FAIL_WRITE", "FAIL_CLOSE", "FAIL_RENAME"}) {
    SCOPED_TRACE(fault);
    // Each round replaces PC.CFG, so one fault at a time is active, aimed at the defaults file
    // only.
    write(pc + "/PC.CFG", std::string(fault) + "=C:\\ZEM\\SYSTEM\\QUOB\\VORNE.DEF\n");
    tui::session s(GRVORCRD_PATH, {"GRVORCRD"}, opts());
    started(s);
    s.send(tui::key::F(3));
    ASSERT_TRUE(s.wait_for("   Listing      (L) "));
    // Changes word 0, so a save that got through by mistake would differ from the old bytes.
    s.send("l");
    // The steps of quit() are written out here because a box comes up between Q and the exit.
    s.send(tui::key::F(1));
    ASSERT_TRUE(s.wait_for(" Quit                 (Q) "));
    s.send("q");
    ASSERT_TRUE(s.wait_for("Your default selections will NOT"));
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(read(defaults_file(1)), old);
    for (const auto& e : fs::directory_iterator(c("ZEM/SYSTEM/QUOB")))
      EXPECT_EQ(e.path().filename().string(), "VORNE.DEF");  // no temporary file left
  }
}

TEST_F(crd, listing_off_disables_its_form_and_message_items) {
  project(1);
  defaults(1, {0, 2, 5, 0, 9, 10, 13, 15});
  write(vorne("PROG.VOR"), "x");
  tui::session s(GRVORCRD_PATH, {"GRVORCRD"}, opts());
  started(s);
  s.send(tui::key::F(3));
  ASSERT_TRUE(s.wait_for("   Verbose      (V) "));
  // Verbose is passed over: its hot key does nothing, the menu stays open.
  s.send("v");
  // The wait after ESC also shows that V left the menu open.
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Verbose") == std::string::npos; }));
  quit(s);
  // Bytes 8 and 9 are word 4, still 9, so the hot key changed nothing behind the scenes either.
  EXPECT_EQ(read(defaults_file(1)).substr(8, 2), std::string("\x09\x00", 2));
}

TEST_F(crd, a_missing_defaults_file_shows_box_50_and_quit_writes_the_defaults) {
  project(2);
  write(vorne("PROG.VOR"), "x");
  // Without the family's folder nothing can be saved: box 51, and the program still ends.
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder);
    // The round without the folder must come first, since the folder stays once it is made.
    if (folder) fs::create_directories(c("ZEM/SYSTEM/KELVOR"));
    tui::session s(GRVORCRD_PATH, {"GRVORCRD"}, opts());
    ASSERT_TRUE(s.wait_for("last session can not be found..."));
    // The box comes up before the menu bar, so it needs its key before started() can succeed.
    s.send("x");
    started(s);
    if (folder) {
      quit(s);
      continue;
    }
    s.send(tui::key::F(1));
    ASSERT_TRUE(s.wait_for(" Quit                 (Q) "));
    s.send("q");
    ASSERT_TRUE(s.wait_for("Your default selections will NOT"));
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
  }
  // The built-in defaults as words: 0, 2, 5, 0, 9, 10, 13, 15.
  EXPECT_EQ(read(defaults_file(2)), std::string("\x00\x00\x02\x00\x05\x00\x00\x00\x09\x00\x0a\x00\x0d\x00\x0f\x00", 16));
}

TEST_F(crd, a_short_or_corrupt_defaults_file_keeps_the_defaults_it_lacks) {
  project(1);
  // Word 1 corrupt, words 3-7 missing; no box for a file that opens.
  defaults(1, {1, 77, 4});
  write(vorne("PROG.VOR"), "x");
  tui::session s(GRVORCRD_PATH, {"GRVORCRD"}, opts());
  started(s);
  compile(s);
  ASSERT_TRUE(s.wait_until([&] { return fs::exists(vorne("PROG.QOB")); }));
  // -l and -w come from words 0 and 2 of the file, so the bad word 1 between them does not stop
  // the reading; -d comes from the default 10 of the missing word 5.
  EXPECT_EQ(ran("GRVORCM1"), (args{"GRVORCM1", "-l", "-w", "-d", "-c1", "prog"}));
  EXPECT_EQ(s.text().find("can not be found"), std::string::npos);
  quit(s);
  // Quitting writes a full file again: 77 has become the default 2, and the five missing words are
  // filled in.
  EXPECT_EQ(read(defaults_file(1)), std::string("\x01\x00\x02\x00\x04\x00\x00\x00\x09\x00\x0a\x00\x0d\x00\x0f\x00", 16));
}

TEST_F(crd, type_3_needs_the_axis_configuration) {
  project(3);
  defaults(3, {0, 2, 5, 0, 9, 11, 13, 15});
  write(vorne("PROG.VOR"), "x");
  {
    tui::session s(GRVORCRD_PATH, {"GRVORCRD"}, opts());
    started(s);
    compile(s);
    ASSERT_TRUE(s.wait_for("The axis configuration information required"));
    s.send("x");
    ASSERT_TRUE(s.wait_until([&] { return s.text().find("axis configuration") == std::string::npos; }));
    // The missing file is noticed before any pass starts.
    EXPECT_TRUE(ran("GRVORCM1").empty());
    quit(s);
  }
  // Its six values; a long second line does not shift the rest.
  write(vorne("AXISCNFG.760"), "2\r\n5" + std::string(100, '0') + "\r\n2 axes\r\nx\r\n0\r\n3\r\n");
  tui::session s(GRVORCRD_PATH, {"GRVORCRD"}, opts());
  started(s);
  compile(s);
  ASSERT_TRUE(s.wait_until([&] { return fs::exists(vorne("PROG.QOB")); }));
  // The second line has 101 characters, of which 79 are passed on: the 5 and 78 zeros. The third,
  // "2 axes", gives just -a2. No -d appears because word 5 is 11 here.
  EXPECT_EQ(ran("GRVORCM1"),
            (args{"GRVORCM1", "-t2", "-b5" + std::string(78, '0'), "-a2", "-f", "-r0", "-c3", "prog"}));
  quit(s);
}

TEST_F(crd, missing_passes_show_their_boxes) {
  project(1);
  defaults(1, {0, 2, 5, 0, 9, 10, 13, 15});
  write(vorne("PROG.VOR"), "x");
  fs::remove(c("ZEM/SYSTEM/GRVORCM2.EXE"));
  {
    tui::session s(GRVORCRD_PATH, {"GRVORCRD"}, opts());
    started(s);
    compile(s);
    ASSERT_TRUE(s.wait_for("PASS 2 of the compiler has not been installed."));
    s.send("x");
    // Pass 1 still runs when pass 2 is missing; its four entries are the program name, -d, -c1 and
    // prog.
    EXPECT_EQ(ran("GRVORCM1").size(), 4u);
    quit(s);
  }
  // Pass 2 is still missing too, yet the box must name pass 1, the first one needed.
  fs::remove(c("ZEM/SYSTEM/GRVORCM1.EXE"));
  fs::remove(pc + "/GRVORCM1.ARGS");
  tui::session s(GRVORCRD_PATH, {"GRVORCRD"}, opts());
  started(s);
  compile(s);
  ASSERT_TRUE(s.wait_for("PASS 1 of the compiler has not been installed."));
  s.send("x");
  // Waits for the box to go, so that the F1 sent by quit() reaches the menu bar.
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("PASS 1") == std::string::npos; }));
  quit(s);
}

TEST_F(crd, file_items_follow_the_files_of_the_folder) {
  project(1);
  defaults(1, {0, 2, 5, 0, 9, 10, 13, 15});
  write(vorne("ERRORS.ERR"), std::string());
  // write replaces the whole file, so each round reads it back and adds one line.
  for (int i = 1; i <= 30; ++i) write(vorne("ERRORS.ERR"), read(vorne("ERRORS.ERR")) + "line " + std::to_string(i) + "\n");
  tui::session s(GRVORCRD_PATH, {"GRVORCRD"}, opts());
  started(s);
  // Only ERRORS.ERR: Print, Type and F4 enabled, Select and Copy not.
  s.send(tui::key::F(1));
  ASSERT_TRUE(s.wait_for(" Type...              (T) "));
  // Gives the attribute one column past the start of the text, or -1 when the text is on none of
  // the rows 2 to 24.
  auto attr_of = [&](const std::string& text) {
    for (int r = 2; r < 25; ++r) {
      size_t at = s.row(r).find(text);
      if (at != std::string::npos) return int(s.cell(r, int(at) + 1).attr);
    }
    return -1;
  };
  // Type serves as the sample of an enabled item, since ERRORS.ERR is there to be shown.
  int enabled = attr_of("Type...");
  EXPECT_NE(attr_of("Select..."), enabled);
  EXPECT_NE(attr_of("Copy..."), enabled);
  EXPECT_EQ(attr_of("Print..."), enabled);
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Type...") == std::string::npos; }));
  // F4 pages the error file 14 lines a page.
  s.send(tui::key::F(4));
  ASSERT_TRUE(s.wait_for_at(9, 0, "line 1 "));
  // Rows 9 to 22 hold the 14 lines of a page, so the 30 lines split into 1-14, 15-28 and 29-30.
  EXPECT_EQ(s.row(22).substr(0, 7), "line 14");
  s.send(tui::key::PGDN);
  ASSERT_TRUE(s.wait_for_at(9, 0, "line 15"));
  s.send(tui::key::PGDN);
  ASSERT_TRUE(s.wait_for_at(9, 0, "line 29"));
  EXPECT_EQ(s.row(10).substr(0, 7), "line 30");
  s.send(tui::key::PGUP);
  ASSERT_TRUE(s.wait_for_at(9, 0, "line 15"));
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("line 15") == std::string::npos; }));
  quit(s);
}

TEST_F(crd, a_page_that_ends_the_file_disables_next_page) {
  project(1);
  defaults(1, {0, 2, 5, 0, 9, 10, 13, 15});
  std::string text;
  // 28 lines fill exactly two pages, so the end of the file falls on a page boundary and no empty
  // third page may be offered.
  for (int i = 1; i <= 28; ++i) text += "line " + std::to_string(i) + "\n";
  write(vorne("ERRORS.ERR"), text);
  tui::session s(GRVORCRD_PATH, {"GRVORCRD"}, opts());
  started(s);
  s.send(tui::key::F(4));
  ASSERT_TRUE(s.wait_for_at(9, 0, "line 1 "));
  auto attr_of = [&](const std::string& t) {
    for (int r = 1; r < 8; ++r) {
      size_t at = s.row437(r).find(t);
      if (at != std::string::npos) return int(s.cell(r, int(at)).attr);
    }
    return -1;
  };
  ASSERT_TRUE(s.wait_until([&] { return attr_of("Next Page") != attr_of("Previous Page"); }));
  // Taken on the first page, where there is nothing before it; after PGDN Previous Page could no
  // longer serve as the disabled sample.
  int disabled = attr_of("Previous Page");
  s.send(tui::key::PGDN);
  ASSERT_TRUE(s.wait_for_at(9, 0, "line 15"));
  EXPECT_TRUE(s.wait_until([&] { return attr_of("Next Page") == disabled; }));
  // The second page is full to its last row, so a short page cannot be what disabled Next Page.
  EXPECT_EQ(s.row(22).substr(0, 7), "line 28");
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("line 15") == std::string::npos; }));
  quit(s);
}

}  // namespace
