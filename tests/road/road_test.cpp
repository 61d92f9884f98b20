// KPX programs through GRVORCM1 and GRVORCM2 as the coordinator runs them; the
// object is linted and run in the 68000 guest, and its data area compared.
#include <algorithm>
#include <fstream>
#include <sstream>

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

// Statements over several lines (after an operator, a comma, a continuation
// mark): each step of the object carries the line the listing marks with "*".
const char* multi_line =
    "PROGRAM LINES\n"
    "VAR\n"
    "  I, J, K : INTEGER\n"
    "  R : REAL\n"
    "ROUTINE F (A,\n"
    "           B : INTEGER) : INTEGER\n"
    "BEGIN\n"
    "  RETURN (A +\n"
    "          B)\n"
    "END F\n"
    "BEGIN\n"
    "  I = 1 +\n"
    "      2 &\n"
    "      + 4\n"
    "  J = F(I,\n"
    "        3) ; K = 1\n"
    "  FOR I = 1 TO 3 &\n"
    "      DO\n"
    "    K = K +\n"
    "        I\n"
    "  ENDFOR\n"
    "  IF (I >\n"
    "      2) AND\n"
    "     (J < 9) THEN\n"
    "    R = 1.0\n"
    "  ENDIF\n"
    "END LINES\n"
;

