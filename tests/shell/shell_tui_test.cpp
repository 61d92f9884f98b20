// GRV as the user meets it: in a pseudo-terminal, keys in, screen and files out.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "test_pc.h"

namespace fs = std::filesystem;

namespace {

using zt::put16;
using zt::put_text;

// The defaults describe a shell with no project open, so write_status({}) gives a valid status
// file and a test sets only the fields it cares about.
struct status_fields {
  std::string project = "none", application = "none", utility = "none", control = "VELLO";
  int project_status = 0, application_status = 0, control_type = 0, video_mode = 3, beeper = 0;
};


// Each test gets its own temporary PC with the shell and its help file installed on drive C. Files
// the shell should find at start must be written before the session is created.
class grv : public ::testing::Test {
 protected:
  std::string pc;

  void SetUp() override {
    pc = zt::make_temp_pc("zemgrv");
    // A fatal failure in SetUp keeps the test body from running, so no test works on an empty
    // path.
    ASSERT_FALSE(pc.empty());
    fs::create_directories(pc + "/C/ZEM/SYSTEM");
    fs::create_directories(pc + "/C/ZEM/USER");
    fs::copy_file(GRV_PATH, pc + "/C/ZEM/SYSTEM/GRV.EXE");
    fs::copy_file(HELP_PATH, pc + "/C/ZEM/SYSTEM/GRVHELP.HLP");
  }
  void TearDown() override { zt::remove_tree(pc); }

