// KPX programs through GRVORCM1 and GRVORCM2 as the coordinator runs them; the
// object is linted and run in the 68000 guest, and its data area compared.
#include <algorithm>
#include <fstream>
#include <iterator>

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

// Motion programs: they need the control's run time, so they are compiled
// through both passes and linted, not run.
const char* motion_type1 =
    "PROGRAM MOTION\n"
    "VAR\n"
    "  P, Q : POSITION\n"
    "  I, J : INTEGER\n"
    "  R : REAL\n"
    "  B : BOOLEAN\n"
    "  A : ARRAY [3] OF INTEGER\n"
    "ROUTINE SERVICE\n"
    "BEGIN\n"
    "  J = J + 1\n"
    "END SERVICE\n"
    "BEGIN\n"
    "  I = 0\n"
    "  J = 0\n"
    "  P = {1.5}\n"
    "  Q = P\n"
    "  $SPEED = 10.0\n"
    "  R = $SPEED * 2\n"
    "  $TIMER = 5\n"
    "  WITH $SPEED = 2.0, $ACCEL = R MOVE TO P NOWAIT, ARM FIN [1] +,\n"
    "    WHEN DIN [2] + DO I = 1, SERVICE, CANCEL\n"
    "    UNTIL AT POSITION P THEN STOP\n"
    "  ENDMOVE\n"
    "  MOVE BY Q\n"
    "  MOVE AT SPEED R\n"
    "  WHEN FIN [3] - DO HOLD\n"
    "  ENDWHEN\n"
    "  CONDITION [1] :\n"
    "    WHEN I > 2 DO DISABLE CONDITION [1]\n"
    "    WHEN DIN [A[1]] + DO SERVICE\n"
    "  ENDCONDITION\n"
    "  ENABLE CONDITION [1]\n"
    "  WAIT FOR DIN [4] + OR EVENT [1] AND NOT DIN [5]\n"
    "  B = DIN [6]\n"
    "  DOUT [2] = B\n"
    "  FOUT [1] = NOT FIN [2]\n"
    "  DELAY 100\n"
    "  SIGNAL EVENT [3]\n"
    "  IF UNINIT(R) OR UNINIT(A[2]) THEN\n"
    "    R = ABS(-1.5) + SQRT(4.0)\n"
    "  ENDIF\n"
    "  I = TRUNC((R)) + ROUND(2.5)\n"
    "  RATIO\n"
    "  ENDRATIO AND CONTINUE\n"
    "  PURGE CONDITION [1]\n"
    "  RESUME\n"
    "  UNHOLD\n"
    "END MOTION\n";

const char* motion_type3 =
    "PROGRAM MOTION\n"
    "VAR\n"
    "  P, Q : POSITION\n"
    "  PTH : PATH\n"
    "  I, J : INTEGER\n"
    "  R : REAL\n"
    "  B : BOOLEAN\n"
    "ROUTINE SERVICE\n"
    "BEGIN\n"
    "  J = J + 1\n"
    "END SERVICE\n"
    "ROUTINE MID (X, Y : POSITION) : POSITION\n"
    "BEGIN\n"
    "  RETURN (X)\n"
    "END MID\n"
    "BEGIN\n"
    "  I = 0\n"
    "  P = {1.0, 2.5}\n"
    "  Q = MID(P, P)\n"
    "  $SPEED = 10.0\n"
    "  AXIS1.$SPEED = $SPEED / 2\n"
    "  WITH $SPEED = 2.0 MOVE TO P VIA Q FULL CBC_DISABLE, ARM FIN [1] +,\n"
    "    WHEN DIN [2] + DO I = 1, CANCEL ALL\n"
    "    UNTIL AT POSITION Q THEN STOP ALL\n"
    "  ENDMOVE\n"
    "  MOVE TO P CENTER Q CW FULL\n"
    "  MOVE ALONG PTH [1 .. 3], WHEN AT NODE [2] DO RESTORE\n"
    "  ENDMOVE\n"
    "  MOVE ALONG PTH [I]\n"
    "  P = PTH [2]\n"
    "  PTH [1] = Q\n"
    "  COMOVE\n"
    "    MOVE AXIS1 TO P\n"
    "    WITH AXIS2.$SPEED = 2.0 MOVE AXIS2 BY Q\n"
    "  ENDCOMOVE NOWAIT\n"
    "  WHEN FIN [3] - DO HOLD ALL\n"
    "  ENDWHEN\n"
    "  CONDITION [2] :\n"
    "    WHEN ERROR [*] DO SERVICE\n"
    "  ENDCONDITION\n"
    "  WAIT FOR DIN [4] + OR ERROR [*] AND NOT DIN [5]\n"
    "  MONITOR ALL\n"
    "  ENDMONITOR ALL\n"
    "  RESUME ALL\n"
    "END MOTION\n";