TEST_F(whole_road, step_numbers_are_the_marked_lines) {
  for (int type : {1, 3}) {
    SCOPED_TRACE(type);
    object o = build(type, "LINES", multi_line, {"-d"}, true);
    if (o.code.size() < 4) continue;
    lint(o);
    // The chain: word 0 and each link word give the offset just after a
    // record, whose step number is the word before it.
    std::vector<int> in_code;
    auto word = [&](size_t at) { return at + 2 <= o.code.size() ? o.code[at] << 8 | o.code[at + 1] : 0; };
    for (int link = word(0); link >= 4 && in_code.size() < 100; link = word(size_t(link) - 4))
      in_code.push_back(word(size_t(link) - 2));
    std::vector<int> marked;
    std::istringstream listing(read("LINES.LIS"));
    for (std::string line; std::getline(listing, line);)
      if (line.size() > 6 && line[5] == '*' && std::isdigit(static_cast<unsigned char>(line[4])))
        marked.push_back(std::atoi(line.c_str()));
    EXPECT_EQ(in_code, (std::vector<int>{8, 12, 15, 16, 17, 19, 22, 25}));
    EXPECT_EQ(in_code, marked);
    int status = 0;
    if (run(o, status)) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(long_of(o, "I"), 4);
      EXPECT_EQ(long_of(o, "J"), 10);
      EXPECT_EQ(long_of(o, "K"), 7);
      EXPECT_EQ(long_of(o, "R"), int32_t(0x80000000));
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
         "  P, Q, S, U, T : POSITION\n"
         "  R, W : REAL\n"
         "  B1, B2 : BOOLEAN\n"
         "ROUTINE SAME (X : POSITION) : POSITION\n"
         "VAR L : POSITION\n"
         "BEGIN\n"
         "  L = X\n"
         "  RETURN (L)\n"
         "END SAME\n"
         "ROUTINE TEN : POSITION\n"
         "BEGIN\n"
         "  RETURN (" + pos("10.0", "20.0") + ")\n"
         "END TEN\n"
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
         "  T = TEN\n"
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
                {{"P", at, 2.5f}, {"Q", at, 2.5f}, {"S", at, 3.0f}, {"U", at, 4.0f}, {"T", at, 10.0f}, {"W", -1, 0.5f}},
                {{"B1", -1, 1}, {"B2", -1, 0}}};
    if (type == 3) {
      c.longs = {{"P", -1, 3}, {"Q", -1, 3}, {"S", -1, 3}, {"U", -1, 3}};
      c.reals.insert(c.reals.end(), {{"P", 1, 1.0f}, {"Q", 1, 1.0f}, {"S", 1, 6.0f}, {"U", 1, -2.5f}, {"T", 1, 20.0f}});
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

// Calls inside FOR bodies, whose limit and counter wait on the program
// stack, and a RETURN from inside a FOR loop.
const road_case calls_in_loops{
    "INLOOP",
    "PROGRAM INLOOP\n"
    "VAR\n"
    "  I, S, T : INTEGER\n"
    "ROUTINE SQ (N : INTEGER) : INTEGER\n"
    "BEGIN\n"
    "  RETURN (N * N)\n"
    "END SQ\n"
    "ROUTINE SUMSQ (M : INTEGER) : INTEGER\n"
    "VAR K, ACC : INTEGER\n"
    "BEGIN\n"
    "  ACC = 0\n"
    "  FOR K = M DOWNTO 1 DO\n"
    "    ACC = ACC + SQ(K)\n"
    "    IF K = 2 THEN\n"
    "      RETURN (ACC)\n"
    "    ENDIF\n"
    "  ENDFOR\n"
    "  RETURN (ACC)\n"
    "END SUMSQ\n"
    "BEGIN\n"
    "  S = 0\n"
    "  FOR I = 1 TO 3 DO\n"
    "    S = S + SQ(I) + SUMSQ(I)\n"
    "  ENDFOR\n"
    "  T = SUMSQ(4)\n"
    "END INLOOP\n"
    ,
    {{"S", -1, 2 + 8 + 22}, {"T", -1, 29}, {"I", -1, 4}},
    {},
    {}};

TEST_F(whole_road, calls_in_loops) {
  for (int type : {1, 3}) check(calls_in_loops, type);
}

// Backward jumps to labels, in the main program and inside a routine.
const road_case labels{
    "LABELS",
    "PROGRAM LABELS\n"
    "VAR\n"
    "  I, S : INTEGER\n"
    "ROUTINE COUNT (N : INTEGER) : INTEGER\n"
    "VAR K : INTEGER\n"
    "BEGIN\n"
    "  K = 0\n"
    "AGAIN::\n"
    "  K = K + 1\n"
    "  IF K < N THEN\n"
    "    GOTO AGAIN\n"
    "  ENDIF\n"
    "  RETURN (K * 10)\n"
    "END COUNT\n"
    "BEGIN\n"
    "  I = 0\n"
    "  S = 0\n"
    "TOP::\n"
    "  I = I + 1\n"
    "  S = S + COUNT(I)\n"
    "  IF I < 4 THEN\n"
    "    GO TO TOP\n"
    "  ENDIF\n"
    "END LABELS\n"
    ,
    {{"I", -1, 4}, {"S", -1, 100}},
    {},
    {}};

TEST_F(whole_road, backward_goto) {
  for (int type : {1, 3}) check(labels, type);
}

// A frame of odd-sized BOOLEAN locals and arrays beside INTEGER ones, under
// temporaries deep enough to reach the slots below them.
const road_case frames{
    "FRAMES",
    "PROGRAM FRAMES\n"
    "VAR\n"
    "  R1, R2 : INTEGER\n"
    "  RB : BOOLEAN\n"
    "ROUTINE ODD2 (M : INTEGER) : INTEGER\n"
    "VAR C : BOOLEAN\n"
    "BEGIN\n"
    "  C = M > 0\n"
    "  IF C THEN\n"
    "    RETURN (M)\n"
    "  ENDIF\n"
    "  RETURN (0)\n"
    "END ODD2\n"
    "ROUTINE ODD (N : INTEGER) : INTEGER\n"
    "VAR B1 : BOOLEAN\n"
    "  LB : ARRAY [2] OF BOOLEAN\n"
    "  B2 : BOOLEAN\n"
    "  I : INTEGER\n"
    "  LA : ARRAY [1] OF INTEGER\n"
    "BEGIN\n"
    "  B1 = TRUE\n"
    "  LB[0] = FALSE\n"
    "  LB[1] = TRUE\n"
    "  LB[2] = FALSE\n"
    "  B2 = TRUE\n"
    "  I = N\n"
    "  LA[0] = 100\n"
    "  LA[1] = 200\n"
    "  I = (I - 1) - ((I - 2) - ((I - 3) - ((I - 4) - ((I - 5) - ((I - 6) - (I - 7)))))) + ODD2(I)\n"
    "  IF B1 AND LB[1] AND B2 AND NOT LB[0] AND NOT LB[2] THEN\n"
    "    RETURN (I + LA[0] + LA[1])\n"
    "  ENDIF\n"
    "  RETURN (-1)\n"
    "END ODD\n"
    "BEGIN\n"
    "  R1 = ODD(10)\n"
    "  RB = TRUE\n"
    "END FRAMES\n"
    ,
    {{"R1", -1, 316}},
    {},
    {{"RB", -1, 1}}};

TEST_F(whole_road, odd_sized_locals_beside_slots) {
  for (int type : {1, 3}) check(frames, type);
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

// BOOLEAN and REAL arrays as parameters and locals, an indexed target whose
// value reads another element, whole-array assignment of parameters, UNINIT,
// REAL constants (PI from the system files) and a REAL function returning an
// INTEGER value.
const road_case arrays_in_routines{
    "ARRAYS2",
    "PROGRAM ARRAYS2\n"
    "CONST\n"
    "  M = -0.5\n"
    "  LIM = 3\n"
    "VAR\n"
    "  A : ARRAY [LIM] OF INTEGER\n"
    "  R : ARRAY [LIM] OF REAL\n"
    "  F : ARRAY [5] OF BOOLEAN\n"
    "  G : ARRAY [5] OF BOOLEAN\n"
    "  I, N : INTEGER\n"
    "  X, Y, Z, ONE : REAL\n"
    "  U1, U2 : BOOLEAN\n"
    "ROUTINE FLIP (BS : ARRAY OF BOOLEAN; K : INTEGER)\n"
    "VAR LB : ARRAY [2] OF BOOLEAN\n"
    "  LR : ARRAY [2] OF REAL\n"
    "  T : BOOLEAN\n"
    "BEGIN\n"
    "  LB[0] = BS[K]\n"
    "  LB[1] = NOT LB[0]\n"
    "  LR[2] = K\n"
    "  BS[K] = LB[1]\n"
    "  T = LB[1] AND (LR[2] > 0.0)\n"
    "  BS[K + 1] = T\n"
    "END FLIP\n"
    "ROUTINE ONEF : REAL\n"
    "BEGIN\n"
    "  RETURN (1)\n"
    "END ONEF\n"
    "ROUTINE COPYIN (D : ARRAY OF BOOLEAN; S : ARRAY OF BOOLEAN)\n"
    "BEGIN\n"
    "  D = S\n"
    "END COPYIN\n"
    "BEGIN\n"
    "  FOR I = 0 TO LIM DO\n"
    "    A[I] = I + 1\n"
    "    R[I] = A[I]\n"
    "  ENDFOR\n"
    "  I = 1\n"
    "  R[I + 1] = A[I] * 2 + R[I + 2]\n"
    "  X = M * 2\n"
    "  Y = PI\n"
    "  Z = 1.5E3\n"
    "  ONE = ONEF\n"
    "  U1 = UNINIT(N)\n"
    "  IF UNINIT(N) AND NOT UNINIT(I) THEN\n"
    "    N = 5\n"
    "  ENDIF\n"
    "  F[2] = TRUE\n"
    "  FLIP(F, 2)\n"
    "  COPYIN(G, F)\n"
    "  U2 = UNINIT(G[0])\n"
    "END ARRAYS2\n"
    ,
    {{"A", 3, 4}, {"N", -1, 5}, {"F", -1, 5}, {"G", -1, 5}},
    {{"R", 1, 2.0f}, {"R", 2, 8.0f}, {"R", 3, 4.0f}, {"X", -1, -1.0f}, {"Y", -1, 3.14159265f},
     {"Z", -1, 1500.0f}, {"ONE", -1, 1.0f}},
    {{"F", 0, 0x80}, {"F", 1, 0x80}, {"F", 2, 0}, {"F", 3, 0}, {"F", 4, 0x80}, {"G", 2, 0}, {"G", 3, 0},
     {"G", 5, 0x80}, {"U1", -1, 1}, {"U2", -1, 1}}};

TEST_F(whole_road, arrays_in_routines_and_constants) {
  for (int type : {1, 3}) check(arrays_in_routines, type);
}

// Loops inside loops, IF inside IF inside REPEAT, a GOTO to a label inside its
// own FOR loop, procedures after the main program called before they are
// defined, one of them recursive through a reference parameter.
const road_case nested{
    "NESTED",
    "PROGRAM NESTED\n"
    "VAR\n"
    "  I, J, K, N, S, T, U, V : INTEGER\n"
    "  B : BOOLEAN\n"
    "BEGIN\n"
    "  S = 0\n"
    "  T = 0\n"
    "  U = 0\n"
    "  V = 0\n"
    "  I = 0\n"
    "  WHILE I < 5 DO\n"
    "    I = I + 1\n"
    "    J = 0\n"
    "    REPEAT\n"
    "      J = J + 1\n"
    "      IF J = 2 THEN\n"
    "        S = S + 100\n"
    "      ELSE\n"
    "        IF (J > 2) AND (I <> 3) THEN\n"
    "          S = S + 1\n"
    "        ELSE\n"
    "          S = S + 10000\n"
    "        ENDIF\n"
    "      ENDIF\n"
    "    UNTIL J >= I\n"
    "  ENDWHILE\n"
    "  FOR K = 1 TO 3 DO\n"
    "    N = 0\n"
    "    WHILE N < K DO\n"
    "      N = N + 1\n"
    "      T = T + 1\n"
    "    ENDWHILE\n"
    "  ENDFOR\n"
    "  FOR K = 1 TO 10 DO\n"
    "    IF K = 4 THEN\n"
    "      GOTO OUT\n"
    "    ENDIF\n"
    "    U = U + K\n"
    "OUT::\n"
    "  ENDFOR\n"
    "  B = FALSE\n"
    "  REPEAT\n"
    "    V = V + 1\n"
    "    B = V > 3\n"
    "  UNTIL B\n"
    "  PROC(V, 7)\n"
    "  FORW(U)\n"
    "END NESTED\n"
    "ROUTINE PROC (X : INTEGER; Y : INTEGER)\n"
    "BEGIN\n"
    "  X = X * Y\n"
    "END PROC\n"
    "ROUTINE FORW (Z : INTEGER)\n"
    "BEGIN\n"
    "  IF Z > 0 THEN\n"
    "    Z = Z - 1\n"
    "    FORW(Z)\n"
    "  ENDIF\n"
    "END FORW\n"
    ,
    {{"S", -1, 10000 + 10100 + 20100 + 10102 + 10103}, {"T", -1, 6}, {"K", -1, 11}, {"V", -1, 28}, {"U", -1, 0},
     {"I", -1, 5}, {"J", -1, 5}},
    {},
    {{"B", -1, 1}}};

TEST_F(whole_road, nested_control_and_forward_procedures) {
  for (int type : {1, 3}) check(nested, type);
}

// The object as the transfer programs read it: the header form of the control
// type with the switches of pass 1, sizes that add up, the checksums.
TEST_F(whole_road, object_headers_and_checksums) {
  auto be32 = [](const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
  };
  auto sum = [](const std::vector<uint8_t>& b, size_t from, size_t to) {
    uint32_t s = 0;
    for (size_t i = from; i < to; ++i) s += b[i];
    return s;
  };
  for (int type : {1, 3}) {
    SCOPED_TRACE(type);
    object o = build(type, "NESTED", nested.source, {"-d"});
    const std::vector<uint8_t>& f = o.file;
    ASSERT_GT(f.size(), 72u);
    EXPECT_EQ(f[type == 3 ? 16 : 2] << 8 | f[type == 3 ? 17 : 3], 0x0102);   // the project's revision
    if (type == 3) {
      // -t1 -b7 -a2 -f3 -r0
      EXPECT_EQ(f[2], 1);
      EXPECT_EQ(f[3], 2);
      EXPECT_EQ(be32(f, 4), 7u);
      EXPECT_EQ(be32(f, 8), 3u);
      EXPECT_EQ(be32(f, 12), 0u);
      EXPECT_EQ(be32(f, 18), f.size());
      EXPECT_EQ(std::string(f.begin() + 30, f.begin() + 34), ".qob");
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[34])), "NESTED");
      EXPECT_EQ(be32(f, 48), 72 + o.code.size());
      EXPECT_EQ(be32(f, 64), 1u);
      uint32_t code_end = be32(f, 48), sym_end = code_end + be32(f, 52) + be32(f, 56);
      EXPECT_EQ(sym_end + be32(f, 60), f.size());
      std::vector<uint8_t> h(f.begin(), f.begin() + 72);
      std::fill(h.begin() + 22, h.begin() + 30, 0);
      uint32_t second = sum(h, 0, 72) + sum(f, 72, code_end) + sum(f, code_end + be32(f, 52), sym_end);
      EXPECT_EQ(be32(f, 26), second);
      std::vector<uint8_t> g = f;
      std::fill(g.begin() + 22, g.begin() + 26, 0);
      EXPECT_EQ(be32(f, 22), sum(g, 0, sym_end));
    } else {
      EXPECT_EQ(be32(f, 4), f.size());
      EXPECT_EQ(std::string(f.begin() + 12, f.begin() + 16), ".qob");
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[16])), "NESTED");
      EXPECT_EQ(be32(f, 30), 50 + o.code.size());
      EXPECT_EQ(std::vector<uint8_t>(f.begin() + 42, f.begin() + 46), (std::vector<uint8_t>{1, 0, 0, 0}));
      EXPECT_EQ(be32(f, 30) + be32(f, 34) + be32(f, 38), f.size());
      std::vector<uint8_t> g = f;
      std::fill(g.begin() + 8, g.begin() + 12, 0);
      EXPECT_EQ(be32(f, 8), sum(g, 0, g.size()));
    }
    // The debug symbols, sorted by name, as many as the summary counts.
    size_t sym_at = be32(f, type == 3 ? 48 : 30) + be32(f, type == 3 ? 52 : 34);
    size_t sym_size = be32(f, type == 3 ? 56 : 38);
    std::vector<std::string> names;
    for (size_t e = sym_at; e < sym_at + sym_size; e += 24) names.push_back(reinterpret_cast<const char*>(&f[e]));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const char* n : {"NESTED", "I", "B", "PROC", "FORW", "X", "Z", "OUT"})
      EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    size_t at = o.summary.find("Number of Symbols:");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(size_t(std::atoi(o.summary.c_str() + at + 18)), names.size());
  }
}

