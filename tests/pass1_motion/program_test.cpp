// GRVORCM1 on motion programs of every control type, as the coordinator runs
// it: in a terminal, with the shipped system symbol files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

const char* motion_program(int type) {
  if (type == 3)
    return "PROGRAM M\nVAR P, Q : POSITION\n  PTH : PATH\n  I : INTEGER\nBEGIN\n"
           "  WITH $SPEED = 2.0 MOVE TO P VIA Q FULL CBC_DISABLE, ARM FIN [1] +,\n"
           "    WHEN DIN [2] + DO I = 1, CANCEL ALL\n    UNTIL AT POSITION Q THEN STOP ALL\n  ENDMOVE\n"
           "  MOVE ALONG PTH [1 .. 3], WHEN AT NODE [2] DO RESTORE\n  ENDMOVE\n"
           "  COMOVE\n    MOVE AXIS1 TO P\n    MOVE AXIS2 BY Q\n  ENDCOMOVE NOWAIT\n"
           "  WHEN FIN [3] - DO HOLD ALL\n  ENDWHEN\n"
           "  WAIT FOR DIN [4] + OR ERROR [*] AND NOT DIN [5]\nEND M\n";
  return "PROGRAM M\nVAR P : POSITION\n  I : INTEGER\nBEGIN\n"
         "  WITH $SPEED = 2.0 MOVE TO P NOWAIT, ARM FIN [1] +,\n"
         "    WHEN DIN [2] + DO I = 1, CANCEL\n    UNTIL AT POSITION P THEN STOP\n  ENDMOVE\n"
         "  WHEN FIN [3] - DO HOLD\n  ENDWHEN\n"
         "  CONDITION [1] :\n    WHEN I > 2 DO DISABLE CONDITION [1]\n  ENDCONDITION\n"
         "  WAIT FOR DIN [4] + OR EVENT [1] AND NOT DIN [5]\nEND M\n";
}

struct motion_program_test : ::testing::Test {
  fs::path pc, project;

  void SetUp() override {
    pc = fs::temp_directory_path() / ("p1motion_" + std::to_string(::getpid()) + "_" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(pc);
    project = pc / "C" / "ZEM" / "USER" / "DEMO";
    fs::create_directories(project);
    for (const char* dir : {"QUOB", "KELVOR", "ZEM760", "HERON"}) {
      fs::create_directories(pc / "C" / "ZEM" / "SYSTEM" / dir);
      for (const auto& f : fs::directory_iterator(fs::path(SYMBOL_FILES_DIR) / dir))
        fs::copy_file(f.path(), pc / "C" / "ZEM" / "SYSTEM" / dir / f.path().filename());
    }
    std::vector<uint8_t> status(274, 0);
    std::memcpy(status.data(), "DEMO", 4);
    status[129] = 3;
    write(pc / "C" / "ZEM" / "STATUS.GRV", status);
    std::vector<uint8_t> config(264, 0);
    std::memcpy(config.data() + 6, "DEMO", 4);
    std::memcpy(config.data() + 253, SYSTEM_REVISION, std::strlen(SYSTEM_REVISION));
    write(project / "CONFIG.USR", config);
  }
  void TearDown() override { fs::remove_all(pc); }

  static void write(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  static std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  tui::options opts() const {
    tui::options o;
    o.zempc = pc.string();
    o.cwd = project.string();
    return o;
  }
  // The switches the coordinator passes: -c only for types 1 and 2, the axis
  // configuration for type 3.
  static std::vector<std::string> args(int type, std::vector<std::string> more) {
    std::vector<std::string> a{"GRVORCM1", "-c" + std::to_string(type)};
    if (type == 3) a.insert(a.end(), {"-a2", "-b7", "-f3", "-r0", "-t1"});
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
};

TEST_F(motion_program_test, motion_programs_of_every_control_type_compile) {
  for (int type : {1, 2, 3, 5}) {
    SCOPED_TRACE(type);
    fs::remove(project / "M.ICD");
    std::ofstream(project / "M.VOR", std::ios::binary | std::ios::trunc) << motion_program(type);
    tui::session s(GRVORCM1_PATH, args(type, {"M"}), opts());
    ASSERT_EQ(s.wait_exit(), 0) << s.text() << read(project / "ERRORS.ERR");
    EXPECT_TRUE(fs::exists(project / "M.ICD"));
    EXPECT_FALSE(fs::exists(project / "ERRORS.ERR"));
  }
}

TEST_F(motion_program_test, a_statement_of_another_control_type_is_reported_in_the_error_file) {
  std::ofstream(project / "M.VOR", std::ios::binary) << "PROGRAM M\nBEGIN\n  RATIO\n  CANCEL\nEND M\n";
  tui::session s(GRVORCM1_PATH, args(3, {"-g", "M"}), opts());
  ASSERT_TRUE(s.wait_for("Press any key to continue...")) << s.text();
  s.send(" ");
  ASSERT_EQ(s.wait_exit(), 1) << s.text();
  std::string errors = read(project / "ERRORS.ERR");
  EXPECT_NE(errors.find("RATIO and ENDRATIO statements are illegal for this control type."), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("CANCEL and CANCEL ALL are equivalent for this control type."), std::string::npos);
  EXPECT_FALSE(fs::exists(project / "M.ICD"));
}

}  // namespace