  std::string c(const std::string& rel) const { return pc + "/C/" + rel; }
  void write(const std::string& rel, const std::string& bytes) const { zt::write_file(c(rel), bytes); }
  std::vector<uint8_t> read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Builds the 274-byte status record. The names start 19 bytes apart at 0, 19 and 38, which ends
  // them at 57, where the 16-bit values begin. Offsets are fixed, and every byte not set here
  // stays zero. Tests read the values back with status16 at the same offsets.
  void write_status(const status_fields& s) const {
    std::vector<uint8_t> b(274, 0);
    put_text(b, 0, s.project);
    put_text(b, 19, s.application);
    put_text(b, 38, s.utility);
    put16(b, 57, s.project_status);
    put16(b, 59, s.application_status);
    put16(b, 127, s.beeper);
    put16(b, 129, s.video_mode);
    put_text(b, 131, s.control);
    put16(b, 150, s.control_type);
    write("ZEM/STATUS.GRV", std::string(b.begin(), b.end()));
  }
  // The project's own record: control type at 0, application at 2, name at 6. Offset 4 stays zero
  // here; the loader test reads it as the index of the launched tool.
  void write_config(const std::string& project, int type, int application) const {
    std::vector<uint8_t> b(264, 0);
    put16(b, 0, type);
    put16(b, 2, application);
    put_text(b, 6, project);
    write("ZEM/USER/" + project + "/CONFIG.USR", std::string(b.begin(), b.end()));
  }
  // A KPX project P1 of a ZEM-740, open with its KPX application.
  void open_kpx_project() const {
    // The project folder comes first, since CONFIG.USR is written into it.
    fs::create_directories(c("ZEM/USER/P1/VORNE"));
    fs::create_directories(c("ZEM/USER/P1/QPR"));
    write_config("P1", 1, 1);
    status_fields s;
    s.project = "P1";
    s.application = "KPX      ";
    // 1 marks the project and the application as open, 0 as not open. The control type has to
    // match the one given to write_config above.
    s.project_status = s.application_status = 1;
    s.control = "Quob";
    s.control_type = 1;
    write_status(s);
  }
  tui::options opts() const {
    tui::options o;
    o.zempc = pc;
    o.cwd = c("");
    return o;
  }
  // Reads a little-endian 16-bit value. There is no bounds check, so at + 1 must lie inside the
  // vector.
  static int status16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
};

// The first screen without a status file: its box, then help topic 1.
void pass_start_boxes(tui::session& s) {
  ASSERT_TRUE(s.wait_for_at(12, 12, "The file 'STATUS.GRV' can not be opened for reading"));
  s.send("x");
  ASSERT_TRUE(s.wait_for("Welcome to the ZEM workstation"));
  s.send(tui::key::ESC);
  // Waits until the topic is gone, so that the caller's next key goes to the shell and not to the
  // help screen.
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Welcome") == std::string::npos; }));
}

TEST_F(grv, fresh_start_reports_the_missing_status_and_shows_the_bar) {
  tui::session s(GRV_PATH, {"GRV"}, opts());
  pass_start_boxes(s);
  // Column 22 lies in the F3 title. Once it has the disabled colour the bar has its final state,
  // and the checks below cannot catch a half-drawn screen.
  ASSERT_TRUE(s.wait_until([&] { return s.cell(1, 22).attr == 0x19; }));
  EXPECT_EQ(s.row(0).substr(2, 7), " Proj: ");
  EXPECT_EQ(s.row(0).substr(9, 4), "none");
  EXPECT_EQ(s.row(0).substr(34, 4), "none");
  EXPECT_EQ(s.row(0).substr(59, 4), "none");
  EXPECT_EQ(s.row(1).substr(0, 21), " F1-File  F2-Project ");
  EXPECT_EQ(s.row(1).substr(21, 16), " F3-Application ");
  // Colour set of BIOS mode 3: enabled titles 0x1F, disabled 0x19 (no project: F3, F4).
  EXPECT_EQ(s.cell(1, 2).attr, 0x1F);
  EXPECT_EQ(s.cell(1, 24).attr, 0x19);
  EXPECT_EQ(s.cell(1, 40).attr, 0x19);
  // SetUp writes no status file, so the shell has created this one itself, in the full record
  // size.
  EXPECT_EQ(fs::file_size(c("ZEM/STATUS.GRV")), 274u);
  // F1's file items are disabled without an application, About and Exit are not.
  s.send(tui::key::F(1));
  ASSERT_TRUE(s.wait_for_at(3, 1, " About             (?) "));
  // A null entry stands for a separator row. Thirteen entries from screen row 3 on put Type, index
  // 10, on row 13 and Exit to DOS, index 12, on row 15.
  const char* items[] = {" About             (?) ", nullptr, " Copy file...      (C) ", " Rename file...    (R) ",
                         " Delete file...    (D) ", " Copy from proj... (F) ", nullptr,
                         " Print...          (P) ", " Print cancel      (X) ", nullptr,
                         " Type...           (T) ", nullptr, " Exit to DOS       (E) "};
  for (int i = 0; i < 13; ++i) {
    // Character 196 is the horizontal line of code page 437, which is why the row is read with
    // row437.
    std::string want = items[i] ? items[i] : std::string(23, char(196));
    EXPECT_EQ(s.row437(3 + i).substr(1, 23), want) << i;
  }
  // In an open menu 0x71 is an enabled item and 0x73 a disabled one.
  EXPECT_EQ(s.cell(3, 3).attr, 0x71);
  EXPECT_EQ(s.cell(5, 3).attr, 0x73);
  EXPECT_EQ(s.cell(13, 3).attr, 0x73);  // Type
  EXPECT_EQ(s.cell(15, 3).attr, 0x71);  // Exit to DOS
  s.send("e");
  // Started directly, the shell ends with 99 on Exit to DOS. Under the loader that end of the
  // system becomes exit code 0, as the loader test shows.
  EXPECT_EQ(s.wait_exit(), 99);
}

TEST_F(grv, alt_h_shows_topic_2_and_esc_restores_the_cells) {
  write_status({});
  tui::session s(GRV_PATH, {"GRV"}, opts());
  ASSERT_TRUE(s.wait_for("Welcome to the ZEM workstation"));
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Welcome") == std::string::npos; }));
  // The main loop's bar: F3 disabled without a project.
  ASSERT_TRUE(s.wait_until([&] { return s.cell(1, 22).attr == 0x19; }));
  // The snapshot of text and all 25 x 80 attributes is taken only after the bar has settled. Taken
  // earlier, it would differ from the restored screen for reasons that have nothing to do with
  // help.
  std::string before = s.text();
  std::vector<tui::screen_cell> cells;
  for (int r = 0; r < 25; ++r)
    for (int col = 0; col < 80; ++col) cells.push_back(s.cell(r, col));
  s.send(tui::key::alt('h'));
  ASSERT_TRUE(s.wait_for_at(10, 0, " Using the menus"));
  ASSERT_TRUE(s.wait_for_at(2, 56, "   HELP selections    "));
  EXPECT_EQ(s.row437(8), std::string(80, char(205)));
  s.send(tui::key::ESC);
  // Text is compared by waiting, since the restore takes time. Only then are the attributes
  // compared, with cell r, col at index r * 80 + col.
  ASSERT_TRUE(s.wait_until([&] { return s.text() == before; }));
  for (int r = 0; r < 25; ++r)
    for (int col = 0; col < 80; ++col) EXPECT_EQ(s.cell(r, col).attr, cells[size_t(r * 80 + col)].attr) << r << "," << col;
  // SetUp copies only the help text, so the pointer file was made by the shell when help was used.
  EXPECT_EQ(fs::exists(c("ZEM/SYSTEM/GRVHELP.PTR")), true);
}

TEST_F(grv, help_pages_forward_and_back_up_to_page_99) {
  // Text behind a marker on the same line is the topic's first line, on screen row 9. Topic 1 has
  // a line end after its marker, so "short" appears on row 10, while L0001 follows {2} directly
  // and appears on row 9.
  std::string help = "{1}\r\nshort\r\n{2}";
  // A page shows 14 lines, rows 9 to 22. 99 pages hold 1386 lines and the topic has 1406, so
  // paging stops because of the page limit and not because the text ends.
  for (int i = 1; i <= 99 * 14 + 20; ++i) {
    char line[24];
    std::snprintf(line, sizeof line, "L%04d\r\n", i);
    help += line;
  }
  write("ZEM/SYSTEM/GRVHELP.HLP", help + "{3}\r\n");
  status_fields st;
  write_status(st);
  tui::session s(GRV_PATH, {"GRV"}, opts());
  ASSERT_TRUE(s.wait_for_at(10, 0, "short"));
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("short") == std::string::npos; }));
  s.send(tui::key::alt('h'));
  ASSERT_TRUE(s.wait_for_at(9, 0, "L0001"));
  EXPECT_EQ(s.row(22).substr(0, 5), "L0014");
  for (int page = 2; page <= 99; ++page) {
    s.send(tui::key::PGDN);
    char first[24];
    // Page p starts at line (p - 1) * 14 + 1: L0015 for page 2, L1373 for page 99. Each page is
    // awaited before the next key is sent.
    std::snprintf(first, sizeof first, "L%04d", (page - 1) * 14 + 1);
    ASSERT_TRUE(s.wait_for_at(9, 0, first)) << page;
  }
  // Page 99 is the last: Next Page is disabled, PgDn only beeps.
  s.send(tui::key::PGDN);
  // If the extra PgDn had moved on, this PgUp would land on page 99 and show L1373. Page 98 starts
  // at 97 * 14 + 1 = 1359 and ends at 1372.
  s.send(tui::key::PGUP);
  ASSERT_TRUE(s.wait_for_at(9, 0, "L1359"));
  EXPECT_EQ(s.row(22).substr(0, 5), "L1372");
  s.send(tui::key::PGUP);
  ASSERT_TRUE(s.wait_for_at(9, 0, "L1345"));
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("L1345") == std::string::npos; }));
}