// The program's own flow around motion statements, local and port handlers,
// COMOVE, a condition handler and WAIT FOR, run where the guest's run time
// registers no handler and fires none: each handler body is jumped over, the
// statements after it run once.
const road_case motion_flow1{
    "MRUN",
    "PROGRAM MRUN\n"
    "VAR P : POSITION\n"
    "  I, J, K : INTEGER\n"
    "  R : REAL\n"
    "ROUTINE SERVICE\n"
    "BEGIN\n"
    "  J = J + 1\n"
    "END SERVICE\n"
    "BEGIN\n"
    "  I = 0\n"
    "  J = 0\n"
    "  K = 0\n"
    "  P = {1.5}\n"
    "  WITH $SPEED = 2.0 MOVE TO P NOWAIT, ARM FIN [1] +,\n"
    "    WHEN DIN [2] + DO I = 100, SERVICE, CANCEL\n"
    "    UNTIL AT POSITION P THEN STOP\n"
    "  ENDMOVE\n"
    "  K = K + 1\n"
    "  MOVE BY P\n"
    "  WHEN FIN [3] - DO HOLD\n"
    "  ENDWHEN\n"
    "  K = K + 10\n"
    "  CONDITION [1] :\n"
    "    WHEN I > 2 DO DISABLE CONDITION [1]\n"
    "    WHEN DIN [4] + DO SERVICE\n"
    "  ENDCONDITION\n"
    "  ENABLE CONDITION [1]\n"
    "  K = K + 100\n"
    "  WAIT FOR DIN [5] +\n"
    "  DELAY 10\n"
    "  SERVICE\n"
    "  K = K + 1000\n"
    "END MRUN\n"
    ,
    {{"I", -1, 0}, {"J", -1, 1}, {"K", -1, 1111}},
    {{"P", -1, 1.5f}},
    {}};
