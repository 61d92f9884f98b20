// KPX programs through GRVORCM1 and GRVORCM2 as the coordinator runs them; the
// object is linted and run in the 68000 guest, and its data area compared.
#include <algorithm>

#include "road_fixture.h"

namespace road {
namespace {

struct expect_long {
  const char* name;
  int element;   // -1: the variable itself
  int32_t value;
};
struct expect_real {
  const char* name;
  int element;
  float value;
};
struct expect_bool {
  const char* name;
  int element;
  int value;
};

struct road_case {
  const char* base;
  const char* source;
  std::vector<expect_long> longs;
  std::vector<expect_real> reals;
  std::vector<expect_bool> bools;
};

struct whole_road : compiler {
  // Compiles, lints and runs a case on a control type; compares the data area.
  void check(const road_case& c, int type, const std::vector<std::string>& more = {}) {
    SCOPED_TRACE(std::string(c.base) + " on control type " + std::to_string(type));
    object o = build(type, c.base, c.source, more);
    if (o.code.empty()) return;
    if (std::find(more.begin(), more.end(), "-d") != more.end()) {
      EXPECT_TRUE(o.debug);
      EXPECT_GT(o.steps, 0);
    }
    lint(o);
    int status = 0;
    if (!run(o, status)) GTEST_SKIP() << "no 68000 guest";
    ASSERT_EQ(status, 0) << hex(o.code);
    for (const expect_long& e : c.longs)
      EXPECT_EQ(long_of(o, e.name, e.element), e.value) << e.name << "[" << e.element << "]";
    for (const expect_real& e : c.reals)
      EXPECT_EQ(real_of(o, e.name, e.element), e.value) << e.name << "[" << e.element << "]";
    for (const expect_bool& e : c.bools)
      EXPECT_EQ(byte_of(o, e.name, e.element), e.value) << e.name << "[" << e.element << "]";
  }
};

// Arithmetic with INTEGER and REAL, the non-commutative operators first.
const road_case arithmetic{
    "ARITH",
    "PROGRAM ARITH\n"
    "CONST\n"
    "  K = 7\n"
    "  NEG = -3\n"
    "  HALF = 0.5\n"
    "VAR\n"
    "  A, B, C, D, E, F, G, H, X : INTEGER\n"
    "  R, S, T, U, W, Y : REAL\n"
    "BEGIN\n"
    "  A = 5 - 2\n"
    "  B = K MOD 3\n"
    "  C = K DIV 2\n"
    "  D = 2 * K - 20\n"
    "  E = -(A - 10)\n"
    "  F = A - B - C\n"
    "  G = NEG * (A + 1)\n"
    "  H = 100 DIV (C + 1) MOD 7\n"
    "  X = C - A\n"
    "  R = 2.0 / 4.0\n"
    "  S = 1.5 - 4.0\n"
    "  T = 5 * 2.0 + HALF\n"
    "  U = A / 2\n"
    "  W = -R\n"
    "  Y = A\n"
    "END ARITH\n",
    {{"A", -1, 3}, {"B", -1, 1}, {"C", -1, 3}, {"D", -1, -6}, {"E", -1, 7}, {"F", -1, -1},
     {"G", -1, -12}, {"H", -1, 4}, {"X", -1, 0}},
    {{"R", -1, 0.5f}, {"S", -1, -2.5f}, {"T", -1, 10.5f}, {"U", -1, 1.5f}, {"W", -1, -0.5f}, {"Y", -1, 3.0f}},
    {}};

TEST_F(whole_road, arithmetic) {
  for (int type : {1, 3}) check(arithmetic, type);
}


// Comparisons and boolean logic, as values and as the conditions of IF, WHILE
// and REPEAT.
const road_case logic{
    "LOGIC",
    "PROGRAM LOGIC\n"
    "VAR\n"
    "  I, N, CNT, P, Q, Z : INTEGER\n"
    "  R : REAL\n"
    "  B1, B2, B3, B4, B5, B6, B7 : BOOLEAN\n"
    "BEGIN\n"
    "  I = 3\n"
    "  R = 2.5\n"
    "  B1 = (I > 2) AND NOT (I = 4)\n"
    "  B2 = (R < 2.0) OR (I <> 3)\n"
    "  B3 = R >= 2.5\n"
    "  B4 = B1 = B2\n"
    "  B5 = NOT B2 AND B3\n"
    "  B6 = B1 > B2\n"
    "  B7 = (5 - 2 < I) OR (2.0 / 4.0 > 0.4)\n"
    "  IF (I >= 3) AND (R <= 2.5) THEN\n"
    "    P = 1\n"
    "  ELSE\n"
    "    P = 2\n"
    "  ENDIF\n"
    "  IF B2 OR (R > 2.5) THEN\n"
    "    Q = 1\n"
    "  ELSE\n"
    "    Q = 2\n"
    "  ENDIF\n"
    "  IF NOT B1 THEN\n"
    "    Z = 1\n"
    "  ENDIF\n"
    "  N = 0\n"
    "  WHILE (N < 10) AND NOT (N = 7) DO\n"
    "    N = N + 1\n"
    "  ENDWHILE\n"
    "  CNT = 0\n"
    "  REPEAT\n"
    "    CNT = CNT + 2\n"
    "  UNTIL (CNT >= 9) OR (CNT = 4)\n"
    "  WHILE B5 DO\n"
    "    B5 = FALSE\n"
    "  ENDWHILE\n"
    "END LOGIC\n",
    {{"I", -1, 3}, {"P", -1, 1}, {"Q", -1, 2}, {"Z", -1, int32_t(0x80000000)}, {"N", -1, 7}, {"CNT", -1, 4}},
    {},
    {{"B1", -1, 1}, {"B2", -1, 0}, {"B3", -1, 1}, {"B4", -1, 0}, {"B5", -1, 0}, {"B6", -1, 1}, {"B7", -1, 1}}};

TEST_F(whole_road, conditions) {
  for (int type : {1, 3}) check(logic, type);
}

// FOR loops up and down, loops that never run (two whose limit minus counter
// overflows) and nested loops.
const road_case loops{
    "LOOPS",
    "PROGRAM LOOPS\n"
    "VAR\n"
    "  I, J, S, T, U, V, W : INTEGER\n"
    "BEGIN\n"
    "  S = 0\n"
    "  FOR I = 1 TO 10 DO\n"
    "    S = S + I\n"
    "  ENDFOR\n"
    "  T = 0\n"
    "  FOR J = 10 DOWNTO 4 DO\n"
    "    T = T * 2 + J - 3\n"
    "  ENDFOR\n"
    "  U = 0\n"
    "  FOR I = 5 TO 4 DO\n"
    "    U = 99\n"
    "  ENDFOR\n"
    "  FOR J = 1 DOWNTO 2 DO\n"
    "    U = 98\n"
    "  ENDFOR\n"
    "  FOR I = 2147483647 TO -5 DO\n"
    "    U = 97\n"
    "  ENDFOR\n"
    "  FOR J = -2147483647 DOWNTO 5 DO\n"
    "    U = 96\n"
    "  ENDFOR\n"
    "  V = 0\n"
    "  FOR I = -2147483647 TO -2147483645 DO\n"
    "    V = V + 1\n"
    "  ENDFOR\n"
    "  W = 0\n"
    "  FOR I = 1 TO 3 DO\n"
    "    FOR J = I DOWNTO 1 DO\n"
    "      W = W + 10 * I + J\n"
    "    ENDFOR\n"
    "  ENDFOR\n"
    "END LOOPS\n",
    {{"S", -1, 55}, {"T", -1, 769}, {"U", -1, 0},
     {"V", -1, 3}, {"W", -1, 11 + 21 + 22 + 31 + 32 + 33}, {"I", -1, 4}, {"J", -1, 0}},
    {},
    {}};

TEST_F(whole_road, for_loops) {
  for (int type : {1, 3}) check(loops, type);
}

// Arrays through INDEX: targets whose index is itself indexed, elements of
// every type in expressions, a whole-array assignment, a CONST bound.
const road_case arrays{
    "ARRS",
    "PROGRAM ARRS\n"
    "CONST\n"
    "  N = 5\n"
    "VAR\n"
    "  A : ARRAY [N] OF INTEGER\n"
    "  R : ARRAY [3] OF REAL\n"
    "  L : ARRAY [4] OF BOOLEAN\n"
    "  C : ARRAY [N] OF INTEGER\n"
    "  I, S : INTEGER\n"
    "  X : REAL\n"
    "BEGIN\n"
    "  FOR I = 0 TO N DO\n"
    "    A[I] = I * I\n"
    "  ENDFOR\n"
    "  A[A[2]] = 100\n"
    "  S = A[1] + A[3] * 2 - A[N - 5]\n"
    "  R[0] = 1.5\n"
    "  R[3] = R[0] * 2.0 + A[2]\n"
    "  X = R[3] - R[0]\n"
    "  L[1] = A[1] < A[2]\n"
    "  L[4] = NOT L[1]\n"
    "  L[0] = TRUE\n"
    "  C = A\n"
    "  C[0] = -1\n"
    "END ARRS\n",
    {{"A", -1, 5 + 1024}, {"A", 0, 0}, {"A", 1, 1}, {"A", 3, 9}, {"A", 4, 100}, {"A", 5, 25}, {"S", -1, 19},
     {"C", 0, -1}, {"C", 4, 100}, {"C", 5, 25}, {"I", -1, 6}},
    {{"R", 0, 1.5f}, {"R", 3, 7.0f}, {"X", -1, 5.5f}},
    {{"L", 0, 1}, {"L", 1, 1}, {"L", 4, 0}}};

TEST_F(whole_road, arrays) {
  for (int type : {1, 3}) check(arrays, type);
}

// User functions and procedures: arguments by value and by reference, REAL
// parameters given INTEGER values, RETURN values of every scalar type,
// recursion, a call beside a live temporary, a parameterless procedure.
const road_case calls{
    "CALLS",
    "PROGRAM CALLS\n"
    "VAR\n"
    "  A, B, C, D, E, F, G, H, K : INTEGER\n"
    "  R, S : REAL\n"
    "  OK, YES : BOOLEAN\n"
    "ROUTINE SQUARE (X : INTEGER) : INTEGER\n"
    "BEGIN\n"
    "  RETURN (X * X)\n"
    "END SQUARE\n"
    "ROUTINE BUMP (Y : INTEGER)\n"
    "BEGIN\n"
    "  Y = Y + 1\n"
    "END BUMP\n"
    "ROUTINE SWAP (P, Q : INTEGER)\n"
    "VAR T : INTEGER\n"
    "BEGIN\n"
    "  T = P\n"
    "  P = Q\n"
    "  Q = T\n"
    "END SWAP\n"
    "ROUTINE HALF (V : REAL) : REAL\n"
    "BEGIN\n"
    "  RETURN (V / 2.0)\n"
    "END HALF\n"
    "ROUTINE FACT (N : INTEGER) : INTEGER\n"
    "BEGIN\n"
    "  IF N <= 1 THEN\n"
    "    RETURN (1)\n"
    "  ENDIF\n"
    "  RETURN (N * FACT(N - 1))\n"
    "END FACT\n"
    "ROUTINE POSITIVE (Z : INTEGER) : BOOLEAN\n"
    "BEGIN\n"
    "  RETURN (Z > 0)\n"
    "END POSITIVE\n"
    "ROUTINE NOTHING\n"
    "BEGIN\n"
    "  H = 42\n"
    "END NOTHING\n"
    "ROUTINE SUM3 (U, V, W : INTEGER) : INTEGER\n"
    "VAR LOC : INTEGER\n"
    "  FLAG : BOOLEAN\n"
    "BEGIN\n"
    "  FLAG = U < V\n"
    "  LOC = U - V - W\n"
    "  IF FLAG THEN\n"
    "    LOC = LOC * 10\n"
    "  ENDIF\n"
    "  RETURN (LOC)\n"
    "END SUM3\n"
    "BEGIN\n"
    "  A = 3\n"
    "  B = SQUARE(A) + 1\n"
    "  D = A * 5 - SQUARE(2)\n"
    "  C = FACT(5)\n"
    "  BUMP(A)\n"
    "  E = 7\n"
    "  BUMP(E + 0)\n"
    "  F = 1\n"
    "  G = 2\n"
    "  SWAP(F, G)\n"
    "  R = HALF(5)\n"
    "  S = HALF(R)\n"
    "  OK = POSITIVE(A - 10)\n"
    "  YES = POSITIVE(SQUARE(A))\n"
    "  NOTHING\n"
    "  K = SUM3(1, 2, 3) - SUM3(9, 2, 3)\n"
    "END CALLS\n",
    {{"A", -1, 4}, {"B", -1, 10}, {"C", -1, 120}, {"D", -1, 11}, {"E", -1, 7}, {"F", -1, 2}, {"G", -1, 1},
     {"H", -1, 42}, {"K", -1, -40 - 4}},
    {{"R", -1, 2.5f}, {"S", -1, 1.25f}},
    {{"OK", -1, 0}, {"YES", -1, 1}}};

TEST_F(whole_road, routines) {
  for (int type : {1, 3}) check(calls, type);
}

// Expressions deep enough to spill registers, calls inside arguments, array
// and BOOLEAN parameters, local arrays, GOTO, REAL loop conditions.
const road_case pressure{
    "DEEP",
    "PROGRAM DEEP\n"
    "VAR\n"
    "  A, B, C, D, E, F, G, H, M, N, P, Q, T : INTEGER\n"
    "  V : ARRAY [3] OF INTEGER\n"
    "  X, Y : REAL\n"
    "  FLAG : BOOLEAN\n"
    "ROUTINE TOTAL (ARR : ARRAY OF INTEGER; LAST : INTEGER) : INTEGER\n"
    "VAR I, ACC : INTEGER\n"
    "BEGIN\n"
    "  ACC = 0\n"
    "  FOR I = 0 TO LAST DO\n"
    "    ACC = ACC + ARR[I]\n"
    "  ENDFOR\n"
    "  RETURN (ACC)\n"
    "END TOTAL\n"
    "ROUTINE PICK (WHICH : BOOLEAN; IFTRUE, IFFALSE : INTEGER) : INTEGER\n"
    "BEGIN\n"
    "  IF WHICH THEN\n"
    "    RETURN (IFTRUE)\n"
    "  ENDIF\n"
    "  RETURN (IFFALSE)\n"
    "END PICK\n"
    "ROUTINE LOCALS (N : INTEGER) : INTEGER\n"
    "VAR W : ARRAY [4] OF INTEGER\n"
    "  K, R : INTEGER\n"
    "BEGIN\n"
    "  FOR K = 0 TO 4 DO\n"
    "    W[K] = K + N\n"
    "  ENDFOR\n"
    "  R = TOTAL(W, 4)\n"
    "  RETURN (R)\n"
    "END LOCALS\n"
    "ROUTINE ADD (L, R : INTEGER) : INTEGER\n"
    "BEGIN\n"
    "  RETURN (L + R)\n"
    "END ADD\n"
    "BEGIN\n"
    "  A = 1\n"
    "  B = 2\n"
    "  C = 3\n"
    "  D = 4\n"
    "  E = 5\n"
    "  F = 6\n"
    "  FLAG = FALSE\n"
    "  G = (A + (B + (C + (D + (E + (F + (A - B) * C) - D) * E) - F) * A) - B) - (C - (D - (E - F)))\n"
    "  H = (A - B) - ((C - D) - ((E - F) - ((A - C) - ((B - D) - ((C - E) - ((D - F) - (A - F)))))))\n"
    "  N = (A - B) - ((C - D) * ((E - F) - ADD((A - C) - B, ADD(B - D, (C - E) - ADD(D - F, A * F)))))\n"
    "  M = (A - B) * (C - D) * (E - F) * (A + B + C + D + E + F) - ADD(A, B) * ADD(C, ADD(D, E))\n"
    "  V[0] = 10\n"
    "  V[1] = 20\n"
    "  V[2] = 30\n"
    "  V[3] = 40\n"
    "  P = TOTAL(V, 3) - TOTAL(V, 1) * 2\n"
    "  Q = PICK(A < B, 11, 22) * 100 + PICK(FLAG, 1, 2) + LOCALS(10)\n"
    "  X = 0.0\n"
    "  T = 0\n"
    "  WHILE X < 1.0 DO\n"
    "    X = X + 0.25\n"
    "    T = T + 1\n"
    "    IF T > 2 THEN\n"
    "      GOTO DONE\n"
    "    ENDIF\n"
    "  ENDWHILE\n"
    "  T = -1\n"
    "DONE::\n"
    "  Y = X * 4 - T\n"
    "END DEEP\n",
    {{"G", -1, 1 + (2 + (3 + (4 + (5 + (6 + (1 - 2) * 3) - 4) * 5) - 6) * 1) - 2 - (3 - (4 - (5 - 6)))},
     {"H", -1, 4},
     {"N", -1, 10},
     {"M", -1, (-1) * (-1) * (-1) * 21 - 3 * 12},
     {"P", -1, 100 - 60},
     {"Q", -1, 1100 + 2 + 60},
     {"T", -1, 3}},
    {{"X", -1, 0.75f}, {"Y", -1, 0.0f}},
    {{"FLAG", -1, 0}}};

TEST_F(whole_road, register_pressure_and_parameters) {
  for (int type : {1, 3}) check(pressure, type);
}

// With -d every statement line is a program step (two statements on a line
// make one; a FOR's is taken inside its loop); the code runs as without. With
// -l pass 2 appends its summary to pass 1's listing.
const char* stepped =
    "PROGRAM STEPS\n"
    "VAR\n"
    "  I, S : INTEGER\n"
    "BEGIN\n"
    "  S = 0\n"
    "  FOR I = 1 TO 3 DO\n"
    "    S = S + I\n"
    "  ENDFOR\n"
    "  S = S * 2; I = 0\n"
    "END STEPS\n";

TEST_F(whole_road, step_marks_and_the_listing) {
  for (int type : {1, 3}) {
    SCOPED_TRACE(type);
    object o = build(type, "STEPS", stepped, {"-d"}, true);
    EXPECT_TRUE(o.debug);
    EXPECT_EQ(o.steps, 4) << o.summary;
    lint(o);
    std::string listing = read("STEPS.LIS");
    for (const char* line : {"    5*      S = 0", "    6*      FOR I = 1 TO 3 DO", "    7*        S = S + I",
                             "    8       ENDFOR", "    9*      S = S * 2; I = 0"})
      EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    size_t pass1_end = listing.find("Total number of errors:    0");
    size_t pass2 = listing.find("Program Name:\tSTEPS \r\n\r\nNumber of Symbols:       3 \r\nProgram Steps:           4 \r\n");
    EXPECT_NE(pass2, std::string::npos) << listing;
    EXPECT_LT(pass1_end, pass2);
    EXPECT_EQ(listing.substr(listing.size() - 36), "\r\nCompile Completed Without Errors\r\n");
    int status = 0;
    if (run(o, status)) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(long_of(o, "S"), 12);
    }
  }
}

// Step marks everywhere: in routines, loops and conditions, beside live
// temporaries; the results are those of the runs without.
TEST_F(whole_road, every_program_with_step_marks) {
  for (const road_case* c : {&arithmetic, &logic, &loops, &arrays, &calls, &pressure})
    for (int type : {1, 3}) check(*c, type, {"-d"});
}

}  // namespace
}  // namespace road
