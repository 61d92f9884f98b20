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

// Runs the GRVORCM1 program itself in a terminal session, over source files in a temporary folder
// tree, and checks what it leaves on disk. SetUp lays out the system and project folders, args
// builds the command line, and a session runs the compiler until it exits. decode_icd then turns
// M.ICD into readable words with its own parser, and find_shape looks for expected word sequences
// in them.
const char* motion_program(int type) {
  // The ALL forms avoid the warnings that plain CANCEL, STOP and HOLD raise on type 3; the test
  // expects no ERRORS.ERR at all.
  if (type == 3)
    return "PROGRAM M\nVAR P, Q : POSITION\n  PTH : PATH\n  I : INTEGER\nBEGIN\n"
           "  WITH $SPEED = 2.0 MOVE TO P VIA Q FULL CBC_DISABLE, ARM FIN [1] +,\n"
           "    WHEN DIN [2] + DO I = 1, CANCEL ALL\n    UNTIL AT POSITION Q THEN STOP ALL\n  ENDMOVE\n"
           "  MOVE ALONG PTH [1 .. 3], WHEN AT NODE [2] DO RESTORE\n  ENDMOVE\n"
           "  COMOVE\n    MOVE AXIS1 TO P\n    MOVE AXIS2 BY Q\n  ENDCOMOVE NOWAIT\n"
           "  WHEN FIN [3] - DO HOLD ALL\n  ENDWHEN\n"
           "  WAIT FOR DIN [4] + OR ERROR [*] AND NOT DIN [5]\n"
           "  MOVE ALONG PTH\n  MOVE ALONG PTH [2]\n  MOVE TO Q, ARM FOUT [2] -\n  ENDMOVE\n"
           "  WHEN FOUT [4] + DO I = 2\n  ENDWHEN\nEND M\n";
  return "PROGRAM M\nVAR P : POSITION\n  I : INTEGER\nBEGIN\n"
         "  WITH $SPEED = 2.0 MOVE TO P NOWAIT, ARM FIN [1] +,\n"
         "    WHEN DIN [2] + DO I = 1, CANCEL\n    UNTIL AT POSITION P THEN STOP\n  ENDMOVE\n"
         "  WHEN FIN [3] - DO HOLD\n  ENDWHEN\n"
         "  CONDITION [1] :\n    WHEN I > 2 DO DISABLE CONDITION [1]\n  ENDCONDITION\n"
         "  WAIT FOR DIN [4] + OR EVENT [1] AND NOT DIN [5]\n"
         "  MOVE TO P, ARM FOUT [2] -\n  ENDMOVE\n"
         "  WHEN FOUT [4] + DO I = 2\n  ENDWHEN\nEND M\n";
}

// The words of an .icd file as text: an operand is "#" and the name of its
// entry (a literal's name is its text), an operator its code. Each operand
// also keeps its entry's data type and low 32 bits of value.
struct decoded_icd {
  int32_t control_type = 0;
  // Parallel to `entries`, so a position returned by find_shape serves as an index into both.
  std::vector<std::string> words;
  std::vector<std::pair<char, int32_t>> entries;  // per word; {0, 0} for operators
};