const road_case motion_flow3{
    "MRUN",
    "PROGRAM MRUN\n"
    "VAR P, Q : POSITION\n"
    "  PTH : PATH\n"
    "  I, J, K : INTEGER\n"
    "ROUTINE SERVICE\n"
    "BEGIN\n"
    "  J = J + 1\n"
    "END SERVICE\n"
    "BEGIN\n"
    "  I = 0\n"
    "  J = 0\n"
    "  K = 0\n"
    "  P = {1.5, 2.5}\n"
    "  Q = P\n"
    "  WITH $SPEED = 2.0 MOVE TO P VIA Q FULL CBC_DISABLE, ARM FIN [1] +,\n"
    "    WHEN DIN [2] + DO I = 100, CANCEL ALL\n"
    "    WHEN DIN [4] - DO I = 200, SERVICE\n"
    "    UNTIL AT POSITION Q THEN STOP ALL\n"
    "  ENDMOVE\n"
    "  K = K + 1\n"
    "  MOVE ALONG PTH [1 .. 3], WHEN AT NODE [2] DO I = 300\n"
    "  ENDMOVE\n"
    "  K = K + 10\n"
    "  COMOVE\n"
    "    MOVE AXIS1 TO P\n"
    "    WITH AXIS2.$SPEED = 2.0 MOVE AXIS2 BY Q\n"
    "  ENDCOMOVE NOWAIT\n"
    "  K = K + 100\n"
    "  WHEN FIN [3] - DO HOLD ALL, I = 400\n"
    "  ENDWHEN\n"
    "  CONDITION [2] :\n"
    "    WHEN ERROR [*] DO SERVICE\n"
    "  ENDCONDITION\n"
    "  WAIT FOR DIN [5] + OR ERROR [*] AND NOT DIN [6]\n"
    "  SERVICE\n"
    "  K = K + 1000\n"
    "END MRUN\n"
    ,
    {{"I", -1, 0}, {"J", -1, 1}, {"K", -1, 1111}, {"Q", -1, 3}},
    {{"Q", 0, 1.5f}, {"Q", 1, 2.5f}},
    {}};