TEST_F(whole_road, motion_programs_compile_and_pass_the_lint) {
  for (int debug = 0; debug < 2; ++debug) {
    SCOPED_TRACE(debug ? "-d" : "");
    std::vector<std::string> more;
    if (debug) more.push_back("-d");
    for (auto [type, text] : {std::pair{1, motion_type1}, std::pair{3, motion_type3}}) {
      SCOPED_TRACE(type);
      object o = build(type, "MOTION", text, more);
      if (debug) {
        EXPECT_GT(o.steps, 10);
      }
      lint(o);
    }
  }
}

// Every expression operator once, with operands of every kind (literal,
// constant, global, parameter, local, element) where the code differs.
const road_case operators{
    "OPS",
    "PROGRAM OPS\n"
    "CONST\n"
    "  ZERO = 0.0\n"
    "VAR\n"
    "  I, J, K, NI, AI, OI, PL, NG : INTEGER\n"
    "  X, Y, Z, RA, RS, RM, RD, NZ, NR, ID : REAL\n"
    "  C : ARRAY [12] OF BOOLEAN\n"
    "  E : ARRAY [6] OF BOOLEAN\n"
    "  T, F, BA, BO, BN : BOOLEAN\n"
    "ROUTINE CMP (P : INTEGER; Q : REAL) : INTEGER\n"
    "VAR L : INTEGER\n"
    "  M : REAL\n"
    "BEGIN\n"
    "  L = P\n"
    "  M = Q\n"
    "  C[0] = L = 7\n"
    "  C[1] = L <> 7\n"
    "  C[2] = P > 7\n"
    "  C[3] = P >= 7\n"
    "  C[4] = 6 < P\n"
    "  C[5] = L <= 6\n"
    "  C[6] = M = Q\n"
    "  C[7] = M <> 2.5\n"
    "  C[8] = Q > M\n"
    "  C[9] = Q >= M\n"
    "  C[10] = M < P\n"
    "  C[11] = P <= M\n"
    "  C[12] = L = M\n"
    "  RETURN (P - L)\n"
    "END CMP\n"
    "BEGIN\n"
    "  I = 12\n"
    "  J = 10\n"
    "  X = 2.5\n"
    "  Y = 4.0\n"
    "  Z = ZERO\n"
    "  K = CMP(7, X)\n"
    "  NI = NOT J\n"
    "  AI = I AND J\n"
    "  OI = I OR 3\n"
    "  PL = +J\n"
    "  NG = -I\n"
    "  RA = X + Y\n"
    "  RS = X - Y\n"
    "  RM = X * Y\n"
    "  RD = X / Y\n"
    "  NZ = -Z\n"
    "  NR = -X\n"
    "  ID = I / J\n"
    "  T = TRUE\n"
    "  F = FALSE\n"
    "  BA = T AND F\n"
    "  BO = F OR T\n"
    "  BN = NOT F\n"
    "  E[0] = T = F\n"
    "  E[1] = T <> F\n"
    "  E[2] = T > F\n"
    "  E[3] = F >= T\n"
    "  E[4] = F < T\n"
    "  E[5] = T <= T\n"
    "  E[6] = (X < Y) = (I > J)\n"
    "END OPS\n",
    {{"K", -1, 0}, {"NI", -1, ~10}, {"AI", -1, 8}, {"OI", -1, 15}, {"PL", -1, 10}, {"NG", -1, -12},
     {"NZ", -1, 0}},  // -0.0 would be 0x80000000
    {{"RA", -1, 6.5f}, {"RS", -1, -1.5f}, {"RM", -1, 10.0f}, {"RD", -1, 0.625f}, {"NR", -1, -2.5f},
     {"ID", -1, 1.2f}},
    {{"C", 0, 1}, {"C", 1, 0}, {"C", 2, 0}, {"C", 3, 1}, {"C", 4, 1}, {"C", 5, 0}, {"C", 6, 1}, {"C", 7, 0},
     {"C", 8, 0}, {"C", 9, 1}, {"C", 10, 1}, {"C", 11, 0}, {"C", 12, 0}, {"BA", -1, 0}, {"BO", -1, 1},
     {"BN", -1, 1}, {"E", 0, 0}, {"E", 1, 1}, {"E", 2, 1}, {"E", 3, 0}, {"E", 4, 1}, {"E", 5, 1}, {"E", 6, 1}}};

