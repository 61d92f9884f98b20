// GRV with the control-family table: the F3 and F4 menus of each control type,
// activation of an application, tools enabled by their programs and masks; and,
// through the real loader, the road from the shell into the editor launcher and
// the coordinator and back.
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

using zt::get16;

using texts = std::vector<std::string>;

class families_tui : public ::testing::Test {
 protected:
  std::string pc;

  void SetUp() override {
    pc = zt::make_temp_pc("zemfam");
    ASSERT_FALSE(pc.empty());
    fs::create_directories(c("ZEM/SYSTEM"));
    fs::copy_file(GRV_PATH, c("ZEM/SYSTEM/GRV.EXE"));
    fs::copy_file(HELP_PATH, c("ZEM/SYSTEM/GRVHELP.HLP"));
  }
  void TearDown() override { zt::remove_tree(pc); }
  std::string c(const std::string& rel) const { return pc + "/C/" + rel; }
  void write(const std::string& host, const std::string& bytes) const { zt::write_file(host, bytes); }
  std::string read(const std::string& host) const { return zt::read_file(host); }
  void tool(const std::string& name, const std::string& from = PASSSTUB_PATH) const {
    fs::copy_file(from, c("ZEM/SYSTEM/" + name), fs::copy_options::overwrite_existing);
    fs::permissions(c("ZEM/SYSTEM/" + name), fs::perms::owner_all);
  }
  // Project P1 of a control type, open with application `app` named `name`.
  void project(int type, int app, const std::string& name, const char* control,
               const std::string& editor = "") const {
    for (const char* d : {"QPR", "VORNE", "RLX", "IO", "PP"}) fs::create_directories(c(std::string("ZEM/USER/P1/") + d));
    zt::write_open_project(pc, {.type = type, .application = app, .application_name = name, .editor = editor,
                                .control = control});
  }
  tui::options opts() const {
    tui::options o;
    o.zempc = pc;
    o.cwd = c("");
    return o;
  }
  static void bar_ready(tui::session& s) {
    ASSERT_TRUE(s.wait_until([&] { return s.row(1).find("F5-Configuration") != std::string::npos; }));
  }
  // The pull-down of a bar key: its items, in screen order, once its frame is drawn.
  static texts pull_down(tui::session& s, const std::string& fkey, const std::string& first) {
    s.send(fkey);
    EXPECT_TRUE(s.wait_for(first));
    int top = -1, col = -1, bottom = -1;
    EXPECT_TRUE(s.wait_until([&] {
      top = bottom = -1;
      for (int r = 2; r < 25 && top < 0; ++r) {
        size_t at = s.row437(r).find(first);
        if (at != std::string::npos) top = r, col = int(at);
      }
      for (int r = top + 1; top >= 0 && r < 25 && bottom < 0; ++r)
        if (s.row437(r).substr(size_t(col), 3) == "\xC4\xC4\xC4") bottom = r;
      return bottom > 0;
    }));
    texts t;
    for (int r = top; r < bottom; ++r) {
      std::string text = s.row437(r).substr(size_t(col), first.size());
      if (text.find('(') != std::string::npos) t.push_back(text.substr(0, text.rfind(')') + 2));
    }
    return t;
  }
  // Attribute of the first letter of an item's text on the screen, -1 when not shown.
  static int attr(tui::session& s, const std::string& text) {
    for (int r = 2; r < 25; ++r) {
      size_t at = s.row437(r).find(text);
      if (at != std::string::npos) return s.cell(r, int(at)).attr;
    }
    return -1;
  }
  static void close(tui::session& s, const std::string& text) {
    s.send(tui::key::ESC);
    ASSERT_TRUE(s.wait_until([&] { return s.text().find(text) == std::string::npos; }));
  }
};