// Reads a 32-byte header, then the name pool, the 28-byte entries and the words, each part led by
// its 32-bit length or count. Returns false when a part runs past the end or bytes are left over.
bool decode_icd(const std::string& b, decoded_icd& out) {
  size_t at = 0;
  // Low byte first and without a range check of its own; the callers test the size beforehand.
  auto u16 = [&](size_t i) { return uint32_t(uint8_t(b[i])) | uint32_t(uint8_t(b[i + 1])) << 8; };
  auto u32 = [&](uint32_t& v) {
    if (at + 4 > b.size()) return false;
    v = u16(at) | u16(at + 2) << 16;
    at += 4;
    return true;
  };
  uint32_t v = 0;
  if (!u32(v)) return false;
  out.control_type = int32_t(v);
  at = 32;
  if (!u32(v) || at + v > b.size()) return false;
  std::string pool = b.substr(at, v);
  at += v;
  if (!u32(v) || at + size_t(v) * 28 > b.size()) return false;
  size_t table = at, count = v;
  at += count * 28;
  // Not equal rather than greater: the words must fill the file to its last byte.
  if (!u32(v) || at + size_t(v) * 4 != b.size()) return false;
  for (uint32_t k = 0; k < v; ++k) {
    uint32_t w = 0;
    u32(w);
    // A set top bit marks an operator: the bytes D2 FD FF FF are -558 and become "558".
    if (int32_t(w) < 0) {
      out.words.push_back(std::to_string(-int32_t(w)));
      out.entries.push_back({0, 0});
    } else if (w < count) {
      size_t r = table + w * 28;
      std::string word = "#";
      word += pool.c_str() + u16(r);
      out.words.push_back(word);
      // The entry's type letter is byte 14, and the low half of its value starts at byte 6.
      out.entries.push_back({b[r + 14], int32_t(u16(r + 6) | u16(r + 8) << 16)});
    } else {
      // Only numbers beyond the entry table end up here. A small position would decode as some
      // entry's name instead, so shapes write "?" for positions, which fits both.
      out.words.push_back("#");  // an i-code position
      out.entries.push_back({0, 0});
    }
  }
  return true;
}

// Where `shape` ("?" stands for any operand) first occurs in the words, or -1.
long find_shape(const decoded_icd& icd, const std::vector<std::string>& shape) {
  // Adding on the left avoids an unsigned wrap when the shape is longer than the words; such a
  // shape is simply not found.
  for (size_t i = 0; i + shape.size() <= icd.words.size(); ++i) {
    size_t k = 0;
    while (k < shape.size() &&
           (shape[k] == "?" ? icd.words[i + k][0] == '#' : shape[k] == icd.words[i + k]))
      ++k;
    if (k == shape.size()) return long(i);
  }
  return -1;
}