TEST_F(whole_road, flow_around_motion_and_handlers) {
  for (const std::vector<std::string>& more : {std::vector<std::string>{}, std::vector<std::string>{"-d"}}) {
    check(motion_flow1, 1, more);
    check(motion_flow3, 3, more);
  }
}

// Run-time results all come back in D0: products, quotients and conversions
// to REAL that meet in one expression.
const road_case results_in_d0{
    "D0USE",
    "PROGRAM D0USE\n"
    "VAR\n"
    "  A, B, C, D, I : INTEGER\n"
    "  X, Y, Z, R : REAL\n"
    "  L : BOOLEAN\n"
    "BEGIN\n"
    "  A = 2\n"
    "  B = 3\n"
    "  C = 4\n"
    "  D = 5\n"
    "  R = 0.5\n"
    "  X = (A * B) * 1.5 + (C * D)\n"
    "  Y = (C * D) - (A * B) * R\n"
    "  Z = (A * B) / (C * D) + (A * B) / C\n"
    "  L = (A * B) < (C * D) * R\n"
    "  I = (A * B) MOD (C + D) + (C * D) DIV (A * B)\n"
    "END D0USE\n"
    ,
    {{"I", -1, 9}},
    {{"X", -1, 29.0f}, {"Y", -1, 17.0f}, {"Z", -1, 1.8f}},
    {{"L", -1, 1}}};