TEST_F(families_tui, each_type_offers_its_applications_and_tools) {
  struct row {
    int type, app;
    const char *name, *control;
    texts f3, f4;
  } rows[] = {
      {0, 1, "RLX             ", "Vello",
       {" QPR             (A) ", " RLX             (P) ", " I/O Assignments (I) ", " Part Program    (R) ",
        " Upload          (U) ", " Download        (D) "},
       {" Ladder editor     (L) ", " Message editor    (G) ", " Compile           (C) ", " Document          (D) ",
        " Edit build config (E) ", " Build             (B) ", " Monitor           (M) "}},
      {1, 1, "KPX      ", "Quob",
       {" QPR      (A) ", " KPX      (M) ", " Upload   (U) ", " Download (D) "},
       {" KPX Syntax Edit    (M) ", " Text Edit          (T) ", " Compile            (C) ",
        " File Managment     (F) "}},
      {3, 1, "KPX      ", "ZEM760",
       {" QPR      (A) ", " KPX      (M) ", " Upload   (U) ", " Download (D) "},
       {" KPX Syntax Edit    (M) ", " Text Edit          (T) ", " Compile            (C) ",
        " Data Management    (D) ", " ZEM-760 file mngt. (F) "}},
      {3, 3, "Download ", "ZEM760", {}, {" Send QPR params (A) ", " Send KPX progs  (M) "}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.type) + "/" + std::to_string(r.app));
    project(r.type, r.app, r.name, r.control);
    tui::session s(GRV_PATH, {"GRV"}, opts());
    ASSERT_TRUE(s.wait_for_at(0, 9, "P1"));
    bar_ready(s);
    EXPECT_EQ(s.row(0).substr(34, std::strlen(r.name)), r.name);
    if (!r.f3.empty()) {
      EXPECT_EQ(pull_down(s, tui::key::F(3), r.f3[0]), r.f3);
      close(s, r.f3[0]);
    }
    EXPECT_EQ(pull_down(s, tui::key::F(4), r.f4[0]), r.f4);
    close(s, r.f4[0]);
  }
}

// F1's Type in KPX shows the file-type list of the family: static data only on a ZEM-760.
TEST_F(families_tui, kpx_type_lists_follow_the_family) {
  for (int type : {1, 3}) {
    SCOPED_TRACE(type);
    project(type, 1, "KPX      ", type == 3 ? "ZEM760" : "Quob");
    write(c("ZEM/USER/P1/VORNE/PROG.VOR"), "x");
    tui::session s(GRV_PATH, {"GRV"}, opts());
    ASSERT_TRUE(s.wait_for_at(0, 34, "KPX"));
    bar_ready(s);
    s.send(tui::key::F(1));
    ASSERT_TRUE(s.wait_for(" Type...           (T) "));
    s.send("t");
    ASSERT_TRUE(s.wait_for(" Select KPX File Type: "));
    ASSERT_TRUE(s.wait_for("  Cancel         <ESC> "));
    for (const char* line : {"  Source          (S)  ", "  Include         (I)  ", "  List            (L)  ",
                             "  Error           (E)  "})
      EXPECT_NE(s.text().find(line), std::string::npos) << line;
    for (const char* line : {"  Static Data     (D)  ", "  SDM Error       (M)  "})
      EXPECT_EQ(s.text().find(line) != std::string::npos, type == 3) << line;
    EXPECT_EQ(s.text().find("Executable"), std::string::npos);
    close(s, "Select KPX File Type");
  }
}

TEST_F(families_tui, an_application_moves_the_shell_into_its_folder) {
  project(1, 0, "QPR      ", "Quob");
  fs::remove_all(c("ZEM/USER/P1/VORNE"));
  tool("GRVORCRD.EXE");
  tool("GRVORTXT.EXE");
  tui::session s(GRV_PATH, {"GRV"}, opts());
  ASSERT_TRUE(s.wait_for_at(0, 34, "QPR"));
  bar_ready(s);
  s.send(tui::key::F(3));
  ASSERT_TRUE(s.wait_for(" KPX      (M) "));
  s.send("m");
  ASSERT_TRUE(s.wait_for_at(0, 34, "KPX      "));
  // The folder went missing and is made again.
  ASSERT_TRUE(s.wait_until([&] { return fs::is_directory(c("ZEM/USER/P1/VORNE")); }));
  // No source there: Compile is disabled by its mask, the syntax editor by its absence.
  texts f4 = pull_down(s, tui::key::F(4), " KPX Syntax Edit    (M) ");
  ASSERT_EQ(f4.size(), 4u);
  int on = attr(s, "Text Edit");
  EXPECT_NE(attr(s, "KPX Syntax Edit"), on);
  EXPECT_NE(attr(s, "Compile"), on);
  EXPECT_EQ(attr(s, "KPX Syntax Edit"), attr(s, "Compile"));
  close(s, "Text Edit");
  // A source in VORNE, where the shell now is, enables Compile and F1's Type
  // (the menus follow the files after the next action, here the About box).
  write(c("ZEM/USER/P1/VORNE/PROG.VOR"), "x");
  s.send(tui::key::F(1));
  ASSERT_TRUE(s.wait_for(" About             (?) "));
  s.send("?");
  ASSERT_TRUE(s.wait_for("Outer Shell"));
  s.send("x");
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Outer Shell") == std::string::npos; }));
  pull_down(s, tui::key::F(4), " KPX Syntax Edit    (M) ");
  EXPECT_EQ(attr(s, "Compile"), on);
  close(s, "Text Edit");
  s.send(tui::key::F(1));
  ASSERT_TRUE(s.wait_for(" Exit to DOS       (E) "));
  EXPECT_EQ(attr(s, "Type..."), attr(s, "Exit to DOS"));
  s.send("e");
  EXPECT_EQ(s.wait_exit(), 99);  // the end of the system, for the loader
  EXPECT_EQ(get16(read(c("ZEM/USER/P1/CONFIG.USR")), 2), 1);
}