struct motion_program_test : ::testing::Test {
  fs::path pc, project;

  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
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
    // The project name here, the one in CONFIG.USR and the folder DEMO made above must agree.
    std::vector<uint8_t> status(274, 0);
    std::memcpy(status.data(), "DEMO", 4);
    status[129] = 3;
    write(pc / "C" / "ZEM" / "STATUS.GRV", status);
    std::vector<uint8_t> config(264, 0);
    std::memcpy(config.data() + 6, "DEMO", 4);
    // Copied without its zero byte. The record has 11 bytes from offset 253, so the revision text
    // must not be longer than that.
    std::memcpy(config.data() + 253, SYSTEM_REVISION, std::strlen(SYSTEM_REVISION));
    write(project / "CONFIG.USR", config);
  }
  void TearDown() override { fs::remove_all(pc); }

  static void write(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  // A missing file reads as an empty string, so the failure messages can quote ERRORS.ERR whether
  // or not it exists.
  static std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  tui::options opts() const {
    tui::options o;
    o.zempc = pc.string();
    // The session starts in the project folder, so the bare argument M means the M.VOR written
    // there.
    o.cwd = project.string();
    return o;
  }
  // The switches the coordinator passes: -c only for types 1 and 2, the axis
  // configuration for type 3.
  static std::vector<std::string> args(int type, std::vector<std::string> more) {
    std::vector<std::string> a{"GRVORCM1", "-c" + std::to_string(type)};
    // -a2 and -f3 give two axes and the default mask 3, which the setup calls below are expected
    // to carry.
    if (type == 3) a.insert(a.end(), {"-a2", "-b7", "-f3", "-r0", "-t1"});
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
};

TEST_F(motion_program_test, motion_programs_of_every_control_type_compile) {
  for (int type : {1, 2, 3, 5}) {
    SCOPED_TRACE(type);
    // The next type must write its own file; a leftover from the previous round would otherwise be
    // decoded in its place.
    fs::remove(project / "M.ICD");
    // The stream is a temporary, closed at the end of this statement, so the source is on disk
    // before the compiler starts.
    std::ofstream(project / "M.VOR", std::ios::binary | std::ios::trunc) << motion_program(type);
    tui::session s(GRVORCM1_PATH, args(type, {"M"}), opts());
    ASSERT_EQ(s.wait_exit(), 0) << s.text() << read(project / "ERRORS.ERR");
    EXPECT_FALSE(fs::exists(project / "ERRORS.ERR"));
    decoded_icd icd;
    ASSERT_TRUE(decode_icd(read(project / "M.ICD"), icd));
    EXPECT_EQ(icd.control_type, type);
    bool t3 = type == 3;
    // What each MOVE begins with: the setup call with the default mask on type 3, a call without
    // arguments on the others.
    std::vector<std::string> start = t3 ? std::vector<std::string>{"#SETUP$PMB", "558", "#3", "552", "509"}
                                        : std::vector<std::string>{"#ASN$WITH$DEF", "558", "509"};
    auto with_start = [&](std::vector<std::string> rest) {
      rest.insert(rest.begin(), start.begin(), start.end());
      return rest;
    };
    // A local part of ARM clauses only: no handler entered, no ENDMOVE.
    EXPECT_GE(find_shape(icd, with_start({t3 ? "#Q" : "#P", "544", "570", "#ARM$FOUT", "558", "#2", "507", "#2",
                                          "507", "509", "505", "527", "505"})),
              0);
    // Port WHENs with "-" and "+": the transitions are the INTEGER literals 2 and 1.
    long minus = find_shape(icd, {"#3", "#2", "?", "572"}), plus = find_shape(icd, {"#4", "#1", "?", "573"});
    ASSERT_GE(minus, 0);
    ASSERT_GE(plus, 0);
    // The shape is port number, transition, position, operator, so the transition is one word
    // after the match.
    EXPECT_EQ(icd.entries[size_t(minus + 1)], (std::pair<char, int32_t>{'I', 2}));
    EXPECT_EQ(icd.entries[size_t(plus + 1)], (std::pair<char, int32_t>{'I', 1}));
    if (t3) {
      // MOVE ALONG without a node, with one and with a range; the setup call
      // takes the move's object each time.
      EXPECT_GE(find_shape(icd, with_start({"#PTH", "541", "570", "527", "505"})), 0);
      EXPECT_GE(find_shape(icd, with_start({"#2", "#PTH", "542", "570", "527", "505"})), 0);
      // The two extra words at the end belong to this move's AT NODE handler; "?" is the position
      // that its 560 carries.
      EXPECT_GE(find_shape(icd, with_start({"#1", "#3", "#PTH", "543", "570", "?", "560"})), 0);
    }
  }
}

TEST_F(motion_program_test, a_statement_of_another_control_type_is_reported_in_the_error_file) {
  std::ofstream(project / "M.VOR", std::ios::binary) << "PROGRAM M\nBEGIN\n  RATIO\n  CANCEL\nEND M\n";
  tui::session s(GRVORCM1_PATH, args(3, {"-g", "M"}), opts());
  // The compiler stops at this prompt, so the key must be sent after it appears and before waiting
  // for the exit.
  ASSERT_TRUE(s.wait_for("Press any key to continue...")) << s.text();
  s.send(" ");
  ASSERT_EQ(s.wait_exit(), 1) << s.text();
  std::string errors = read(project / "ERRORS.ERR");
  EXPECT_NE(errors.find("RATIO and ENDRATIO statements are illegal for this control type."), std::string::npos)
      << errors;
  // The warning for the plain CANCEL lands in the same file as the RATIO error, so compiling goes
  // on after the first report.
  EXPECT_NE(errors.find("CANCEL and CANCEL ALL are equivalent for this control type."), std::string::npos);
  // An error leaves no i-code behind, so a later pass cannot pick up a half-finished file.
  EXPECT_FALSE(fs::exists(project / "M.ICD"));
}

}  // namespace