TEST_F(whole_road, run_time_results_meeting_in_d0) {
  for (int type : {1, 3}) check(results_in_d0, type);
}

// Built-in functions and port tests beside values that live in D0 (a run-time
// product) and in other registers. The guest's input ports with an odd
// number are on.
const road_case builtins{
    "BUILTIN",
    "PROGRAM BUILTIN\n"
    "VAR\n"
    "  A, B, I, J, K : INTEGER\n"
    "  R, X, Y : REAL\n"
    "  B1, B2, B3 : BOOLEAN\n"
    "ROUTINE HALF (Z : REAL) : REAL\n"
    "BEGIN\n"
    "  RETURN (Z / 2)\n"
    "END HALF\n"
    "BEGIN\n"
    "  A = 3\n"
    "  B = 4\n"
    "  R = 2.5\n"
    "  X = 1.5\n"
    "  I = A * B + TRUNC((R))\n"
    "  J = A * B - TRUNC(HALF(R) * A * B)\n"
    "  Y = X * R + HALF(X * R)\n"
    "  B1 = (A * B > 3) AND DIN [3]\n"
    "  B2 = DIN [A * B] OR (A * B < 0)\n"
    "  B3 = DIN [1] AND DIN [2]\n"
    "  K = A MOD B * (A DIV B + A * B)\n"
    "END BUILTIN\n"
    ,
    {{"I", -1, 14}, {"J", -1, -3}, {"K", -1, 36}},
    {{"Y", -1, 5.625f}},
    {{"B1", -1, 1}, {"B2", -1, 0}, {"B3", -1, 0}}};

TEST_F(whole_road, built_ins_and_ports_beside_live_values) {
  for (int type : {1, 3}) check(builtins, type);
}