// The open application's folder cannot be made at start: the shell says so and
// opens no application, rather than naming KPX over a tool menu of another one.
TEST_F(families_tui, an_application_whose_folder_cannot_be_made_is_not_opened_at_start) {
  project(1, 1, "KPX      ", "Quob");
  fs::remove_all(c("ZEM/USER/P1/VORNE"));
  write(c("ZEM/USER/P1/VORNE"), "a file in the folder's place");
  tool("GRVORTXT.EXE");
  tui::session s(GRV_PATH, {"GRV"}, opts());
  ASSERT_TRUE(s.wait_for("An internal file can not be opened"));
  s.send("x");
  ASSERT_TRUE(s.wait_for_at(0, 34, "none"));
  bar_ready(s);
  // F4 stays closed; F3 still offers the applications.
  s.send(tui::key::F(4));
  s.send(tui::key::F(3));
  ASSERT_TRUE(s.wait_for(" KPX      (M) "));
  EXPECT_EQ(s.text().find("Text Edit"), std::string::npos);
  EXPECT_EQ(s.text().find(" Edit     (E) "), std::string::npos);
  close(s, " KPX      (M) ");
  std::string st = read(c("ZEM/STATUS.GRV"));
  EXPECT_EQ(get16(st, 59), 0);  // application status
}

TEST_F(families_tui, data_management_needs_an_object_file) {
  project(3, 1, "KPX      ", "ZEM760");
  tool("GRVORSDM.EXE");
  tool("GRVORMGT.EXE");
  for (bool object : {false, true}) {
    SCOPED_TRACE(object);
    if (object) write(c("ZEM/USER/P1/VORNE/PROG.QOB"), "o");
    tui::session s(GRV_PATH, {"GRV"}, opts());
    ASSERT_TRUE(s.wait_for_at(0, 34, "KPX"));
    bar_ready(s);
    pull_down(s, tui::key::F(4), " KPX Syntax Edit    (M) ");
    int on = attr(s, "ZEM-760 file mngt.");
    EXPECT_EQ(attr(s, "Data Management") == on, object);
    close(s, "Data Management");
  }
}

// F1's Copy file names the cause of a failed copy, and nothing copied stays.
TEST_F(families_tui, a_failed_copy_says_why_and_leaves_nothing) {
  project(1, 1, "KPX      ", "Quob");
  write(c("ZEM/USER/P1/VORNE/PROG.VOR"), "source");
  write(c("ZEM/USER/P1/VORNE/PROG.TRE"), "tree");
  const std::string target = "C:\\ZEM\\USER\\P1\\VORNE\\NEW.";
  struct {
    const char* name;
    std::string config, box;
  } cases[] = {
      {"the file itself cannot be written", "FAIL_WRITE=" + target + "VOR\n", "for write purposes."},
      {"a companion cannot be written", "FAIL_WRITE=" + target + "TRE\n", "for write purposes."},
      {"no room", "DISK_FREE=0\n", " Insufficient Disk Space for Copy "},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    write(pc + "/PC.CFG", k.config);
    tui::session s(GRV_PATH, {"GRV"}, opts());
    ASSERT_TRUE(s.wait_for_at(0, 34, "KPX"));
    bar_ready(s);
    s.send(tui::key::F(1));
    ASSERT_TRUE(s.wait_for(" Copy file...      (C) "));
    s.send("c");
    ASSERT_TRUE(s.wait_for(" Select KPX File Type: "));
    s.send("s");
    ASSERT_TRUE(s.wait_for("PROG"));
    s.send(tui::key::ENTER);
    ASSERT_TRUE(s.wait_for(" Copy To File... "));
    s.send("NEW\r");
    ASSERT_TRUE(s.wait_for(k.box)) << s.text();
    s.send("x");
    ASSERT_TRUE(s.wait_until([&] { return s.text().find(k.box) == std::string::npos; }));
    EXPECT_FALSE(fs::exists(c("ZEM/USER/P1/VORNE/NEW.VOR")));
    EXPECT_FALSE(fs::exists(c("ZEM/USER/P1/VORNE/NEW.TRE")));
    EXPECT_EQ(read(c("ZEM/USER/P1/VORNE/PROG.TRE")), "tree");
  }
}

