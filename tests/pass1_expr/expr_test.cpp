// Expressions and their type checks, operands by kind, system variables and
// their per-axis instances, position values, UNINIT and assignments.
#include <fstream>

#include "expr_fixture.h"

namespace {

using V = std::vector<int>;

// ---- the type-error matrix ------------------------------------------------------------

struct matrix_case {
  int oper;      // '+', tok::DIV, ..., 'u' unary minus, 'p' unary plus, 'n' NOT, or a relop
  char left, right;
  int error;     // 0: legal
  char result;
  int code;      // operator written
};

// '=' etc. are relational; they need the relation action.
bool relational(int o) {
  return o == '=' || o == tok::NE || o == '<' || o == tok::LE || o == '>' || o == tok::GE;
}

TEST_F(expr_test, TypeErrorMatrixGivesErrorResultTypeAndOperator) {
  using namespace op;
  const matrix_case cases[] = {
      // relational operators: always BOOLEAN
      {'=', 'B', 'B', 0, 'B', EQ_BOOL}, {'=', 'I', 'I', 0, 'B', EQ_INT}, {'=', 'I', 'R', 0, 'B', EQ_REAL},
      {'=', 'R', 'I', 0, 'B', EQ_REAL}, {'=', 'R', 'R', 0, 'B', EQ_REAL},
      {tok::NE, 'I', 'I', 0, 'B', NE_INT}, {'<', 'B', 'B', 0, 'B', LT_BOOL}, {tok::LE, 'R', 'I', 0, 'B', LE_REAL},
      {'>', 'I', 'I', 0, 'B', GT_INT}, {tok::GE, 'B', 'B', 0, 'B', GE_BOOL},
      {'<', 'B', 'I', 18, 'B', LT_BOOL}, {'<', 'I', 'B', 20, 'B', LT_INT}, {'<', 'I', 'P', 20, 'B', LT_INT},
      {'<', 'R', 'B', 19, 'B', LT_REAL}, {'<', 'P', 'B', 18, 'B', LT_BOOL}, {'<', 'P', 'I', 20, 'B', LT_INT},
      {'<', 'N', 'R', 19, 'B', LT_REAL}, {'<', 'P', 'P', 21, 'B', LT_INT}, {'<', 'A', 'O', 21, 'B', LT_INT},
      // + and -
      {'+', 'I', 'I', 0, 'I', ADD_INT}, {'+', 'I', 'R', 0, 'R', ADD_REAL}, {'+', 'R', 'I', 0, 'R', ADD_REAL},
      {'-', 'R', 'R', 0, 'R', SUB_REAL}, {'-', 'I', 'I', 0, 'I', SUB_INT},
      {'+', 'I', 'B', 23, 'I', ADD_INT}, {'+', 'R', 'P', 22, 'R', ADD_REAL}, {'-', 'B', 'I', 23, 'I', SUB_INT},
      {'-', 'B', 'R', 22, 'R', SUB_REAL}, {'+', 'B', 'B', 24, 'B', ADD_INT}, {'+', 'P', 'P', 24, 'P', ADD_INT},
      // * and /
      {'*', 'I', 'I', 0, 'I', MUL_INT}, {'*', 'R', 'I', 0, 'R', MUL_REAL}, {'*', 'I', 'L', 27, 'I', MUL_INT},
      {'*', 'R', 'B', 25, 'R', MUL_REAL}, {'*', 'B', 'I', 27, 'I', MUL_INT}, {'*', 'P', 'R', 25, 'R', MUL_REAL},
      {'*', 'B', 'P', 26, 'B', MUL_INT},
      {'/', 'I', 'I', 0, 'R', DIVIDE}, {'/', 'I', 'R', 0, 'R', DIVIDE}, {'/', 'R', 'R', 0, 'R', DIVIDE},
      {'/', 'B', 'I', 27, 'I', DIVIDE}, {'/', 'B', 'R', 25, 'R', DIVIDE}, {'/', 'B', 'B', 26, 'B', DIVIDE},
      // AND, OR
      {tok::OR, 'I', 'I', 0, 'I', OR_INT}, {tok::OR, 'B', 'B', 0, 'B', OR_BOOL}, {tok::OR, 'B', 'I', 29, 'B', OR_BOOL},
      {tok::OR, 'R', 'R', 29, 'R', OR_INT}, {tok::AND, 'I', 'I', 0, 'I', AND_INT},
      {tok::AND, 'B', 'B', 0, 'B', AND_BOOL}, {tok::AND, 'I', 'B', 29, 'I', AND_INT},
      // DIV, MOD: INTEGER only
      {tok::DIV, 'I', 'I', 0, 'I', DIV}, {tok::DIV, 'R', 'I', 28, 'I', DIV}, {tok::MOD, 'I', 'R', 28, 'I', MOD},
      {tok::MOD, 'B', 'B', 28, 'I', MOD},
      // unary signs and NOT
      {'u', 'I', 0, 0, 'I', NEGATE}, {'u', 'R', 0, 0, 'R', NEGATE}, {'p', 'I', 0, 0, 'I', PLUS},
      {'u', 'B', 0, 30, 'B', NEGATE}, {'p', 'P', 0, 30, 'P', PLUS},
      {'n', 'B', 0, 0, 'B', NOT_BOOL}, {'n', 'I', 0, 0, 'I', NOT_INT}, {'n', 'R', 0, 29, 'R', NOT_INT},
  };
  run("");
  ASSERT_EQ(numbers(), V{});
  compile_state& S = *cstate;
  for (const matrix_case& c : cases) {
    reports.clear();
    short result;
    if (relational(c.oper)) result = sa_relation(S, c.left, c.oper, c.right);
    else if (c.oper == 'u') result = sa_unary(S, '-', c.left);
    else if (c.oper == 'p') result = sa_unary(S, '+', c.left);
    else if (c.oper == 'n') result = sa_not(S, c.left);
    else result = sa_binary(S, c.left, c.oper, c.right);
    std::string label = std::string("oper ") + std::to_string(c.oper) + " " + c.left + "," + (c.right ? c.right : ' ');
    EXPECT_EQ(numbers(), c.error ? V{c.error} : V{}) << label;
    EXPECT_EQ(result, c.result) << label;
    EXPECT_EQ(words().back(), -c.code) << label;
    EXPECT_EQ(S.passing, 'V') << label;
  }
}

TEST_F(expr_test, OperatorsFollowTheirOperandsAndTheSignTakesTheFirstTerm) {
  run("R = -I * J\nR = 7 / 2\nI = 7 DIV 2\nB = B < B2\nB = I < J < LIMIT\nI = I +\n  1\nI = 7.0 DIV 2");
  EXPECT_EQ(numbers(), (V{18, 28}));
  EXPECT_TRUE(contains(seq({"#I", "#J", "624", "635", "#R", "503"})));
  EXPECT_TRUE(contains(seq({"@7", "@2", "606", "#R", "503"})));
  EXPECT_TRUE(contains(seq({"@7", "@2", "605", "#I", "503"})));
  EXPECT_TRUE(contains(seq({"#B", "#B2", "617", "#B", "503"})));
  EXPECT_TRUE(contains(seq({"#I", "#J", "619", "#LIMIT", "617"})));
  // 7 / 2 is REAL: assigning it to an INTEGER is an error; INTEGER to REAL is not.
  run("I = 7 / 2\nR = 7 DIV 2\nR = I");
  EXPECT_EQ(numbers(), V{45});
}

TEST_F(expr_test, UndeclaredNameIsReportedOnceAndBecomesAnIntegerVariable) {
  run("X = 5\nI = X + 1\nY = Y");
  EXPECT_EQ(numbers(), (V{13, 13}));
  int x = entry("X");
  ASSERT_GE(x, 0);
  EXPECT_EQ(symbol_entry(x).kind, 'V');
  EXPECT_EQ(symbol_entry(x).data_type, 'I');
}

// ---- operands by kind -------------------------------------------------------------------

struct operand_case {
  const char* statements;
  V errors;
};

TEST_F(expr_test, OperandsByKindReportTheirErrors) {
  const char* routines =
      "ROUTINE PR\nBEGIN\nEND PR\nROUTINE FN (X : INTEGER) : INTEGER\nBEGIN\n RETURN (X)\nEND FN\n";
  const operand_case cases[] = {
      // (45: the operand's type does not fit the INTEGER target)
      {"L1 ::\n I = L1", {79, 45}},
      {"I = BEEP", {76, 45}},
      {"I = PR", {77, 45}},
      {"I = P", {78, 45}},
      {"B = DIN", {44}},
      {"I = FN", {55}},
      {"R = SQRT", {55}},
      {"I = AXIS1", {211, 123, 45}},
      {"I = I [1]", {43}},
      {"I = A [1] .TERMTYPE", {90}},
      {"I = $TIMER [1]", {42}},
      {"I = CLAMP ((A), 1)", {81, 57}},
      {"I = CLAMP ($BPLCI, 1)", {80, 57}},  // (57: an array for an INTEGER)
      {"R = PI * LIMIT + SQRT (2.0)", {}},
  };
  for (const operand_case& c : cases) {
    compile(std::string("PROGRAM P\nVAR I : INTEGER\n R : REAL\n B : BOOLEAN\n Q : POSITION\n"
                        " A : ARRAY [4] OF INTEGER\n") +
            routines + "BEGIN\n" + c.statements + "\nEND P\n");
    EXPECT_EQ(numbers(), c.errors) << c.statements;
    reports.clear();
  }
  // CURPOS is of call class 'S': without an object it needs a single-axis default.
  state->sw.axes = 1;
  run("Q = CURPOS");
  EXPECT_EQ(numbers(), V{});
  state->sw.axes = 2;
  run("Q = CURPOS");
  EXPECT_EQ(numbers(), V{121});
}

TEST_F(expr_test, OperandWordsByKind) {
  state->sw.default_object = 2;
  state->sw.axes = 1;
  run("I = FN\nQ = CURPOS\nI = A [J]\nB = DIN [3]\nI = $BPLCI [2]\nR = $GAINS [I] + 1",
      "ROUTINE FN : INTEGER\nBEGIN\n RETURN (1)\nEND FN\n");
  ASSERT_EQ(numbers(), V{});
  EXPECT_TRUE(contains(seq({"#FN", "558", "516", "#I", "503"})));
  // Class 'F' without arguments: the -f object.
  EXPECT_TRUE(contains(seq({"#CURPOS", "558", "@2", "552", "508", "505", "#Q", "503"})));
  EXPECT_TRUE(contains(seq({"#J", "#A", "616", "#I", "503"})));
  // A port read is a port test with transition 0 through its "$I" routine.
  EXPECT_TRUE(contains(seq({"@3", "@0", "#DIN$I", "512", "#B", "503"})));
  EXPECT_TRUE(contains(seq({"@2", "#$BPLCI", "616", "#I", "503"})));
  EXPECT_TRUE(contains(seq({"#I", "#$GAINS", "616", "@1", "602", "#R", "503"})));
}

TEST_F(expr_test, PassingLettersDecideTheArgumentOperators) {
  // SETVAL wants a REAL variable by reference: a plain variable, element or
  // writable system variable; SQRT a value, which a variable also gives.
  run("SETVAL (R, 1.0)\nSETVAL (C [1], R)\nSETVAL ($SPEED, 1.0)\nR = SQRT ((R))\nR = SQRT (R)\nR = SQRT (C [2])");
  EXPECT_EQ(numbers(), V{});
  EXPECT_TRUE(contains(seq({"#SETVAL", "558", "#R", "521", "@1.0", "520", "509", "505"})));
  EXPECT_TRUE(contains(seq({"@1", "#C", "616", "521", "#R", "521"})));
  EXPECT_TRUE(contains(seq({"#SQRT", "558", "#R", "520", "508"})));
  EXPECT_TRUE(contains(seq({"#SQRT", "558", "#R", "521", "508"})));
  const char* bad[] = {"SETVAL ((R), 1.0)", "SETVAL (R + 1.0, 1.0)", "SETVAL (1.0, 1.0)"};
  for (const char* s : bad) {
    run(s);
    EXPECT_EQ(numbers(), V{72}) << s;
  }
}

TEST_F(expr_test, ObjectsAndPathNodesOnControlType3) {
  type3(2, 3);
  run("Q = PTH [I]\nI = PTH [2] .TERMTYPE\nQ = NODEPOS (PTH, 2)", " PTH : PATH\n");
  EXPECT_EQ(numbers(), V{});
  EXPECT_TRUE(contains(seq({"#PTH", "#I", "@8", "513", "#Q", "555"})));
  EXPECT_TRUE(contains(seq({"#PTH", "@2", "@1", "513", "#I", "503"})));
  EXPECT_TRUE(contains(seq({"#NODEPOS", "558", "#PTH", "554", "@2", "549", "508"})));
  // The object fills the reserved slots; call class 'S' adds the -a mask.
  type3(1, 1);
  run("Q = CURPOS (AXIS2)");
  EXPECT_EQ(numbers(), V{});
  EXPECT_TRUE(contains(seq({"#CURPOS", "558", "@2", "552", "@1", "518", "508", "505", "#Q", "555"})));
  type3(2, 3);
  // An object in parentheses is the object all the same: no value follows the slots.
  run("R = AXPOS ((AXIS2))");
  EXPECT_EQ(numbers(), V{});
  EXPECT_EQ(body(), seq({"#AXPOS", "558", "@2", "552", "508", "505", "#R", "503"}));
  // Only configured axes are objects.
  type3(1, 1);
  state->sw.configured = 1;
  run("Q = CURPOS (AXIS2)");
  EXPECT_EQ(numbers(), V{117});
  // A PATH specifier that is INTEGER is no MOVE target.
  type3(1, 1);
  run("MOVE TO PTH [1] .TERMTYPE\nMOVE TO PTH [1]", " PTH : PATH\n");
  EXPECT_EQ(numbers(), V{104});
}

// ---- system variables -------------------------------------------------------------------

TEST_F(expr_test, SystemVariableAxisRequirementsAndObjects) {
  struct sysvar_case {
    int axes;
    const char* statement;
    V errors;
  };
  const sysvar_case cases[] = {
      {1, "R = $AXGAIN", {116}},     {2, "R = $AXGAIN", {}},
      {2, "B = $ENABLED", {122}},    {2, "B = AXIS1.$ENABLED", {}},
      {2, "Q = $HOME", {118}},       {1, "Q = $HOME", {}},
      {2, "I = AXIS1.$TIMER", {115}}, {2, "R = AXIS1.$AXGAIN", {119}},
      {2, "R = AXIS1.$VECSPEED", {115}},
  };
  for (const sysvar_case& c : cases) {
    type3(c.axes, 1);
    run(c.statement);
    EXPECT_EQ(numbers(), c.errors) << c.axes << " " << c.statement;
  }
  state->sw.control_type = 1;
  run("R = AXIS1.$SPEED");
  EXPECT_EQ(numbers(), V{211});
}

TEST_F(expr_test, PerAxisInstancesTakeTheirOffsets) {
  struct instance_case {
    int axes;
    uint32_t default_object;
    const char* statement;
    const char* name;
    uint16_t offset;
  };
  const instance_case cases[] = {
      // single-axis default object: the -f instance of a bare variable
      {1, 2, "$SPEED = 1.0", "$SPEED      2", 0x10 + 4 * 2},
      {1, 4, "R = $SPEED", "$SPEED      4", 0x10 + 4 * 3},
      // requirement 'S' and 'N': one less; BOOLEAN elements are one byte
      {1, 1, "Q = $HOME", "$HOME       1", 0x50},
      {2, 3, "R = AXIS3.$SPEED", "$SPEED      4", 0x10 + 4 * 3},
      {2, 3, "Q = AXIS2.$HOME", "$HOME       2", 0x50 + 4},
      {2, 3, "B = AXIS3.$ENABLED", "$ENABLED    4", 0x60 + 2},
  };
  for (const instance_case& c : cases) {
    type3(c.axes, c.default_object);
    run(c.statement);
    ASSERT_EQ(numbers(), V{}) << c.statement;
    int i = entry(c.name);
    ASSERT_GE(i, 0) << c.statement;
    const data_entry& e = symbol_entry(i);
    EXPECT_EQ(e.storage_offset, c.offset) << c.statement;
    EXPECT_EQ(e.axis_mask, 1) << c.statement;
    EXPECT_EQ(e.kind, 'S') << c.statement;
    EXPECT_EQ(e.data_type, symbol_entry(entry(std::string(c.name).substr(0, std::string(c.name).find(' ')))).data_type);
    // The instance is what the words name.
    EXPECT_NE(std::find(words().begin(), words().end(), i), words().end()) << c.statement;
  }
  // A multi-axis default object uses the variable itself.
  type3(2, 3);
  run("R = $SPEED");
  EXPECT_EQ(entry("$SPEED      1"), -1);
  EXPECT_TRUE(contains(seq({"#$SPEED", "#R", "503"})));
}

// ---- position values ------------------------------------------------------------------

TEST_F(expr_test, NumbersAreWrappedIntoAPosCallInFrontOfTheirWords) {
  run("Q = I + 1\nQ = R\nQ = 5");
  ASSERT_EQ(numbers(), V{});
  EXPECT_EQ(body(), seq({"#POS", "558", "#I", "@1", "601", "507", "508", "505", "#Q", "503", "505",
                         "#POS", "558", "#R", "521", "508", "505", "#Q", "503", "505",
                         "#POS", "558", "@5", "507", "508", "505", "#Q", "503"}));
  // Control type 3 with one axis: the object mask 1, POSITION assignment.
  type3(1, 1);
  run("Q = 2.5");
  EXPECT_EQ(body(), seq({"#POS", "558", "@2.5", "520", "@1", "518", "508", "505", "#Q", "555"}));
  // The words are shifted in place: an expression longer than the 64 words
  // of the moved-code queue is wrapped too.
  std::string sum = "I";
  for (int k = 0; k < 40; ++k) sum += " + I";
  state->sw = front_switches{};
  state->sw.control_type = 1;
  state->sw.system_revision = "1";
  run("Q = " + sum);
  ASSERT_EQ(numbers(), V{});
  std::vector<int32_t> wrapped = body();
  ASSERT_EQ(wrapped.size(), 2 + 81 + 3 + 2u);
  EXPECT_EQ(std::vector<int32_t>(wrapped.begin(), wrapped.begin() + 3), seq({"#POS", "558", "#I"}));
  type3(1, 1);
  // The step mark stays in front of the statement.
  state->sw.debug = true;
  run("I = 1\nQ = I * 2");
  EXPECT_TRUE(contains(seq({"#I", "503", "=10", "564", "#POS", "558", "#I", "@2", "624", "507"})));
}

TEST_F(expr_test, PositionValueErrors) {
  struct position_case {
    int control_type, axes;
    const char* statement;
    V errors;
  };
  const position_case cases[] = {
      {1, 0, "Q = TRUE", {100}},
      {1, 0, "Q = {1.0, 2.0}", {102}},
      {1, 0, "Q = {1.0}", {}},
      {3, 2, "Q = {1.0}", {103}},
      {3, 2, "Q = {1, 2.0}", {}},
      {3, 2, "Q = {B, 2.0}", {101}},
      {3, 2, "Q = 1.0", {93}},
      {3, 1, "Q = 1.0", {}},
      {3, 2, "MOVE TO R", {93}},
      {1, 0, "MOVE TO B", {100}},
      {1, 0, "MOVE TO Q", {}},
  };
  for (const position_case& c : cases) {
    if (c.control_type == 3) type3(c.axes, 3);
    else {
      state->sw = front_switches{};
      state->sw.control_type = 1;
    }
    state->sw.system_revision = "1";
    state->sw.file_base = "T";
    run(c.statement);
    EXPECT_EQ(numbers(), c.errors) << c.control_type << " " << c.statement;
  }
  // A literal {a, b} on control type 3: each component, the -a mask, the end of the call.
  type3(2, 3);
  run("Q = {1, R}");
  EXPECT_EQ(body(), seq({"#POS", "558", "@1", "507", "#R", "521", "@3", "518", "508", "505", "#Q", "555"}));
  // A MOVE position is wrapped the same way.
  type3(1, 1);
  run("MOVE TO I + 1");
  EXPECT_TRUE(contains(seq({"#POS", "558", "#I", "@1", "601", "507", "@1", "518", "508"}))) << show(words());
}

// ---- assignments -------------------------------------------------------------------------

TEST_F(expr_test, IndexedTargetsAreWrittenAfterTheirValue) {
  run("A [I + 1] = J * 2\nC [1] = I\nR = C [I] + A [2]");
  ASSERT_EQ(numbers(), V{});
  EXPECT_EQ(body(), seq({"#J", "@2", "624", "#I", "@1", "601", "#A", "616", "503", "505",
                         "#I", "@1", "#C", "616", "503", "505",
                         "#I", "#C", "616", "@2", "#A", "616", "602", "#R", "503"}));
  // With -d the step mark leads, before the moved target words.
  state->sw.debug = true;
  run("I = 1\nA [I] = 2");
  EXPECT_TRUE(contains(seq({"#I", "503", "=10", "564", "@2", "#I", "#A", "616", "503"})));
  state->sw.debug = false;
  run("A [1] = 2.5\nI [1] = 2\n$TIMER [1] = 2\nA [1] .TERMTYPE = 1");
  EXPECT_EQ(numbers(), (V{45, 43, 42, 90}));
  // An index of more than 64 words does not fit the moved-code queue.
  std::string index = "I";
  for (int k = 0; k < 32; ++k) index += " + I";
  boxes.clear();
  EXPECT_EQ(fatal_of([&] { run("A [" + index + "] = 1"); }), fatal::BUFFER);
  EXPECT_NE(boxes.back().find("move_icode_into_icq"), std::string::npos);
}

TEST_F(expr_test, PortTargetsUseTheirOutputRoutine) {
  run("DOUT [3] = B\nDOUT [I] = TRUE");
  ASSERT_EQ(numbers(), V{});
  int out = entry("DOUT$O");
  ASSERT_GE(out, 0);
  EXPECT_EQ(symbol_entry(out).access, 'W');
  EXPECT_EQ(body(), seq({"#B", "@3", "#DOUT$O", "514", "#TRUE", "#I", "#DOUT$O", "514"}));
  run("DIN [3] = B");
  EXPECT_EQ(numbers(), V{41});
  run("DOUT = B\nDOUT [1] = 1.5");
  EXPECT_EQ(numbers(), (V{44, 45}));
}

TEST_F(expr_test, PlainTargetsAndTheirChecks) {
  run("A = A2\nA = C\nLIMIT = 1\nP = 1\n$BPLCI = 1\n$SPEED = I\nR = 1\nI = 1.5\nB = 1");
  // ($BPLCI = 1: read-only, and a scalar for an array)
  EXPECT_EQ(numbers(), (V{45, 66, 41, 66, 41, 45, 41, 45, 45, 45}));
  EXPECT_TRUE(contains(seq({"#A2", "#A", "502", "505"})));
  EXPECT_TRUE(contains(seq({"#I", "#$SPEED", "503", "505"})));
}

// SSYM types an array system variable by its elements; without an index it is
// an array all the same, never a scalar.
TEST_F(expr_test, WholeSystemVariableArraysAreArrays) {
  run("$GAINS = R\nR = $GAINS\n$BPLCI = 5");
  EXPECT_EQ(numbers(), (V{45, 45, 41, 45}));
  run("$GAINS = C\nR = $GAINS [2]\nA = $BPLCI");
  EXPECT_EQ(numbers(), V{});
  EXPECT_EQ(body(), seq({"#C", "#$GAINS", "502", "505", "@2", "#$GAINS", "616", "#R", "503", "505",
                         "#$BPLCI", "#A", "502"}));
}

TEST_F(expr_test, PathAndRoutineTargetsEndWithTheirOperator) {
  type3(1, 1);
  run("PTH [2] = Q\nPTH [I] .TERMTYPE = 1\nPTH [1] = 3\nSQRT [1] = 2.0\nPTH = Q", " PTH : PATH\n");
  // Routine entries are read-only: only a port's output routine is made writable.
  EXPECT_EQ(numbers(), (V{41, 89, 45}));
  EXPECT_TRUE(contains(seq({"#Q", "#PTH", "@2", "@8", "515", "@1", "#PTH", "#I", "@1", "515"})));
  // A POSITION node takes a wrapped number.
  EXPECT_TRUE(contains(seq({"#POS", "558", "@3", "507", "@1", "518", "508", "505", "#PTH", "@1", "@8", "515"})));
  EXPECT_TRUE(contains(seq({"@2.0", "@1", "#SQRT", "514", "#Q"})));
  state->sw.control_type = 1;
  run("PTH [1] = Q", " PTH : PATH\n");
  EXPECT_EQ(numbers(), (V{88, 88}));
}

// Inside condition handlers (the motion actions set the flag around them).
TEST_F(expr_test, HandlerChecksOfTargetsAndOperands) {
  type3(1, 1);
  run("I = PTH [1] .TERMTYPE",
      " PTH : PATH\nROUTINE SUB\nVAR L : INTEGER\n LA : ARRAY [2] OF INTEGER\nBEGIN\n L = 1\nEND SUB\n");
  ASSERT_EQ(numbers(), V{});
  compile_state& S = *cstate;
  S.in_handler = true;
  set_lookup_context(CTX_STATEMENTS);  // as inside a block, for the names the actions make up
  set_defining(false);
  struct handler_case {
    void (*act)(expr_test&, compile_state&);
    V errors;
  };
  const handler_case cases[] = {
      {[](expr_test& t, compile_state& S) { sa_target_id(S, t.entry("A")); }, {85}},
      {[](expr_test& t, compile_state& S) { sa_target_id(S, t.entry("Q")); }, {84}},
      {[](expr_test& t, compile_state& S) { sa_target_id(S, t.entry("L")); sa_assign_value_start(S); }, {40}},
      {[](expr_test& t, compile_state& S) { sa_operand_id(S, t.entry("L")); }, {40}},
      // A routine's array element or UNINIT argument is no more reachable.
      {[](expr_test& t, compile_state& S) { sa_operand_indexed(S, t.entry("LA"), 'I', -1); }, {40}},
      {[](expr_test& t, compile_state& S) { sa_operand_indexed(S, t.entry("A"), 'I', -1); }, {}},
      {[](expr_test& t, compile_state& S) { sa_uninit_start(S); sa_uninit_end(S, t.entry("L"), -1); }, {40}},
      {[](expr_test& t, compile_state& S) { sa_operand_indexed(S, t.entry("PTH"), 'I', t.entry(".TERMTYPE")); }, {124}},
      {[](expr_test& t, compile_state& S) { sa_operand_indexed(S, t.entry("PTH"), 'I', -1); }, {}},
      {[](expr_test& t, compile_state& S) { sa_target_indexed(S, t.entry("PTH"), 'I', -1); }, {124}},
  };
  for (const handler_case& c : cases) {
    reports.clear();
    size_t before = words().size();
    c.act(*this, S);
    EXPECT_EQ(numbers(), c.errors) << &c - cases;
    // No END_STMT and no step mark inside handlers.
    for (size_t k = before; k < words().size(); ++k) EXPECT_NE(words()[k], -op::STEP);
  }
  reports.clear();
  sa_target_id(S, entry("I"));
  size_t before = words().size();
  sa_assign_end(S, entry("I"), 'I');
  EXPECT_EQ(std::vector<int32_t>(words().begin() + long(before), words().end()), seq({"#I", "503"}));
}

// ---- UNINIT ---------------------------------------------------------------------------------

TEST_F(expr_test, UninitChoosesTheRoutineByItsArgument) {
  run("B = UNINIT (I)\nB = UNINIT (R)\nB = UNINIT (C [2])");
  ASSERT_EQ(numbers(), V{});
  EXPECT_EQ(body(), seq({"#UNINIT$I", "558", "#I", "511", "508", "505", "#B", "503", "505",
                         "#UNINIT$R", "558", "#R", "521", "508", "505", "#B", "503", "505",
                         "#UNINIT$R", "558", "@2", "#C", "616", "521", "508", "505", "#B", "503"}));
  type3(1, 1);
  run("B = UNINIT (PTH)\nB = UNINIT (PTH [I])\nB = UNINIT (Q)", " PTH : PATH\n");
  ASSERT_EQ(numbers(), V{});
  EXPECT_TRUE(contains(seq({"#UNINIT$PATH", "558", "#PTH", "554", "508"})));
  EXPECT_TRUE(contains(seq({"#UNINIT$PATHN", "558", "#PTH", "554", "#I", "549", "508"})));
  EXPECT_TRUE(contains(seq({"#UNINIT$POS", "558", "#Q", "511", "508"})));
}

// Pass 2 pops 4 x (parameter count + 1) bytes after a built-in function: the
// shipped records of the family must count every argument operator the call
// pushes (a path node pushes the path and the node).
TEST_F(expr_test, ShippedUninitRoutinesCountTheirPushedArguments) {
  auto text = [](const std::string& name) {
    std::ifstream in(std::string(KPX_TABLES) + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  use_symbols((text("common.tab") + "\n" + text("ZEM760.tab")).c_str());
  type3(1, 1);
  run("B = UNINIT (I)\nB = UNINIT (R)\nB = UNINIT (B2)\nB = UNINIT (Q)\nB = UNINIT (PTH)\nB = UNINIT (PTH [I])",
      " PTH : PATH\n");
  ASSERT_EQ(numbers(), V{});
  const std::vector<int32_t>& w = words();
  int calls = 0;
  for (size_t k = 1; k < w.size(); ++k) {
    if (w[k] != -op::ROUTINE_REF) continue;
    int routine = w[k - 1], pushed = 0;
    size_t end = k + 1;
    for (; end < w.size() && w[end] != -op::CALL_FUNCTION_END; ++end)
      for (int code : {op::ARG_VALUE, op::ARG_REFERENCE, op::ARG_VALUE_REAL, op::ARG_REFERENCE_REAL,
                       op::ARG_NODE, op::ARG_PATH, op::ARG_OBJECT, op::DEFAULT_OBJECT})
        pushed += w[end] == -code;
    EXPECT_EQ(symbol_entry(routine).param_count, pushed) << get_id_name(routine);
    ++calls;
  }
  EXPECT_EQ(calls, 6);
}

TEST_F(expr_test, UninitErrors) {
  const operand_case cases[] = {
      {"B = UNINIT (DIN)", {107, 57}},
      {"B = UNINIT (LIMIT)", {106}},
      {"B = UNINIT (A)", {105}},
      {"B = UNINIT (B2)", {57}},  // no UNINIT$B in this file set
      {"I = UNINIT (I)", {45}},
      {"UNINIT (I)", {15}},
      {"B = UNINIT (X)", {13}},
  };
  for (const operand_case& c : cases) {
    run(c.statements);
    EXPECT_EQ(numbers(), c.errors) << c.statements;
  }
}

// ---- routine names the compiler makes up -------------------------------------------------

TEST_F(expr_test, MadeUpRoutineMissingFromTheFilesIsFatal) {
  struct missing_case {
    const char* removed;  // record line left out of the file set
    const char* statement;
    const char* name;
  };
  const missing_case cases[] = {
      {"POS          |", "Q = {1.0}", "POS"},
      {"POS          |", "Q = 1.0", "POS"},
      {"UNINIT       |", "B = UNINIT (I)", "UNINIT"},
      {"DOUT$O       |", "DOUT [1] = B", "DOUT$O"},
      {"DIN$I        |", "B = DIN [1]", "DIN$I"},
      {"DELAY        |", "DELAY 1", "DELAY"},
  };
  for (const missing_case& c : cases) {
    std::string table = expr_symbols;
    size_t at = table.find(c.removed);
    ASSERT_NE(at, std::string::npos);
    table.erase(at, table.find('\n', at) - at + 1);
    use_symbols(table.c_str());
    boxes.clear();
    EXPECT_EQ(fatal_of([&] { run(c.statement); }), fatal::INTERNAL) << c.statement;
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find(std::string("Routine: ") + c.name), std::string::npos) << boxes.back();
    // The checker writes no code: it keeps the plain look-up.
    state->host.checker_build = true;
    EXPECT_EQ(fatal_of([&] { run(c.statement); }), 0) << c.statement;
    state->host.checker_build = false;
  }
}

}  // namespace