// PATH nodes written and read (positions and specifiers), NODEPOS, UNINIT of
// a node, and CURPOS, whose object and default object both go on the system
// stack: every call leaves the stack as it found it, so the program runs on
// to its end. The guest keeps the nodes; its axes stand at their numbers.
const road_case paths{
    "PATHS",
    "PROGRAM PATHS\n"
    "VAR\n"
    "  P, Q, S : POSITION\n"
    "  PA, PB : PATH\n"
    "  I, J, N : INTEGER\n"
    "  B1, B2 : BOOLEAN\n"
    "  C : POSITION\n"
    "BEGIN\n"
    "  N = 2\n"
    "  P = {1.5, 2.5}\n"
    "  PA[N] = P\n"
    "  PB[1] = {7.0, 8.0}\n"
    "  PA[3].TERMTYPE = 5\n"
    "  PB[3].TERMTYPE = 6\n"
    "  Q = PA[2]\n"
    "  S = NODEPOS(PB, 1)\n"
    "  I = PA[3].TERMTYPE * 10 + PB[N + 1].TERMTYPE\n"
    "  B1 = UNINIT(PA[2])\n"
    "  B2 = UNINIT(PB[2])\n"
    "  C = CURPOS(AXIS2)\n"
    "  J = 1\n"
    "END PATHS\n"
    ,
    {{"I", -1, 56}, {"J", -1, 1}, {"Q", -1, 3}, {"S", -1, 3}, {"C", -1, 2}},
    {{"Q", 0, 1.5f}, {"Q", 1, 2.5f}, {"S", 0, 7.0f}, {"S", 1, 8.0f}, {"C", 0, 2.0f}},
    {{"B1", -1, 0}, {"B2", -1, 1}}};

TEST_F(whole_road, paths_and_position_built_ins) {
  check(paths, 3);
  check(paths, 3, {"-d"});
}

// User functions inside the argument lists of built-ins: the arguments pushed
// before the call wait on the system stack while the call goes through the
// executive.
TEST_F(whole_road, user_calls_inside_built_in_calls) {
  for (int type : {1, 3}) {
    std::string text = std::string("PROGRAM INNER\n"
                                   "VAR\n"
                                   "  P : POSITION\n"
                                   "  I, N : INTEGER\n"
                                   "  R : REAL\n"
                                   "ROUTINE HALF (X : REAL) : REAL\n"
                                   "BEGIN\n"
                                   "  N = N + 1\n"
                                   "  RETURN (X / 2)\n"
                                   "END HALF\n"
                                   "ROUTINE POSITIVE (Z : REAL) : BOOLEAN\n"
                                   "BEGIN\n"
                                   "  N = N + 10\n"
                                   "  RETURN (Z > 0.0)\n"
                                   "END POSITIVE\n"
                                   "BEGIN\n"
                                   "  N = 0\n"
                                   "  R = 3.0\n"
                                   "  I = 2\n") +
                       (type == 3 ? "  P = {R, HALF(R)}\n" : "  P = {HALF(R)}\n") +
                       "  DOUT [I] = POSITIVE(HALF(R))\n"
                       "  I = TRUNC(HALF(R) * 4)\n"
                       "END INNER\n";
    road_case c{"INNER", text.c_str(), {{"N", -1, 1 + 11 + 1}, {"I", -1, 6}}, {}, {}};
    if (type == 3)
      c.reals = {{"P", 0, 3.0f}, {"P", 1, 1.5f}};
    else
      c.reals = {{"P", -1, 1.5f}};
    check(c, type);
    check(c, type, {"-d"});
  }
}