// Through the loader: a stub tool gets exactly its name as its only argument and
// runs in the application folder; the shell comes back as it was, with no utility.
TEST_F(families_tui, a_tool_through_the_loader_and_back) {
  fs::copy_file(GRVLOAD_PATH, c("ZEM/SYSTEM/GRVLOAD.EXE"));
  tool("GRVORMGT.EXE");
  project(3, 1, "KPX      ", "ZEM760");
  tui::session s(ZEM_PATH, {"zem"}, opts());
  ASSERT_TRUE(s.wait_for_at(0, 34, "KPX", 10000));
  bar_ready(s);
  s.send(tui::key::F(4));
  ASSERT_TRUE(s.wait_for(" ZEM-760 file mngt. (F) "));
  s.send("f");
  ASSERT_TRUE(s.wait_until([&] { return fs::exists(pc + "/GRVORMGT.ARGS"); }, 10000));
  std::string ran = read(pc + "/GRVORMGT.ARGS");
  EXPECT_EQ(ran.substr(0, ran.find('\n')), std::string("GRVORMGT.EXE\0", 13));
  EXPECT_EQ(ran.substr(ran.find('\n') + 1), fs::canonical(c("ZEM/USER/P1/VORNE")).string() + "\n");
  EXPECT_EQ(get16(read(c("ZEM/USER/P1/CONFIG.USR")), 4), 4);
  ASSERT_TRUE(s.wait_for_at(0, 59, "none", 10000));
  EXPECT_EQ(s.row(0).substr(9, 2), "P1");
  EXPECT_EQ(s.row(0).substr(34, 3), "KPX");
  bar_ready(s);
  EXPECT_EQ(pull_down(s, tui::key::F(4), " KPX Syntax Edit    (M) ").size(), 5u);
  close(s, "Data Management");
  s.send(tui::key::F(1));
  ASSERT_TRUE(s.wait_for("Exit to DOS"));
  s.send("e");
  EXPECT_EQ(s.wait_exit(10000), 0);
}

// Through the loader: the editor launcher and the coordinator started from F4,
// each in the project's VORNE folder, and the shell back after each.
TEST_F(families_tui, the_road_edit_then_compile_through_the_loader) {
  fs::copy_file(GRVLOAD_PATH, c("ZEM/SYSTEM/GRVLOAD.EXE"));
  tool("GRVORTXT.EXE", GRVORTXT_PATH);
  tool("GRVORCRD.EXE", GRVORCRD_PATH);
  tool("GRVORCM1.EXE");
  tool("GRVORCM2.EXE");
  fs::create_directories(c("TOOLS"));
  fs::copy_file(PASSSTUB_PATH, c("TOOLS/EDSTUB.EXE"));
  write(c("ZEM/SYSTEM/QUOB/VORNE.DEF"), std::string("\0\0\2\0\4\0\0\0\x09\0\x0a\0\x0d\0\x0f\0", 16));
  project(1, 1, "KPX      ", "Quob", "C:\\TOOLS\\EDSTUB.EXE");

  tui::session s(ZEM_PATH, {"zem"}, opts());
  ASSERT_TRUE(s.wait_for_at(0, 34, "KPX", 10000));
  bar_ready(s);
  s.send(tui::key::F(4));
  ASSERT_TRUE(s.wait_for(" Text Edit          (T) "));
  s.send("t");
  ASSERT_TRUE(s.wait_for(" Select KPX File Type: ", 10000));
  s.send("s");
  ASSERT_TRUE(s.wait_for(" Enter name: "));
  s.send("ROAD\r");
  // Back in the shell: same project and application, no utility, and the new
  // source enables Compile.
  ASSERT_TRUE(s.wait_until([&] { return fs::exists(pc + "/EDSTUB.ARGS"); }, 10000));
  ASSERT_TRUE(s.wait_for_at(0, 59, "none", 10000));
  EXPECT_EQ(read(c("ZEM/USER/P1/VORNE/ROAD.VOR")), "edited\n");
  std::string ed = read(pc + "/EDSTUB.ARGS");
  EXPECT_EQ(ed.substr(ed.find('\n') + 1, ed.rfind('\n') - ed.find('\n') - 1),
            fs::canonical(c("ZEM/USER/P1/VORNE")).string());
  EXPECT_EQ(s.row(0).substr(9, 2), "P1");
  EXPECT_EQ(s.row(0).substr(34, 3), "KPX");
  bar_ready(s);
  s.send(tui::key::F(4));
  ASSERT_TRUE(s.wait_for(" Compile            (C) "));
  s.send("c");
  ASSERT_TRUE(s.wait_for(" F4-Errors! ", 10000));
  s.send(tui::key::F(1));
  ASSERT_TRUE(s.wait_for(" Select...            (S) "));
  s.send("s");
  ASSERT_TRUE(s.wait_for("ROAD"));
  s.send(tui::key::ENTER);
  ASSERT_TRUE(s.wait_until([&] { return fs::exists(c("ZEM/USER/P1/VORNE/ROAD.QOB")); }, 10000));
  EXPECT_TRUE(fs::exists(c("ZEM/USER/P1/VORNE/ROAD.LIS")));
  s.send(tui::key::F(1));
  ASSERT_TRUE(s.wait_for(" Quit                 (Q) "));
  s.send("q");
  ASSERT_TRUE(s.wait_for(" F5-Configuration ", 10000));
  ASSERT_TRUE(s.wait_for_at(0, 59, "none", 10000));
  EXPECT_EQ(s.row(0).substr(34, 3), "KPX");
  EXPECT_EQ(get16(read(c("ZEM/USER/P1/CONFIG.USR")), 4), 2);  // the last tool: Compile
  EXPECT_EQ(pull_down(s, tui::key::F(4), " KPX Syntax Edit    (M) ").size(), 4u);
  close(s, "Text Edit");
  s.send(tui::key::F(1));
  ASSERT_TRUE(s.wait_for("Exit to DOS"));
  s.send("e");
  EXPECT_EQ(s.wait_exit(10000), 0);
}