TEST_F(grv, without_help_file_alt_h_shows_its_box) {
  fs::remove(c("ZEM/SYSTEM/GRVHELP.HLP"));
  write_status({});
  tui::session s(GRV_PATH, {"GRV"}, opts());
  ASSERT_TRUE(s.wait_for_at(14, 28, "Can't find help file.")) << s.text();  // topic 1 at start
  s.send("x");
  // The first box must be gone before Alt-H, or the last check could match the old box instead of
  // a new one.
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Can't find") == std::string::npos; }));
  s.send(tui::key::alt('h'));
  ASSERT_TRUE(s.wait_for_at(14, 28, "Can't find help file."));
}

TEST_F(grv, video2_selects_its_attribute_set_and_is_stored) {
  write_status({});
  tui::session s(GRV_PATH, {"GRV", "video2"}, opts());
  ASSERT_TRUE(s.wait_for("Welcome to the ZEM workstation"));
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Welcome") == std::string::npos; }));
  // 0x70 is the enabled title in this attribute set, against 0x1F in the set for BIOS mode 3.
  ASSERT_TRUE(s.wait_until([&] { return s.cell(1, 2).attr == 0x70; }));
  // Offset 129 is the video mode of the status record. The argument replaces the 3 that
  // write_status put there.
  EXPECT_EQ(status16(read(c("ZEM/STATUS.GRV")), 129), 91);
}

