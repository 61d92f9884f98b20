// KPX source through the real pass 1 and pass 2: the object is linted and, where
// the guest is built, run, and its data area compared.
#include <unistd.h>
#include <zem/endian.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "gen_fixture.h"
#include "kpx_fixture.h"

namespace {

struct road : kpx_test {
  std::vector<uint8_t> object;
  void SetUp() override {
    kpx_test::SetUp();
    install_symbols("QUOB", "1", std::string(kpx_symbols) + "TRUE       | B | 1\nFALSE      | B | 0\n");
  }
  // Compiles text with both passes; returns pass 2's fatal text ("" after a clean run).
  std::string both_passes(const std::string& text, bool debug = false) {
    state->sw.debug = debug;
    reports.clear();
    cstate = std::make_unique<compile_state>();
    EXPECT_EQ(compile(text), 0);
    EXPECT_EQ(numbers(), std::vector<int>{});
    write_icode_file(cstate->ic, "T");
    last_error.clear();
    p2_screen = quiet_screen;
    std::string a0 = "GRVORCM2", a1 = "T";
    char* argv[] = {a0.data(), a1.data(), nullptr};
    int rc = pass2_main(2, argv);
    if (rc != 0) return last_error.empty() ? "exit " + std::to_string(rc) : last_error;
    EXPECT_EQ(dos::read_file("T.qob", object), 0);
    std::vector<uint8_t> code = code_bytes(0);
    for (const std::string& f : lint_code(code, int(p2.step_count))) ADD_FAILURE() << f << "\n" << hex(code);
    return "";
  }
};

int32_t long_at(const std::vector<uint8_t>& d, size_t offset) {
  return offset + 4 <= d.size() ? int32_t(zem::get_be32(d.data() + offset)) : int32_t(0xDEADBEEF);
}

// The statement forms pass 1 compiles so far (expressions and indexing are still to come).
const char* program = R"(PROGRAM P
VAR
  I, N, S, Q : INTEGER
  R : REAL
  B : BOOLEAN
ROUTINE TWICE (X : INTEGER) : INTEGER
VAR W : INTEGER
BEGIN
  W = X
  RETURN (W)
END TWICE
ROUTINE ADD1 (Y : INTEGER)
BEGIN
  Q = Y
END ADD1
BEGIN
  N = 5
  S = 0
  FOR I = 1 TO N DO
    S = I
  ENDFOR
  R = 0.5
  B = TRUE
  WHILE B DO
    N = TWICE(S)
    B = FALSE
  ENDWHILE
  IF B THEN
    Q = 0
  ELSE
    ADD1 (N)
  ENDIF
END P
)";

TEST_F(road, statements_compile_through_both_passes_and_pass_the_lint) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "-d" : "");
    ASSERT_EQ(both_passes(program, debug), "");
    EXPECT_GT(object.size(), 50u);
    if (debug) {
      EXPECT_GT(p2.step_count, 5u);
    }
  }
}

#ifdef RUN68K
TEST_F(road, the_compiled_program_runs) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "-d" : "");
    ASSERT_EQ(both_passes(program, debug), "");
    uint32_t code_end = zem::get_be32(object.data() + 30), data_size = zem::get_be32(object.data() + 34);
    ASSERT_LE(size_t(code_end) + data_size, object.size());
    std::vector<uint8_t> code(object.begin() + 50, object.begin() + code_end);
    std::vector<uint8_t> data(object.begin() + code_end, object.begin() + code_end + data_size);
    ASSERT_EQ(run_guest(code, data), 0);
    EXPECT_EQ(long_at(data, 0), 6);               // I, one past N
    EXPECT_EQ(long_at(data, 4), 5);               // N = TWICE(S), W = X
    EXPECT_EQ(long_at(data, 8), 5);               // S, the last I
    EXPECT_EQ(long_at(data, 12), 5);              // Q, by ADD1 (N)
    EXPECT_EQ(std::bit_cast<float>(long_at(data, 16)), 0.5f);
    EXPECT_EQ(data[20], 0);                       // B
  }
}

// Built-in functions and procedures as statements of the main program and of a
// routine: the guest stops a run whose A7 is not back at a statement's end, and
// logs A4 and A5 there; within one frame A5 must stay where it was.
TEST_F(road, built_in_calls_leave_a5_and_a7_where_they_were) {
  const char* text = R"(PROGRAM P
VAR
  I, N : INTEGER
  R : REAL
  B, C, D : BOOLEAN
ROUTINE Q (X : INTEGER)
VAR L : REAL
BEGIN
  BEEP (X)
  D = UNINIT(L)
  BEEP
END Q
BEGIN
  N = 1
  B = UNINIT(I)
  BEEP (N)
  R = 2.5
  C = UNINIT(R)
  BEEP
  Q (N)
  N = 2
END P
)";
  ASSERT_EQ(both_passes(text), "");
  uint32_t code_end = zem::get_be32(object.data() + 30), data_size = zem::get_be32(object.data() + 34);
  ASSERT_LE(size_t(code_end) + data_size, object.size());
  std::vector<uint8_t> code(object.begin() + 50, object.begin() + code_end);
  std::vector<uint8_t> data(object.begin() + code_end, object.begin() + code_end + data_size);
  std::string log = std::string(testing::TempDir()) + "stacks" + std::to_string(getpid());
  setenv("RUN68K_STACKS", log.c_str(), 1);
  int status = run_guest(code, data);
  unsetenv("RUN68K_STACKS");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(long_at(data, 4), 2);   // N: the program ran to its end
  EXPECT_EQ(data[12], 1);           // B: I was never set
  EXPECT_EQ(data[13], 0);           // C: R was
  EXPECT_EQ(data[14], 1);           // D: the routine's local L
  std::map<uint32_t, std::set<uint32_t>> a5_by_frame;
  std::ifstream in(log);
  uint32_t a4 = 0, a5 = 0;
  size_t ends = 0;
  while (in >> std::hex >> a4 >> a5) {
    a5_by_frame[a4].insert(a5);
    ++ends;
  }
  std::remove(log.c_str());
  EXPECT_EQ(ends, 11u);   // every statement end, three of them in Q
  ASSERT_EQ(a5_by_frame.size(), 2u);
  for (const auto& [frame, a5s] : a5_by_frame) EXPECT_EQ(a5s.size(), 1u) << std::hex << frame;
}
#endif

}  // namespace