// The 760's road: Compile from F4 through the loader passes pass 1 the six
// values of the project's axis configuration.
TEST_F(families_tui, the_760_compile_road_through_the_loader) {
  fs::copy_file(GRVLOAD_PATH, c("ZEM/SYSTEM/GRVLOAD.EXE"));
  tool("GRVORCRD.EXE", GRVORCRD_PATH);
  tool("GRVORCM1.EXE");
  tool("GRVORCM2.EXE");
  write(c("ZEM/SYSTEM/ZEM760/VORNE.DEF"), std::string("\0\0\2\0\4\0\0\0\x09\0\x0b\0\x0d\0\x0f\0", 16));
  project(3, 1, "KPX      ", "ZEM760");
  write(c("ZEM/USER/P1/VORNE/ROAD.VOR"), "PROGRAM ROAD\r\nBEGIN\r\nEND ROAD\r\n");
  write(c("ZEM/USER/P1/VORNE/AXISCNFG.760"), "1\r\n7\r\n2 axes\r\n3\r\n0\r\n3\r\n");

  tui::session s(ZEM_PATH, {"zem"}, opts());
  ASSERT_TRUE(s.wait_for_at(0, 34, "KPX", 10000));
  bar_ready(s);
  s.send(tui::key::F(4));
  ASSERT_TRUE(s.wait_for(" ZEM-760 file mngt. (F) "));
  s.send("c");
  ASSERT_TRUE(s.wait_for(" F4-Errors! ", 10000));
  s.send(tui::key::F(1));
  ASSERT_TRUE(s.wait_for(" Select...            (S) "));
  s.send("s");
  ASSERT_TRUE(s.wait_for("ROAD"));
  s.send(tui::key::ENTER);
  ASSERT_TRUE(s.wait_until([&] { return fs::exists(c("ZEM/USER/P1/VORNE/ROAD.QOB")); }, 10000));
  std::string args = read(pc + "/GRVORCM1.ARGS");
  args = args.substr(0, args.find('\n'));
  std::string expected;
  for (const char* a : {"GRVORCM1", "-l", "-t1", "-b7", "-a2", "-f3", "-r0", "-c3", "road"}) expected += a + std::string(1, '\0');
  EXPECT_EQ(args, expected);
  s.send(tui::key::F(1));
  ASSERT_TRUE(s.wait_for(" Quit                 (Q) "));
  s.send("q");
  ASSERT_TRUE(s.wait_for(" F5-Configuration ", 10000));
  EXPECT_EQ(get16(read(c("ZEM/USER/P1/CONFIG.USR")), 4), 2);  // the last tool: Compile
  s.send(tui::key::F(1));
  ASSERT_TRUE(s.wait_for("Exit to DOS"));
  s.send("e");
  EXPECT_EQ(s.wait_exit(10000), 0);
}

}  // namespace