// Each round starts the shell in one BIOS mode and follows it to the exit. For mode 5 the status
// file stores 2, VIDEO.STA reads 2 while the shell runs, and 5 again after Exit to DOS.
TEST_F(grv, bios_modes_map_to_the_stored_video_mode_and_exit_restores_the_mode) {
  write_status({});
  struct {
    int bios, stored, running;
  } cases[] = {{0, 2, 2}, {5, 2, 2}, {6, 2, 2}, {1, 3, 3}, {4, 3, 3}, {3, 3, 3}, {7, 7, 7}};
  for (auto& m : cases) {
    SCOPED_TRACE(m.bios);
    // The previous round leaves its mode in this file, which must not carry over into the next
    // start.
    fs::remove(pc + "/VIDEO.STA");
    std::ofstream(pc + "/PC.CFG") << "VIDEO_MODE=" << m.bios << "\n";
    tui::session s(GRV_PATH, {"GRV"}, opts());
    ASSERT_TRUE(s.wait_for("Welcome to the ZEM workstation"));
    EXPECT_EQ(status16(read(c("ZEM/STATUS.GRV")), 129), m.stored);
    std::vector<uint8_t> mode = read(pc + "/VIDEO.STA");
    // While the shell runs, the file is checked only if the mode had to change. If BIOS mode and
    // running mode are equal, nothing is required of it yet.
    if (m.bios != m.running) {
      EXPECT_EQ(std::string(mode.begin(), mode.end()), std::to_string(m.running) + "\n");
    }
    s.send(tui::key::ESC);
    ASSERT_TRUE(s.wait_until([&] { return s.text().find("Welcome") == std::string::npos; }));
    s.send(tui::key::F(1));
    ASSERT_TRUE(s.wait_for("Exit to DOS"));
    s.send("E");
    EXPECT_EQ(s.wait_exit(), 99);
    // Read again only after the process has ended, because the old mode is put back on the way
    // out.
    mode = read(pc + "/VIDEO.STA");
    EXPECT_EQ(std::string(mode.begin(), mode.end()), std::to_string(m.bios) + "\n");
  }
}

TEST_F(grv, about_lists_the_installed_families) {
  write_status({});
  // The '*' line and the five lines after it are an entry and are skipped, which leaves PKG21 as
  // the revision. No other family gets a revision file, so ZEM-760 must not be listed.
  write("ZEM/SYSTEM/QUOB/FIRMWARE.REV", "*ZEM-740 release\r\nQ3.00\r\na\r\nb\r\n1\r\n2\r\nPKG21\r\n");
  tui::session s(GRV_PATH, {"GRV"}, opts());
  ASSERT_TRUE(s.wait_for("Welcome to the ZEM workstation"));
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Welcome") == std::string::npos; }));
  s.send(tui::key::F(1));
  ASSERT_TRUE(s.wait_for("About"));
  s.send("?");
  ASSERT_TRUE(s.wait_for("     ZEM-740 GRV   - Revision PKG21 "));
  EXPECT_NE(s.text().find("Outer Shell   - Revision 2.00"), std::string::npos);
  EXPECT_EQ(s.text().find("ZEM-760"), std::string::npos);
  s.send("x");
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Outer Shell") == std::string::npos; }));
}