TEST_F(whole_road, every_expression_operator) {
  for (int type : {1, 3}) {
    check(operators, type);
  }
}

// POSITION values: literals through POS, copies, parameters, locals and
// results; on control type 3 with the axis mask in front, on type 1 one value.
std::string positions_source(int type) {
  auto pos = [&](const char* a, const char* b) {
    return type == 3 ? std::string("{") + a + ", " + b + "}" : std::string("{") + a + "}";
  };
  return "PROGRAM POSN\n"
         "VAR\n"
         "  P, Q, S, U : POSITION\n"
         "  R, W : REAL\n"
         "  B1, B2 : BOOLEAN\n"
         "ROUTINE SAME (X : POSITION) : POSITION\n"
         "VAR L : POSITION\n"
         "BEGIN\n"
         "  L = X\n"
         "  RETURN (L)\n"
         "END SAME\n"
         "ROUTINE SETIT (Y : POSITION; V : REAL)\n"
         "BEGIN\n"
         "  Y = " + pos("V", "V * 2") + "\n"
         "END SETIT\n"
         "BEGIN\n"
         "  B1 = UNINIT(P)\n"
         "  R = 2.5\n"
         "  P = " + pos("R", "1.0") + "\n"
         "  Q = SAME(P)\n"
         "  SETIT(S, 3)\n"
         "  U = SAME(" + pos("4.0", "-R") + ")\n"
         "  B2 = UNINIT(S)\n"
         "  LATER(W, 4)\n"
         "END POSN\n"
         "ROUTINE LATER (A : REAL; N : REAL)\n"
         "BEGIN\n"
         "  A = N / 8\n"
         "END LATER\n";
}

TEST_F(whole_road, positions) {
  for (int type : {1, 3}) {
    std::string text = positions_source(type);
    // On type 3 element k is axis k of the default object (mask 3), on type 1 the value.
    int at = type == 3 ? 0 : -1;
    road_case c{"POSN", text.c_str(), {},
                {{"P", at, 2.5f}, {"Q", at, 2.5f}, {"S", at, 3.0f}, {"U", at, 4.0f}, {"W", -1, 0.5f}},
                {{"B1", -1, 1}, {"B2", -1, 0}}};
    if (type == 3) {
      c.longs = {{"P", -1, 3}, {"Q", -1, 3}, {"S", -1, 3}, {"U", -1, 3}};
      c.reals.insert(c.reals.end(), {{"P", 1, 1.0f}, {"Q", 1, 1.0f}, {"S", 1, 6.0f}, {"U", 1, -2.5f}});
    }
    check(c, type);
  }
}

