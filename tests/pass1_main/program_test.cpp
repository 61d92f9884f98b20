// GRVORCM1 as the coordinator and the user run it: in a terminal, on a sample
// project, keys in, screen and files out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* clean_program = "PROGRAM CLEAN\nVAR\n  I : INTEGER\nBEGIN\n  I = 1\nEND CLEAN\n";
// J is undeclared (error 13) and the assignment has no value (a syntax error).
constexpr const char* bad_program = "PROGRAM BAD\nVAR\n  I : INTEGER\nBEGIN\n  J = 1\n  I = \nEND BAD\n";

// Each test gets its own PC directory, with drive C as a subdirectory and the project as the
// working directory. SetUp lays down the system files and the configuration; the test adds its
// sources and faults before it starts a session, because the program runs as a separate process
// that sees only what is on disk by then.
struct pass1_program : ::testing::Test {
  fs::path pc, project;

  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // trees.
    pc = fs::temp_directory_path() / ("p1main_" + std::to_string(::getpid()) + "_" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a tree left by a killed run could still be here and would
    // bring old output files into the test.
    fs::remove_all(pc);
    project = pc / "C" / "ZEM" / "USER" / "DEMO";
    fs::create_directories(project);
    for (const char* dir : {"QUOB", "ZEM760"}) {
      fs::create_directories(pc / "C" / "ZEM" / "SYSTEM" / dir);
      for (const auto& f : fs::directory_iterator(fs::path(SYMBOL_FILES_DIR) / dir))
        fs::copy_file(f.path(), pc / "C" / "ZEM" / "SYSTEM" / dir / f.path().filename());
    }
    // The rest of the record stays zero, which also ends the project name, since memcpy copies its
    // four letters without a terminator.
    std::vector<uint8_t> status(274, 0);
    std::memcpy(status.data(), "DEMO", 4);
    status[129] = 3;  // colour video mode
    write(pc / "C" / "ZEM" / "STATUS.GRV", status);
    std::vector<uint8_t> config(264, 0);
    config[0] = 1;
    std::memcpy(config.data() + 6, "DEMO", 4);
    // The revision text starts at 253 and the number at 260, so the text has room for seven bytes
    // before the number overwrites it.
    std::memcpy(config.data() + 253, SYSTEM_REVISION, std::strlen(SYSTEM_REVISION));
    // The low byte comes first: 0x02 and 0x01 make 0x0102, the value the header test expects back.
    config[260] = 0x02;  // revision number 0x0102
    config[261] = 0x01;
    write(project / "CONFIG.USR", config);
  }
  void TearDown() override { fs::remove_all(pc); }

  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // session can read it.
  static void write(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  void source(const char* name, const char* text) { std::ofstream(project / name, std::ios::binary) << text; }
  // A file that cannot be opened reads as an empty string, so the tests assert that a file exists
  // before they search its text.
  static std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  bool exists(const char* name) const { return fs::exists(project / name); }

  tui::options opts() const {
    tui::options o;
    o.zempc = pc.string();
    o.cwd = project.string();
    return o;
  }
  // Puts the program's own name in front, so the cases list only what a user would type after it.
  std::vector<std::string> args(std::vector<std::string> a) const {
    a.insert(a.begin(), "GRVORCM1");
    return a;
  }
};

// Puts together four bytes, lowest first: 02 01 00 00 gives 0x0102. Each char goes through uint8_t
// because a signed one, such as 0xFE, would otherwise spread its sign over the upper bits. The
// caller must make sure that at + 3 lies inside the string.
uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

TEST_F(pass1_program, clean_program_writes_the_icode_and_the_listing_and_no_error_file) {
  source("CLEAN.VOR", clean_program);
  tui::session s(GRVORCM1_PATH, args({"-c1", "-t2", "-b3", "-a2", "-f5", "-r4", "-d", "-l", "CLEAN"}), opts());
  // No key is sent, so the run can end only if no box waits for one. The files are examined after
  // the exit, when they are complete.
  ASSERT_EQ(s.wait_exit(), 0) << s.text();
  EXPECT_NE(s.output().find(" KPX Compiler Pass 1 "), std::string::npos);
  EXPECT_NE(s.output().find("File: CLEAN"), std::string::npos);
  EXPECT_EQ(s.output().find("Total number of"), std::string::npos);
  EXPECT_NE(s.output().find("Creating list file..."), std::string::npos);
  EXPECT_FALSE(exists("ERRORS.ERR"));
  ASSERT_TRUE(exists("CLEAN.LIS"));
  EXPECT_NE(read(project / "CLEAN.LIS").find("PROGRAM CLEAN"), std::string::npos);
  ASSERT_TRUE(exists("CLEAN.ICD"));
  // The header carries the switches and the project's revision number.
  std::string icd = read(project / "CLEAN.ICD");
  // Eight words of four bytes. The assertion also keeps le32 within the string in the loop below.
  ASSERT_GE(icd.size(), 32u);
  // The first six words are the values of -c, -t, -b, -a, -f and -r in the order given above; the
  // last is the revision number stored by SetUp.
  const uint32_t header[8] = {1, 2, 3, 2, 5, 4, 1, 0x0102};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(le32(icd, size_t(4 * i)), header[i]) << "header word " << i + 1;
}

TEST_F(pass1_program, without_the_listing_switch_no_listing) {
  source("CLEAN.VOR", clean_program);
  // The base comes before the switch here, so their order on the command line is free.
  tui::session s(GRVORCM1_PATH, args({"CLEAN", "-c1"}), opts());
  ASSERT_EQ(s.wait_exit(), 0) << s.text();
  EXPECT_EQ(s.output().find("Creating list file..."), std::string::npos);
  EXPECT_TRUE(exists("CLEAN.ICD"));
  EXPECT_FALSE(exists("CLEAN.LIS"));
  EXPECT_FALSE(exists("ERRORS.ERR"));
}

TEST_F(pass1_program, errors_give_exit_1_the_error_file_and_the_listing_and_no_icode) {
  source("BAD.VOR", bad_program);
  // With this file in place, its absence at the end shows that a failed compile removes old i-code
  // and does not merely write none.
  write(project / "BAD.ICD", {1, 2, 3});  // from an earlier run
  tui::session s(GRVORCM1_PATH, args({"-c1", "-l", "-v", "BAD"}), opts());
  // One error for the undeclared J and one for the assignment without a value.
  ASSERT_TRUE(s.wait_for("Total number of errors:    2")) << s.text();
  ASSERT_TRUE(s.wait_for("Press any key to continue..."));
  EXPECT_TRUE(s.running());  // the totals box waits for its key
  s.send(" ");
  ASSERT_EQ(s.wait_exit(), 1) << s.text();
  EXPECT_NE(s.output().find("File: BAD"), std::string::npos);
  ASSERT_TRUE(exists("ERRORS.ERR"));
  std::string errors = read(project / "ERRORS.ERR");
  EXPECT_NE(errors.find("Summary of errors for file: BAD"), std::string::npos);
  // J = 1 is the fifth line of bad_program, counted from 1.
  EXPECT_NE(errors.find("line #5 near \"J\""), std::string::npos);
  ASSERT_TRUE(exists("BAD.LIS"));
  std::string listing = read(project / "BAD.LIS");
  EXPECT_NE(listing.find("ERROR #13"), std::string::npos);
  // -v: the control's explanation of the error.
  EXPECT_NE(listing.find("Every variable must be declared in a VAR section"), std::string::npos) << listing;
  EXPECT_FALSE(exists("BAD.ICD"));
}

// The coordinator looks for the files by DOS rules: an existing spelling of a
// name is written over, never joined by an upper-case twin.
TEST_F(pass1_program, existing_spellings_of_the_output_names_are_reused) {
  source("bad.vor", bad_program);
  std::ofstream(project / "errors.err") << "old";
  std::ofstream(project / "bad.lis") << "old";
  std::ofstream(project / "bad.icd") << "old";
  tui::session s(GRVORCM1_PATH, args({"-c1", "-l", "bad"}), opts());
  ASSERT_TRUE(s.wait_for("Press any key to continue...")) << s.text();
  s.send(" ");
  ASSERT_EQ(s.wait_exit(), 1);
  std::vector<std::string> names;
  // Directory order is unspecified, hence the sort; capitals come before small letters in it.
  // Comparing the whole list catches an upper-case twin of any output, and also shows that bad.icd
  // went away because of the errors.
  for (const auto& f : fs::directory_iterator(project)) names.push_back(f.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CONFIG.USR", "bad.lis", "bad.vor", "errors.err"}));
  EXPECT_NE(read(project / "errors.err").find("Summary of errors for file: bad"), std::string::npos);
  EXPECT_NE(read(project / "bad.lis").find("PROGRAM BAD"), std::string::npos);
}

// Warnings never count as errors (CANCEL without ALL on control type 3 warns).
TEST_F(pass1_program, only_warnings_with_g_give_exit_0_the_icode_and_the_totals_box) {
  source("WARN.VOR", "PROGRAM WARN\nBEGIN\n  CANCEL\nEND WARN\n");
  // The -g switch makes the warning visible: the totals box opens and waits for a key although the
  // error count is 0.
  tui::session s(GRVORCM1_PATH, args({"-g", "-c3", "-a1", "-b1", "-f1", "WARN"}), opts());
  ASSERT_TRUE(s.wait_for("Total number of warnings:  1")) << s.text();
  EXPECT_NE(s.text().find("Total number of errors:    0"), std::string::npos) << s.text();
  s.send(" ");
  ASSERT_EQ(s.wait_exit(), 0) << s.text();
  EXPECT_TRUE(exists("WARN.ICD"));
  ASSERT_TRUE(exists("ERRORS.ERR"));
  // The heading says errors/warnings here, unlike the run without -g above.
  EXPECT_NE(read(project / "ERRORS.ERR").find("Summary of errors/warnings for file: WARN"), std::string::npos);
}

TEST_F(pass1_program, a_failed_icode_write_leaves_no_icode_and_exit_1) {
  source("CLEAN.VOR", clean_program);
  // The fault names the file by its DOS path, while the test looks for it under the project
  // directory. It has to be written before the session starts.
  std::ofstream(pc / "PC.CFG") << "FAIL_WRITE=C:\\ZEM\\USER\\DEMO\\CLEAN.ICD\n";
  tui::session s(GRVORCM1_PATH, args({"-c1", "-l", "CLEAN"}), opts());
  ASSERT_TRUE(s.wait_for("Could not open i-code file: CLEAN")) << s.text();
  s.send(" ");
  EXPECT_EQ(s.wait_exit(), 1);
  EXPECT_FALSE(exists("CLEAN.ICD"));
  EXPECT_TRUE(exists("CLEAN.LIS"));  // the listing came first
}

// Without the project's configuration there is no revision, so no symbol file
// can be named: the library's box, then the fatal error on the first file.
TEST_F(pass1_program, an_unreadable_project_configuration_ends_on_the_symbol_files) {
  source("CLEAN.VOR", clean_program);
  // The run stops before it compiles anything, yet this old file must be gone afterwards.
  write(project / "CLEAN.ICD", {1, 2, 3});  // from an earlier run
  fs::remove(project / "CONFIG.USR");
  tui::session s(GRVORCM1_PATH, args({"-c1", "CLEAN"}), opts());
  ASSERT_TRUE(s.wait_for("An internal file can not be opened")) << s.text();
  // Two boxes follow each other and each takes its own key, so the second key may be sent only
  // once the second box is up.
  s.send(" ");
  ASSERT_TRUE(s.wait_for("Could not open file: \\ZEM\\SYSTEM\\QUOB\\PDEF.IBM")) << s.text();
  s.send(" ");
  EXPECT_EQ(s.wait_exit(), 1);
  EXPECT_FALSE(exists("CLEAN.ICD"));
}

// The pass runs on the picture its caller left; it neither clears nor repaints it.
TEST_F(pass1_program, runs_on_the_screen_its_caller_left) {
  source("BAD.VOR", bad_program);
  {
    tui::session caller(HIDEMO_PATH, {"HIDEMO", "paint", "1"}, opts());
    ASSERT_TRUE(caller.wait_for_at(24, 70, "ready"));
    caller.send(" ");
    ASSERT_EQ(caller.wait_exit(), 0);
  }
  tui::session s(GRVORCM1_PATH, args({"-c1", "BAD"}), opts());
  ASSERT_TRUE(s.wait_for("Total number of errors:")) << s.text();
  // The caller wrote this word on row 24. It must still be there beneath the totals box.
  EXPECT_NE(s.row(24).find("ready"), std::string::npos) << s.text();
  s.send(" ");
  EXPECT_EQ(s.wait_exit(), 1);
}

// The arguments without the program name, and a piece of text that only the expected box shows.
struct fatal_case {
  std::vector<std::string> args;
  const char* shown;
};

TEST_F(pass1_program, fatal_errors_show_their_box_and_end_with_exit_1) {
  source("CLEAN.VOR", clean_program);
  const fatal_case cases[] = {
      {{"-dd", "CLEAN"}, "Invalid switch: -dd"},
      {{"-c1", "-z", "CLEAN"}, "Unrecognized switch: -z"},
      {{"-c1", "CLEAN", "MORE"}, "Filename base already found, unrecognized parameter: MORE"},
      {{"-c4", "CLEAN"}, "Illegal axis configuration file"},
      {{"-c1", "-t0", "CLEAN"}, "Illegal axis configuration file"},
      // No control type: no symbol directory to read from.
      {{"CLEAN"}, "Illegal axis configuration file"},
      {{"-c1", "NOSUCH"}, "Could not open source file: NOSUCH"},
  };
  for (const fatal_case& c : cases) {
    tui::session s(GRVORCM1_PATH, args(c.args), opts());
    ASSERT_TRUE(s.wait_for(c.shown)) << c.shown << "\n" << s.text();
    ASSERT_TRUE(s.wait_for("Compilation aborted."));
    ASSERT_TRUE(s.wait_for("Press any key to continue..."));
    // The usage line is expected only for faults in the form of the command line. The test goes by
    // the wording and is case-sensitive: "Could not open source file" contains no "Filename", so
    // no usage line may appear there.
    bool usage = std::string(c.shown).find("switch") != std::string::npos ||
                 std::string(c.shown).find("Filename") != std::string::npos;
    // Comparing the two truth values catches a usage line that is missing as well as one that does
    // not belong.
    EXPECT_EQ(s.text().find("Usage: qbvorcm1 -w -n -l -v -d -i filebase") != std::string::npos, usage) << s.text();
    s.send(" ");
    EXPECT_EQ(s.wait_exit(), 1) << c.shown;
    EXPECT_FALSE(exists("CLEAN.ICD")) << c.shown;
    EXPECT_FALSE(exists("ERRORS.ERR")) << c.shown;
  }
}

TEST_F(pass1_program, without_a_base_the_user_picks_the_source) {
  source("CLEAN.VOR", clean_program);
  tui::session s(GRVORCM1_PATH, args({"-c1"}), opts());
  // Keys go out only after the list is on the screen. CLEAN.VOR is the only source, so ENTER takes
  // it without any movement.
  ASSERT_TRUE(s.wait_for("CLEAN.VOR")) << s.text();
  EXPECT_NE(s.output().find(" Select file to compile... "), std::string::npos);
  s.send(tui::key::ENTER);
  ASSERT_EQ(s.wait_exit(), 0) << s.text();
  EXPECT_NE(s.output().find("File: CLEAN"), std::string::npos);
  EXPECT_TRUE(exists("CLEAN.ICD"));
}

TEST_F(pass1_program, cancelled_selection_is_fatal_8) {
  source("CLEAN.VOR", clean_program);
  tui::session s(GRVORCM1_PATH, args({"-c1"}), opts());
  ASSERT_TRUE(s.wait_for("CLEAN.VOR")) << s.text();
  s.send(tui::key::ESC);
  ASSERT_TRUE(s.wait_for("Compilation terminated by operator.")) << s.text();
  s.send(" ");
  EXPECT_EQ(s.wait_exit(), 1);
  EXPECT_FALSE(exists("CLEAN.ICD"));
}

TEST_F(pass1_program, no_source_to_pick_is_fatal_8) {
  // No source is written, so the project holds just its configuration. The empty list has a box of
  // its own before the fatal one, hence two keys.
  tui::session s(GRVORCM1_PATH, args({"-c1"}), opts());
  ASSERT_TRUE(s.wait_for("No files exist!")) << s.text();
  s.send(" ");
  ASSERT_TRUE(s.wait_for("Compilation terminated by operator.")) << s.text();
  s.send(" ");
  EXPECT_EQ(s.wait_exit(), 1);
}

}  // namespace