// A source the user's editor named in lower case: both passes find their
// files by DOS rules, and the listing is one file that both passes write.
TEST_F(whole_road, a_lower_case_source_name) {
  std::ofstream(file("lower.vor"), std::ios::binary) << "PROGRAM LOWER\nVAR I : INTEGER\nBEGIN\n  I = 1\nEND LOWER\n";
  std::vector<std::string> switches{"-l"};
  for (const std::string& s : control_switches(1)) switches.push_back(s);
  std::string screen;
  ASSERT_EQ(pass1(switches, "lower", &screen), 0) << screen;
  ASSERT_EQ(pass2(true, "lower", &screen), 0) << screen;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(vorne)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names.size(), 3u);
  for (const char* n : {"lower.vor", "LOWER.LIS", "LOWER.QOB"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  std::string listing = read("LOWER.LIS");
  EXPECT_NE(listing.find("PROGRAM LOWER"), std::string::npos);
  EXPECT_NE(listing.find("Compile Completed Without Errors"), std::string::npos);
}

// Pass 2's tables have the control's sizes: a program with more jumps than its
// label table holds ends with the fatal box and exit 1; the i-code stays.
TEST_F(whole_road, more_labels_than_pass_2_holds) {
  std::string text = "PROGRAM MANY\nVAR I : INTEGER\nBEGIN\n  I = 0\n";
  for (int k = 0; k < 201; ++k) text += "  IF I = " + std::to_string(k) + " THEN\n    I = I + 1\n  ENDIF\n";
  text += "END MANY\n";
  std::ofstream(file("MANY.VOR"), std::ios::binary) << text;
  std::string screen;
  ASSERT_EQ(pass1(control_switches(1), "MANY", &screen), 0) << screen;
  EXPECT_EQ(pass2(false, "MANY", &screen), 1);
  EXPECT_NE(screen.find("FATAL ERROR:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("REF_SIZE too small"), std::string::npos) << screen;
  EXPECT_FALSE(read("MANY.ICD").empty());
}

// Warnings never stop the road: with -g pass 1 shows its totals and writes
// ERRORS.ERR, ends 0, and pass 2 makes the object.
TEST_F(whole_road, warnings_only_reach_the_object) {
  std::string screen;
  std::ofstream(file("WARN.VOR"), std::ios::binary) << "PROGRAM WARN\nVAR I : INTEGER\nBEGIN\n  I = 1\n  CANCEL\nEND WARN\n";
  std::vector<std::string> switches{"-g"};
  for (const std::string& s : control_switches(3)) switches.push_back(s);
  ASSERT_EQ(pass1(switches, "WARN", &screen), 0) << screen;
  EXPECT_NE(screen.find("Total number of warnings:  1"), std::string::npos) << screen;
  EXPECT_NE(read("ERRORS.ERR").find("CANCEL and CANCEL ALL are equivalent for this control type."), std::string::npos);
  ASSERT_EQ(pass2(false, "WARN", &screen), 0) << screen;
  object o;
  std::string qob = read("WARN.QOB");
  o.file.assign(qob.begin(), qob.end());
  ASSERT_TRUE(parse_object(o.file, o));
  EXPECT_EQ(o.control_type, 3);
  lint(o);
}

// A routine and variables from an include file, compiled into the object.
TEST_F(whole_road, include_files) {
  std::ofstream(file("DEFS.VN"), std::ios::binary) << "VAR\n  A, B : INTEGER\n";
  std::ofstream(file("TWICE.VN"), std::ios::binary)
      << "ROUTINE TWICE (X : INTEGER) : INTEGER\nBEGIN\n  RETURN (X * 2)\nEND TWICE\n";
  road_case c{"INCL",
              "PROGRAM INCL\n"
              "%INCLUDE DEFS\n"
              "%INCLUDE TWICE\n"
              "BEGIN\n"
              "  A = 21\n"
              "  B = TWICE(A)\n"
              "END INCL\n",
              {{"A", -1, 21}, {"B", -1, 42}},
              {},
              {}};
  check(c, 1, {"-i"});
}

// System variables per axis on control type 3: AXISn.$SPEED is that axis's
// instance; a bare $SPEED is the default object's instance when it has one
// axis (here -a1 with -f2: AXIS2).
TEST_F(whole_road, per_axis_system_variables) {
  road_case c{"SINGLE",
    "PROGRAM SINGLE\n"
    "VAR\n"
    "  P : POSITION\n"
    "  R1, R2, R3 : REAL\n"
    "BEGIN\n"
    "  $SPEED = 5.0\n"
    "  R1 = AXIS1.$SPEED\n"
    "  AXIS2.$SPEED = 6.0\n"
    "  R2 = $SPEED\n"
    "  R3 = AXIS2.$SPEED\n"
    "  P = {1.5}\n"
    "END SINGLE\n"
              ,
              {{"R1", -1, 0}, {"P", -1, 1}},
              {{"R2", -1, 6.0f}, {"R3", -1, 6.0f}, {"P", 0, 1.5f}},
              {}};
  check(c, 3, {"-a1", "-f2"});
}

// Step marks everywhere: in routines, loops and conditions, beside live
// temporaries; the results are those of the runs without.
TEST_F(whole_road, every_program_with_step_marks) {
  for (const road_case* c : {&arithmetic, &logic, &loops, &arrays, &calls, &pressure, &operators, &recursion, &builtins, &arrays_in_routines, &nested, &calls_in_loops, &results_in_d0, &labels, &frames})
    for (int type : {1, 3}) check(*c, type, {"-d"});
}

}  // namespace
}  // namespace road