// Recursion whose results wait in slots across the second call, a FOR whose
// counter is a parameter (by reference) and whose limit is a call made once,
// a WHILE whose condition calls a function.
const road_case recursion{
    "RECUR",
    "PROGRAM RECUR\n"
    "VAR\n"
    "  I, J, K, N, M, F : INTEGER\n"
    "  R : REAL\n"
    "ROUTINE FIB (N : INTEGER) : INTEGER\n"
    "VAR T : INTEGER\n"
    "BEGIN\n"
    "  IF N < 2 THEN\n"
    "    RETURN (N)\n"
    "  ENDIF\n"
    "  T = 1 + FIB(N - 1) + FIB(N - 2) - 1\n"
    "  RETURN (T)\n"
    "END FIB\n"
    "ROUTINE LOOP (P : INTEGER) : INTEGER\n"
    "VAR S : INTEGER\n"
    "BEGIN\n"
    "  S = 0\n"
    "  FOR P = 1 TO FIB(5) DO\n"
    "    S = S + P\n"
    "  ENDFOR\n"
    "  RETURN (S)\n"
    "END LOOP\n"
    "ROUTINE HALF (X : REAL) : REAL\n"
    "BEGIN\n"
    "  RETURN (X / 2)\n"
    "END HALF\n"
    "BEGIN\n"
    "  F = FIB(10)\n"
    "  N = 0\n"
    "  M = LOOP(N)\n"
    "  K = 0\n"
    "  J = 3\n"
    "  FOR I = 1 TO J DO\n"
    "    J = 10\n"
    "    K = K + 1\n"
    "  ENDFOR\n"
    "  R = 1.0\n"
    "  WHILE HALF(R) < 100.0 DO\n"
    "    R = R * 3\n"
    "  ENDWHILE\n"
    "END RECUR\n"
    ,
    {{"F", -1, 55}, {"M", -1, 15}, {"N", -1, 6}, {"K", -1, 3}, {"I", -1, 4}},
    {{"R", -1, 243.0f}},
    {}};

TEST_F(whole_road, recursion_and_loops_in_routines) {
  for (int type : {1, 3}) check(recursion, type);
}

// Overflow is the control's run-time error (TRAPV); SUB_INT also refuses a
// difference of exactly 0x80000000, the pattern of an unset value.
TEST_F(whole_road, integer_overflow_traps) {
  struct overflow {
    const char* statement;
    int status;   // of the guest: 2 trapped, 0 ran to the end
  };
  const overflow cases[] = {
      {"J = I + 1", 2},
      {"J = -I - 2", 2},
      {"J = -I - 1", 2},
      {"J = -I + (0 - 1)", 0},   // ADD_INT lets the pattern through
      {"J = I - 1", 0},
      {"FOR J = I - 1 TO I DO\n  ENDFOR", 2},   // the counter steps past MAXINT
  };
  for (const overflow& c : cases) {
    SCOPED_TRACE(c.statement);
    object o = build(1, "OVER", std::string("PROGRAM OVER\nVAR I, J : INTEGER\nBEGIN\n  I = MAXINT\n  ") +
                                    c.statement + "\nEND OVER\n");
    if (o.code.empty()) continue;
    lint(o);
    int status = 0;
    if (!run(o, status)) GTEST_SKIP() << "no 68000 guest";
    EXPECT_EQ(status, c.status);
  }
}

// Step marks everywhere: in routines, loops and conditions, beside live
// temporaries; the results are those of the runs without.
TEST_F(whole_road, every_program_with_step_marks) {
  for (const road_case* c : {&arithmetic, &logic, &loops, &arrays, &calls, &pressure, &operators, &recursion})
    for (int type : {1, 3}) check(*c, type, {"-d"});
}

}  // namespace
}  // namespace road