TEST_F(grv, enabling_is_refreshed_after_an_action_but_not_after_esc) {
  write_status({});
  tui::session s(GRV_PATH, {"GRV"}, opts());
  ASSERT_TRUE(s.wait_for("Welcome to the ZEM workstation"));
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Welcome") == std::string::npos; }));
  // Opens the F2 menu, takes the colour of its Open item and leaves with Esc, so that measuring
  // runs no action. It uses EXPECT because ASSERT returns without a value and cannot stand in a
  // function that returns one.
  auto open_item_attr = [&] {
    s.send(tui::key::F(2));
    EXPECT_TRUE(s.wait_for_at(7, 10, " Open...        (O) "));
    uint8_t a = s.cell(7, 12).attr;
    s.send(tui::key::ESC);
    EXPECT_TRUE(s.wait_until([&] { return s.text().find("Open...") == std::string::npos; }));
    return a;
  };
  EXPECT_EQ(open_item_attr(), 0x73);  // no project in \ZEM\USER
  // The folder appears while the shell is running. The shell notices it only after an action has
  // run, here the About box, and the item then turns from 0x73 to 0x71.
  fs::create_directories(c("ZEM/USER/NEWPROJ"));
  EXPECT_EQ(open_item_attr(), 0x73);  // Esc ran nothing
  s.send(tui::key::F(1));
  ASSERT_TRUE(s.wait_for("About"));
  s.send("?");
  ASSERT_TRUE(s.wait_for("Outer Shell"));
  s.send("x");
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Outer Shell") == std::string::npos; }));
  EXPECT_EQ(open_item_attr(), 0x71);
}

TEST_F(grv, open_project_comes_back_with_its_application_and_tools) {
  open_kpx_project();
  // Nothing starts this program in the test; its presence is what enables the menu item.
  write("ZEM/SYSTEM/GRVOREDT.EXE", "#!/bin/sh\nexit 0\n");
  tui::session s(GRV_PATH, {"GRV"}, opts());
  ASSERT_TRUE(s.wait_for_at(0, 9, "P1"));
  EXPECT_EQ(s.row(0).substr(34, 3), "KPX");
  // F4 enabled with an application
  ASSERT_TRUE(s.wait_until([&] { return s.row(1).find("F5-Configuration") != std::string::npos; }));
  EXPECT_EQ(s.cell(1, 40).attr, 0x1F);
  s.send(tui::key::F(4));
  ASSERT_TRUE(s.wait_for(" KPX Syntax Edit    (M) "));
  int row = -1, col = -1;
  // The item's place is searched for instead of fixed. If no row has it, row stays -1 and the
  // check below stops the test before a cell is read with it.
  for (int r = 2; r < 10 && row < 0; ++r) {
    size_t at = s.row437(r).find("KPX Syntax Edit");
    if (at != std::string::npos) row = r, col = int(at);
  }
  ASSERT_GE(row, 0);
  EXPECT_EQ(s.cell(row, col).attr, 0x71);          // its program is installed
  EXPECT_EQ(s.cell(row + 2, col).attr, 0x73);      // Compile: no .VOR file
  s.send(tui::key::ESC);
}

// Each round lays down a good project and then spoils one thing in it, while STATUS.GRV still
// names P1 as open.
TEST_F(grv, bad_project_records_leave_no_project_open) {
  struct bad {
    const char* name;
    int type, application;
    bool make_dir;
  } cases[] = {{"control type outside the table", 9, 0, true},
               {"project folder gone", 1, 1, false},
               {"application beyond the family", 1, 7, true}};
  for (const bad& b : cases) {
    SCOPED_TRACE(b.name);
    fs::remove_all(c("ZEM/USER"));
    fs::create_directories(c("ZEM/USER"));
    open_kpx_project();
    write_config("P1", b.type, b.application);
    if (!b.make_dir) fs::remove_all(c("ZEM/USER/P1"));
    tui::session s(GRV_PATH, {"GRV"}, opts());
    // Only the missing folder brings up this box. It has to be dismissed before the start screen
    // can be awaited.
    if (!b.make_dir) {
      ASSERT_TRUE(s.wait_for("An internal file can not be opened"));
      s.send("x");
    }
    // A bad application costs only the application: the project stays open with status 1, the
    // application goes back to "none" with status 0, and F4 is disabled. The other two cases lose
    // the project as well.
    if (b.application == 7) {
      ASSERT_TRUE(s.wait_for_at(0, 9, "P1"));
      ASSERT_TRUE(s.wait_until([&] { return s.row(0).substr(34, 4) == "none"; }));
      ASSERT_TRUE(s.wait_until([&] { return s.row(1).find("F5-Configuration") != std::string::npos; }));
      std::vector<uint8_t> st = read(c("ZEM/STATUS.GRV"));
      EXPECT_EQ(status16(st, 57), 1);
      EXPECT_EQ(status16(st, 59), 0);
      EXPECT_EQ(s.cell(1, 40).attr, 0x19);  // F4 disabled
    } else {
      ASSERT_TRUE(s.wait_for("Welcome to the ZEM workstation"));  // no project: topic 1
      EXPECT_EQ(s.row(0).substr(9, 4), "none");
      // The shell must also have corrected the file, so that the next start does not meet the same
      // bad project.
      std::vector<uint8_t> st = read(c("ZEM/STATUS.GRV"));
      EXPECT_EQ(std::string(st.begin(), st.begin() + 4), "none");
      EXPECT_EQ(status16(st, 57), 0);
    }
  }
}

