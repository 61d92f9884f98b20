// The coordinator with the real compiler passes on a ZEM-740 project: a clean
// program becomes an object file and a listing, a program with errors leaves
// ERRORS.ERR for F4 and no object file.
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

// Declares its one variable and assigns it once, so pass 1 has nothing to report and pass 2 gets
// to run.
constexpr const char* clean_program = "PROGRAM CLEAN\nVAR\n  I : INTEGER\nBEGIN\n  I = 1\nEND CLEAN\n";
// Holds two mistakes: J is assigned but never declared, and the second assignment has nothing
// after its equals sign. The test waits for a total of exactly 2, so an edit here must keep that
// number.
constexpr const char* bad_program = "PROGRAM BAD\nVAR\n  I : INTEGER\nBEGIN\n  J = 1\n  I = \nEND BAD\n";

// Builds a whole project P1 on a temporary drive C: symbol files, both real passes, defaults,
// configuration and status. The coordinator then starts as if the shell had just opened the
// project's Compile utility.
class crd_road : public ::testing::Test {
 protected:
  std::string pc;
  void SetUp() override {
    pc = zt::make_temp_pc("zemroad");
    ASSERT_FALSE(pc.empty());
    fs::create_directories(c("ZEM/USER/P1/VORNE"));
    fs::create_directories(c("ZEM/SYSTEM/QUOB"));
    // Takes the entries of this one folder without descending, so the symbol files must lie
    // directly in it.
    for (const auto& f : fs::directory_iterator(fs::path(SYMBOL_FILES_DIR) / "QUOB"))
      fs::copy_file(f.path(), c("ZEM/SYSTEM/QUOB/" + f.path().filename().string()));
    fs::copy_file(GRVORCM1_PATH, c("ZEM/SYSTEM/GRVORCM1.EXE"));
    fs::copy_file(GRVORCM2_PATH, c("ZEM/SYSTEM/GRVORCM2.EXE"));
    // Listing on, the other options at their defaults.
    write(c("ZEM/SYSTEM/QUOB/VORNE.DEF"), std::string("\0\0\2\0\4\0\0\0\x09\0\x0a\0\x0d\0\x0f\0", 16));
    std::vector<uint8_t> cfg = zt::config_bytes({});
    // The revision goes in without its NUL. Seven characters fit from offset 253 before byte 260,
    // which is set next.
    std::memcpy(&cfg[253], SYSTEM_REVISION, std::strlen(SYSTEM_REVISION));
    cfg[260] = 0x02;
    cfg[261] = 0x01;
    write(c("ZEM/USER/P1/CONFIG.USR"), std::string(cfg.begin(), cfg.end()));
    std::vector<uint8_t> st = zt::status_bytes({.utility = "Compile", .utility_status = 1});
    write(c("ZEM/STATUS.GRV"), std::string(st.begin(), st.end()));
  }
  void TearDown() override { zt::remove_tree(pc); }
  std::string c(const std::string& rel) const { return pc + "/C/" + rel; }
  std::string vorne(const std::string& name) const { return c("ZEM/USER/P1/VORNE/" + name); }
  void write(const std::string& host, const std::string& bytes) const { zt::write_file(host, bytes); }
  // Lists the folder anew at each call and ignores case, so a test passes whichever case a pass
  // gives its output names on a host that tells case apart.
  bool exists_nocase(const std::string& name) const {
    for (const auto& e : fs::directory_iterator(c("ZEM/USER/P1/VORNE"))) {
      std::string n = e.path().filename().string();
      if (n.size() == name.size() && strcasecmp(n.c_str(), name.c_str()) == 0) return true;
    }
    return false;
  }
  tui::options opts() const {
    tui::options o;
    o.zempc = pc;
    o.cwd = c("ZEM/USER/P1/VORNE");
    return o;
  }
  // Returns once the name is typed, not when the compile is done, so the caller must wait for a
  // pass's text. A failed ASSERT in here leaves only this helper; the test itself goes on.
  void compile(tui::session& s, const std::string& name) {
    s.send(tui::key::F(1));
    ASSERT_TRUE(s.wait_for(" Select...            (S) "));
    s.send("s");
    ASSERT_TRUE(s.wait_for(" Select file to compile... "));
    s.send(name + "\r");
  }
};

TEST_F(crd_road, clean_and_faulty_programs) {
  write(vorne("CLEAN.VOR"), clean_program);
  write(vorne("BAD.VOR"), bad_program);
  tui::session s(GRVORCRD_PATH, {"GRVORCRD"}, opts());
  ASSERT_TRUE(s.wait_for(" F4-Errors! "));
  compile(s, "CLEAN");
  // Pass 2's totals wait for a key.
  ASSERT_TRUE(s.wait_for("Compile Completed Without Errors", 20000));
  ASSERT_TRUE(s.wait_for("Press any key to continue..."));
  s.send("x");
  // The file checks below count only after pass 2 has left the screen; before that its i-code file
  // could still be there.
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("KPX COMPILER PASS 2") == std::string::npos; }, 20000));
  EXPECT_TRUE(exists_nocase("CLEAN.QOB"));
  EXPECT_TRUE(exists_nocase("CLEAN.LIS"));
  EXPECT_FALSE(exists_nocase("CLEAN.ICD"));  // pass 2 always removes the i-code
  EXPECT_FALSE(exists_nocase("ERRORS.ERR"));

  // Same session as the clean run. The check above found no ERRORS.ERR, so the one found later
  // comes from this compile.
  compile(s, "BAD");
  // Pass 1 shows its errors and the count, then waits for a key.
  ASSERT_TRUE(s.wait_for("Total number of errors:    2", 20000));
  ASSERT_TRUE(s.wait_for("Press any key to continue..."));
  s.send("x");
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Total number of errors") == std::string::npos; }, 20000));
  EXPECT_TRUE(exists_nocase("ERRORS.ERR"));
  // F4 is enabled by the error file at the next menu round; it shows the file.
  ASSERT_TRUE(s.wait_until([&] { return s.cell(1, 32).attr == s.cell(1, 2).attr; }, 20000));
  s.send(tui::key::F(4));
  ASSERT_TRUE(s.wait_for(" Select Display Option  "));
  // Its first lines are on the screen.
  std::string errors;
  for (const auto& e : fs::directory_iterator(c("ZEM/USER/P1/VORNE")))
    if (strcasecmp(e.path().filename().c_str(), "ERRORS.ERR") == 0) {
      std::ifstream in(e.path());
      // Reads on until a line still has text after its trailing CR and blanks are stripped; a
      // blank first line thus becomes empty and is passed over.
      while (errors.empty() && std::getline(in, errors))
        while (!errors.empty() && (errors.back() == '\r' || errors.back() == ' ')) errors.pop_back();
    }
  errors.erase(0, errors.find_first_not_of(" \t"));
  ASSERT_FALSE(errors.empty());
  // Compares at most 40 characters, so a long message cut at the screen's edge still matches.
  EXPECT_NE(s.text().find(errors.substr(0, 40)), std::string::npos) << errors;
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_until([&] { return s.text().find("Select Display Option") == std::string::npos; }));
  // With errors in pass 1 there must be no object file, even though the clean compile before it
  // left one of its own.
  EXPECT_FALSE(exists_nocase("BAD.QOB"));
  s.send(tui::key::F(1));
  ASSERT_TRUE(s.wait_for(" Quit                 (Q) "));
  s.send("q");
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