#ifdef ZEM_PATH
// The whole system through the real start command: a tool is handed to the
// loader, runs in the project's folder, the shell comes back, Exit to DOS ends it.
TEST_F(grv, through_the_loader_a_tool_runs_and_exit_ends_the_system) {
  fs::copy_file(GRVLOAD_PATH, c("ZEM/SYSTEM/GRVLOAD.EXE"));
  open_kpx_project();
  write("ZEM/SYSTEM/GRVOREDT.EXE", "#!/bin/sh\npwd > \"$ZEMPC/ran.txt\"\necho \"$#\" >> \"$ZEMPC/ran.txt\"\n");
  // Here the program really runs, so it needs its execute permission.
  fs::permissions(c("ZEM/SYSTEM/GRVOREDT.EXE"), fs::perms::owner_all);
  tui::session s(ZEM_PATH, {"zem"}, opts());
  ASSERT_TRUE(s.wait_for_at(0, 9, "P1", 10000));
  s.send(tui::key::F(4));
  ASSERT_TRUE(s.wait_for("KPX Syntax Edit"));
  s.send("m");
  ASSERT_TRUE(s.wait_until([&] { return fs::exists(pc + "/ran.txt"); }, 10000));
  // ran.txt exists as soon as the script opens it, before pwd has written its line. Waiting for
  // the shell's screen to return first makes sure the file is complete when it is read.
  ASSERT_TRUE(s.wait_for_at(0, 59, "none", 10000));
  std::vector<uint8_t> ran = read(pc + "/ran.txt");
  std::string text(ran.begin(), ran.end());
  // canonical resolves links in the temporary path, so the real folder is compared with what pwd
  // printed.
  EXPECT_EQ(text.substr(0, text.find('\n')), fs::canonical(c("ZEM/USER/P1/VORNE")).string());
  std::vector<uint8_t> config = read(c("ZEM/USER/P1/CONFIG.USR"));
  EXPECT_EQ(status16(config, 4), 0);  // the launched tool's index
  ASSERT_TRUE(s.wait_for_at(0, 34, "KPX"));
  s.send(tui::key::F(1));
  ASSERT_TRUE(s.wait_for("Exit to DOS"));
  s.send("e");
  EXPECT_EQ(s.wait_exit(10000), 0);
  // The terminal is given back: the normal screen again.
  EXPECT_NE(s.output().rfind("\033[?1049l"), std::string::npos);
}
#endif

}  // namespace

// STATUS.GRV cannot be written at start: the shell says so once its screen is
// up and goes on with the settings in memory.
TEST_F(grv, an_unwritable_status_file_is_reported_and_the_shell_goes_on) {
  write_status({});
  // The rule names the file by its DOS path, as the shell sees it, not by its place under the
  // temporary folder.
  std::ofstream(pc + "/PC.CFG") << "FAIL_WRITE=C:\\ZEM\\STATUS.GRV\n";
  tui::session s(GRV_PATH, {"GRV"}, opts());
  ASSERT_TRUE(s.wait_for("for write purposes")) << s.text();
  // The error box comes before the help topic, so it must be dismissed for the welcome text to
  // appear.
  s.send("x");
  ASSERT_TRUE(s.wait_for("Welcome to the ZEM workstation")) << s.text();
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Welcome") == std::string::npos; }));
  ASSERT_TRUE(s.wait_until([&] { return s.row(1).find("F5-Configuration") != std::string::npos; }));
  EXPECT_EQ(s.cell(1, 2).attr, 0x1F);
  // No exit was requested, so a process that has ended by now would mean the failed write stopped
  // the shell.
  EXPECT_TRUE(s.running());
}
