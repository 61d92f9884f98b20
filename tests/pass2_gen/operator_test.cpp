// Every expression operator and the statement operators that call the run
// time: operand types in, the assembler's bytes out, every object linted.
#include "kpx_program.h"

namespace {

// Globals of every test program: X I @0, Y I @4, R R @8, S R @12, ARR N[2] @16,
// P POSITION @32, Q POSITION @36, B BOOLEAN @40, C BOOLEAN @41.
struct fixture_symbols {
  // Symbol indices as icd_builder hands them out. In i-code they stand as positive operand words,
  // whereas O() makes operators negative, so a case can mix both in one vector.
  int x, y, r, s, arr, p, q, b, c, pth, one, zero, five, two_r;
};

// The order of the calls fixes the data addresses that the expected code spells out. A new
// variable placed before C would shift the offsets behind it and break the expected strings.
fixture_symbols declare(kpx_program& k) {
  fixture_symbols f{};
  f.x = k.var("X");
  f.y = k.var("Y");
  f.r = k.var("R", 'R');
  f.s = k.var("S", 'R');
  // An array has a count longword and then elements 0 to its size: 4 + 3 * 4 = 16 bytes from 16,
  // which puts P at 32.
  f.arr = k.var("ARR", 'N', 2);
  f.p = k.var("P", 'P');
  f.q = k.var("Q", 'P');
  f.b = k.var("B", 'B');
  f.c = k.var("C", 'B');
  // The path shows up in the expected code as the constant 1, pushed by value, and not as an
  // address in Data_arr.
  f.pth = k.var("PTH", 'A');
  f.one = k.lit(1);
  f.zero = k.lit(0);
  f.five = k.lit(5);
  // The symbol holds the 64-bit double, but the code carries a single: 2.0 is expected as
  // #0x40000000.
  f.two_r = k.real(2.0);
  return f;
}

// Base, read check and the operand, as operand_value emits them for a global.
std::string read(int trap, const std::string& reg = "%a3") {
  // The check TRAP removes the pushed address itself, so no addq follows. Longword operands use
  // TRAP #6 and BOOLEAN bytes TRAP #8. The register is %a2 where %a3 already holds an element's
  // address that must survive the read.
  return " movea.l (%a1)," + reg + "\n move.l " + reg + ",-(%a7)\n trap #" + std::to_string(trap) + "\n";
}
// Loads the data base without a read check, for operands whose address is wanted rather than their
// value, such as the array handed to the index routine or the variable passed by reference.
const std::string base = " movea.l (%a1),%a3\n";

// One row of a table: words builds the main body from the declared symbols, and gnu is the code
// expected between the program's fixed entry and exit sequences.
struct operator_case {
  const char* name;
  std::function<std::vector<int32_t>(const fixture_symbols&)> words;
  std::string gnu;
  // Bytes reserved below A4 in the main program. Two is the size without temporaries; a longword
  // slot at -6(%a4) makes it 6.
  int frame = 2;
};

// The left operand X is loaded into D2 and the right one Y is compared from memory, so the
// condition code reads as left against right. The set instruction writes 0xFF for true in the low
// byte only; the andi.l turns that into a clean 0 or 1 in the whole register.
std::string cmp(const char* cc) {
  return read(6) + " move.l (%a3),%d2\n" + read(6) + " cmp.l 4(%a3),%d2\n s" + cc + " %d2\n andi.l #1,%d2\n";
}

// Integer and Boolean sums, ANDs and ORs load the right operand first, whereas differences and
// comparisons load the left one, since their order matters. SUB_INT's extra subq and trapv make a
// result of exactly 0x80000000 overflow, the value the guest uses as its unset mark; addq restores
// any other result. NEGATE REAL branches over the 6-byte eori, hence .+8 with the 2-byte branch,
// so that zero keeps its sign. Constants loaded into a data register are written as .word because
// the assembler would shorten them to moveq.
const std::vector<operator_case> expression_cases = {
    {"ADD_INT", [](auto& f) { return std::vector{f.x, f.y, O(601)}; },
     read(6) + " move.l 4(%a3),%d2\n" + read(6) + " add.l (%a3),%d2\n trapv\n"},
    {"SUB_INT", [](auto& f) { return std::vector{f.x, f.y, O(633)}; },
     read(6) + " move.l (%a3),%d2\n" + read(6) +
         " sub.l 4(%a3),%d2\n trapv\n subq.l #1,%d2\n trapv\n addq.l #1,%d2\n"},
    {"ADD_INT constant", [](auto& f) { return std::vector{f.five, f.x, O(601)}; },
     read(6) + " move.l (%a3),%d2\n .word 0x263c,0,5\n add.l %d3,%d2\n trapv\n"},
    {"AND_BOOL", [](auto& f) { return std::vector{f.b, f.c, O(603)}; },
     read(8) + " move.b 41(%a3),%d2\n" + read(8) + " and.b 40(%a3),%d2\n"},
    {"AND_INT", [](auto& f) { return std::vector{f.x, f.y, O(604)}; },
     read(6) + " move.l 4(%a3),%d2\n" + read(6) + " and.l (%a3),%d2\n"},
    {"OR_BOOL", [](auto& f) { return std::vector{f.b, f.c, O(631)}; },
     read(8) + " move.b 41(%a3),%d2\n" + read(8) + " or.b 40(%a3),%d2\n"},
    {"OR_INT", [](auto& f) { return std::vector{f.x, f.y, O(632)}; },
     read(6) + " move.l 4(%a3),%d2\n" + read(6) + " or.l (%a3),%d2\n"},
    {"NOT_BOOL", [](auto& f) { return std::vector{f.b, O(629)}; },
     read(8) + " move.b 40(%a3),%d2\n eori.l #1,%d2\n"},
    {"NOT_INT", [](auto& f) { return std::vector{f.x, O(630)}; }, read(6) + " move.l (%a3),%d2\n not.l %d2\n"},
    {"NEGATE INTEGER", [](auto& f) { return std::vector{f.x, O(635)}; },
     read(6) + " move.l (%a3),%d2\n neg.l %d2\n"},
    {"NEGATE REAL", [](auto& f) { return std::vector{f.r, O(635)}; },
     read(6) + " move.l 8(%a3),%d2\n tst.l %d2\n beq.s .+8\n eori.l #0x80000000,%d2\n"},
    {"PLUS", [](auto& f) { return std::vector{f.x, O(636)}; }, read(6) + " move.l (%a3),%d2\n"},
    {"EQ_INT", [](auto& f) { return std::vector{f.x, f.y, O(609)}; }, cmp("eq")},
    {"NE_INT", [](auto& f) { return std::vector{f.x, f.y, O(628)}; }, cmp("ne")},
    {"GT_INT", [](auto& f) { return std::vector{f.x, f.y, O(612)}; }, cmp("gt")},
    {"GE_INT", [](auto& f) { return std::vector{f.x, f.y, O(615)}; }, cmp("ge")},
    {"LT_INT", [](auto& f) { return std::vector{f.x, f.y, O(619)}; }, cmp("lt")},
    {"LE_INT", [](auto& f) { return std::vector{f.x, f.y, O(622)}; }, cmp("le")},
    {"GT_BOOL", [](auto& f) { return std::vector{f.b, f.c, O(610)}; },
     read(8) + " move.b 40(%a3),%d2\n" + read(8) + " cmp.b 41(%a3),%d2\n sgt %d2\n andi.l #1,%d2\n"},
    {"EQ_BOOL", [](auto& f) { return std::vector{f.b, f.c, O(607)}; },
     read(8) + " move.b 40(%a3),%d2\n" + read(8) + " cmp.b 41(%a3),%d2\n seq %d2\n andi.l #1,%d2\n"},
    {"ADD_REAL", [](auto& f) { return std::vector{f.r, f.s, O(602)}; },
     read(6) + " move.l 12(%a3),-(%a7)\n" + read(6) + " move.l 8(%a3),-(%a7)\n trap #11\n .word 4\n addq.l #8,%a7\n"},
    {"SUB_REAL", [](auto& f) { return std::vector{f.r, f.s, O(634)}; },
     read(6) + " move.l 8(%a3),-(%a7)\n" + read(6) + " move.l 12(%a3),-(%a7)\n trap #11\n .word 8\n addq.l #8,%a7\n"},
    {"DIVIDE", [](auto& f) { return std::vector{f.x, f.y, O(606)}; },
     read(6) + " move.l (%a3),-(%a7)\n trap #11\n .word 32\n addq.l #4,%a7\n move.l %d0,-(%a7)\n" + read(6) +
         " move.l 4(%a3),-(%a7)\n trap #11\n .word 32\n addq.l #4,%a7\n move.l %d0,-(%a7)\n"
         " trap #11\n .word 12\n addq.l #8,%a7\n"},
    {"MUL_REAL 5 * 2.0", [](auto& f) { return std::vector{f.five, f.two_r, O(625)}; },
     " move.l #0x40000000,-(%a7)\n move.l #5,-(%a7)\n trap #11\n .word 32\n addq.l #4,%a7\n"
     " move.l %d0,-(%a7)\n trap #11\n .word 16\n addq.l #8,%a7\n"},
    {"MUL_INT", [](auto& f) { return std::vector{f.x, f.y, O(624)}; },
     read(6) + " move.l 4(%a3),-(%a7)\n" + read(6) + " move.l (%a3),-(%a7)\n trap #11\n .word 20\n addq.l #8,%a7\n"},
    {"DIV", [](auto& f) { return std::vector{f.x, f.y, O(605)}; },
     read(6) + " move.l (%a3),-(%a7)\n" + read(6) + " move.l 4(%a3),-(%a7)\n trap #11\n .word 24\n addq.l #8,%a7\n"},
    {"MOD", [](auto& f) { return std::vector{f.x, f.y, O(623)}; },
     read(6) + " move.l (%a3),-(%a7)\n" + read(6) + " move.l 4(%a3),-(%a7)\n trap #11\n .word 28\n addq.l #8,%a7\n"},
    {"LT_REAL", [](auto& f) { return std::vector{f.r, f.s, O(618)}; },
     read(6) + " move.l 8(%a3),-(%a7)\n" + read(6) + " move.l 12(%a3),-(%a7)\n trap #11\n .word 44\n addq.l #8,%a7\n"},
    {"GT_REAL", [](auto& f) { return std::vector{f.r, f.s, O(611)}; },
     read(6) + " move.l 8(%a3),-(%a7)\n" + read(6) + " move.l 12(%a3),-(%a7)\n trap #11\n .word 36\n addq.l #8,%a7\n"},
    {"GE_REAL", [](auto& f) { return std::vector{f.r, f.s, O(614)}; },
     read(6) + " move.l 8(%a3),-(%a7)\n" + read(6) + " move.l 12(%a3),-(%a7)\n trap #11\n .word 40\n addq.l #8,%a7\n"},
    {"LE_REAL", [](auto& f) { return std::vector{f.r, f.s, O(621)}; },
     read(6) + " move.l 8(%a3),-(%a7)\n" + read(6) + " move.l 12(%a3),-(%a7)\n trap #11\n .word 48\n addq.l #8,%a7\n"},
    {"EQ_REAL", [](auto& f) { return std::vector{f.r, f.s, O(608)}; },
     read(6) + " move.l 8(%a3),-(%a7)\n" + read(6) + " move.l 12(%a3),-(%a7)\n trap #11\n .word 52\n addq.l #8,%a7\n"},
    {"NE_REAL", [](auto& f) { return std::vector{f.r, f.s, O(627)}; },
     read(6) + " move.l 8(%a3),-(%a7)\n" + read(6) + " move.l 12(%a3),-(%a7)\n trap #11\n .word 56\n addq.l #8,%a7\n"},
    {"GE_BOOL", [](auto& f) { return std::vector{f.b, f.c, O(613)}; },
     read(8) + " move.b 40(%a3),%d2\n" + read(8) + " cmp.b 41(%a3),%d2\n sge %d2\n andi.l #1,%d2\n"},
    {"LT_BOOL", [](auto& f) { return std::vector{f.b, f.c, O(617)}; },
     read(8) + " move.b 40(%a3),%d2\n" + read(8) + " cmp.b 41(%a3),%d2\n slt %d2\n andi.l #1,%d2\n"},
    {"LE_BOOL", [](auto& f) { return std::vector{f.b, f.c, O(620)}; },
     read(8) + " move.b 40(%a3),%d2\n" + read(8) + " cmp.b 41(%a3),%d2\n sle %d2\n andi.l #1,%d2\n"},
    {"NE_BOOL", [](auto& f) { return std::vector{f.b, f.c, O(626)}; },
     read(8) + " move.b 40(%a3),%d2\n" + read(8) + " cmp.b 41(%a3),%d2\n sne %d2\n andi.l #1,%d2\n"},
    {"INDEX", [](auto& f) { return std::vector{f.x, f.arr, O(616)}; },
     read(6) + " move.l (%a3),-(%a7)\n" + base +
         " lea 16(%a3),%a3\n move.l %a3,-(%a7)\n trap #11\n .word 152\n addq.l #8,%a7\n movea.l %d0,%a3\n"},
    {"element read", [](auto& f) { return std::vector{f.one, f.arr, O(616), f.y, O(601)}; },
     " move.l #1,-(%a7)\n" + base +
         " lea 16(%a3),%a3\n move.l %a3,-(%a7)\n trap #11\n .word 152\n addq.l #8,%a7\n movea.l %d0,%a3\n" +
         read(6, "%a2") + " move.l 4(%a2),%d2\n move.l %a3,-(%a7)\n trap #6\n add.l (%a3),%d2\n trapv\n"},
};

// GoogleTest finds this overload by argument lookup and prints the case's name in a failure
// message in place of the struct's raw bytes.
void PrintTo(const operator_case& c, std::ostream* os) { *os << c.name; }

// Fixture for both tables: program_test gives each case its own emulated PC directory, and the
// parameter supplies the row.
struct operators : program_test, ::testing::WithParamInterface<operator_case> {};

// Compiles a body that consists of the operator alone and compares the whole code area, so a
// change in the program's entry or exit sequence fails these cases too. The object is not run,
// which lets a body leave a value in a register or on the stack without a statement end.
TEST_P(operators, match_the_assembler) {
  const operator_case& c = GetParam();
  kpx_program k;
  fixture_symbols f = declare(k);
  k.body = c.words(f);
  ASSERT_EQ(compile(k.build()), "");
  // The expected head is .word 0,0: the bodies have no steps, so the step chain starts with its
  // end mark.
  EXPECT_EQ(hex(linted_code()), hex(gas(expected_program("", c.gnu, c.frame))));
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so "MUL_REAL 5 *
// 2.0" becomes MUL_REAL_5___2_0. Names within one table must still differ after this replacement.
// The cast is needed because isalnum is undefined for negative char values.
std::string case_name(const ::testing::TestParamInfo<operator_case>& i) {
  std::string n = i.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(expression, operators, ::testing::ValuesIn(expression_cases), case_name);

// ---- statements that call the run time ------------------------------------------------

int sysvar(kpx_program& k, int32_t n) {
  // The system variable's number travels in value. The symbol's type is R for any number, so what
  // the generator does with the assigned item has to follow from the number.
  return k.b.add({.name = "SV" + std::to_string(n), .kind = 'S', .type = 'R', .storage_class = 'S',
                  .value = uint64_t(n)});
}

// The motion cases share run-time routine 120; the selector pushed last tells them apart, such as
// 1 for MOVE_TO and 9 for MOVE_TO_CENTER. The caller then pops 4 bytes an argument: addq reaches
// only 8, so four arguments take adda.l #16. UNTIL_CLAUSE's 9 is a word index: the body starts at
// 6 and the clause fills 6 to 8, so its false exit is the word behind it. O(527) emits routine 124
// on its own but nothing between O(519) and O(524). PATH_NODE_READ needs frame 6 for its result
// slot at -6(%a4).
const std::vector<operator_case> statement_cases = {
    {"PATH_ALONG", [](auto& f) { return std::vector{f.pth, O(541)}; },
     " move.l #1,-(%a7)\n move.l #5,-(%a7)\n trap #11\n .word 120\n addq.l #8,%a7\n"},
    {"PATH_ALONG_NODE", [](auto& f) { return std::vector{f.x, f.pth, O(542)}; },
     read(6) + " move.l (%a3),-(%a7)\n move.l #1,-(%a7)\n move.l #6,-(%a7)\n trap #11\n .word 120\n"
               " adda.l #12,%a7\n"},
    {"PATH_ALONG_RANGE", [](auto& f) { return std::vector{f.x, f.y, f.pth, O(543)}; },
     read(6) + " move.l 4(%a3),-(%a7)\n" + read(6) +
         " move.l (%a3),-(%a7)\n move.l #1,-(%a7)\n move.l #7,-(%a7)\n trap #11\n .word 120\n adda.l #16,%a7\n"},
    {"MOVE_TO", [](auto& f) { return std::vector{f.p, O(544)}; },
     base + " lea 32(%a3),%a3\n move.l %a3,-(%a7)\n move.l #1,-(%a7)\n trap #11\n .word 120\n addq.l #8,%a7\n"},
    {"MOVE_TO_CENTER", [](auto& f) { return std::vector{f.p, f.q, f.one, f.zero, O(545)}; },
     " move.l #1,-(%a7)\n move.l #0,-(%a7)\n" + base + " lea 36(%a3),%a3\n move.l %a3,-(%a7)\n" + base +
         " lea 32(%a3),%a3\n move.l %a3,-(%a7)\n move.l #9,-(%a7)\n trap #11\n .word 120\n adda.l #20,%a7\n"},
    {"MOVE_TO_VIA", [](auto& f) { return std::vector{f.p, f.q, f.one, O(546)}; },
     " move.l #1,-(%a7)\n" + base + " lea 36(%a3),%a3\n move.l %a3,-(%a7)\n" + base +
         " lea 32(%a3),%a3\n move.l %a3,-(%a7)\n move.l #8,-(%a7)\n trap #11\n .word 120\n adda.l #16,%a7\n"},
    {"MOVE_BY", [](auto& f) { return std::vector{f.x, O(547)}; },
     read(6) + " move.l (%a3),-(%a7)\n trap #11\n .word 32\n addq.l #4,%a7\n move.l %d0,-(%a7)\n"
               " move.l #2,-(%a7)\n trap #11\n .word 120\n addq.l #8,%a7\n"},
    {"MOVE_AT_SPEED", [](auto& f) { return std::vector{f.r, O(548)}; },
     read(6) + " move.l 8(%a3),-(%a7)\n move.l #3,-(%a7)\n trap #11\n .word 120\n addq.l #8,%a7\n"},
    {"MOVE_WAIT MOVE_NOWAIT MOVE_END", [](auto&) { return std::vector{O(570), O(551), O(527)}; },
     " trap #11\n .word 112\n trap #11\n .word 116\n trap #11\n .word 124\n"},
    {"COMOVE", [](auto& f) { return std::vector{f.five, f.one, O(519), O(527), O(524)}; },
     " trap #11\n .word 160\n move.l #5,-(%a7)\n move.l #1,-(%a7)\n trap #11\n .word 156\n addq.l #8,%a7\n"
     " trap #11\n .word 164\n"},
    {"ASSIGN_ARRAY", [](auto& f) { return std::vector{f.arr, f.arr, O(502)}; },
     base + " lea 16(%a3),%a3\n move.l %a3,-(%a7)\n" + base +
         " lea 16(%a3),%a3\n move.l %a3,-(%a7)\n trap #11\n .word 140\n addq.l #8,%a7\n"},
    {"ASSIGN_POSITION", [](auto& f) { return std::vector{f.p, f.q, O(555)}; },
     base + " lea 32(%a3),%a3\n move.l %a3,-(%a7)\n" + base +
         " lea 36(%a3),%a3\n move.l %a3,-(%a7)\n trap #11\n .word 144\n addq.l #8,%a7\n"},
    {"ARG_NODE ARG_OBJECT DEFAULT_OBJECT", [](auto& f) { return std::vector{f.x, O(549), f.five, O(552), f.five, O(518)}; },
     read(6) + " move.l (%a3),-(%a7)\n move.l #5,-(%a7)\n move.l #5,-(%a7)\n"},
    {"PATH_NODE_READ", [](auto& f) { return std::vector{f.pth, f.x, f.five, O(513)}; },
     " move.l #1,-(%a7)\n" + read(6) + " move.l (%a3),-(%a7)\n move.l #5,-(%a7)\n lea -6(%a4),%a3\n"
     " move.l %a3,-(%a7)\n trap #11\n .word 172\n adda.l #16,%a7\n", 6},
    {"PATH_NODE_WRITE", [](auto& f) { return std::vector{f.y, f.pth, f.x, f.five, O(515)}; },
     " move.l #1,-(%a7)\n" + read(6) + " move.l (%a3),-(%a7)\n move.l #5,-(%a7)\n" + base +
     " lea 4(%a3),%a3\n move.l %a3,-(%a7)\n trap #11\n .word 168\n adda.l #16,%a7\n"},
    {"UNTIL_CLAUSE", [](auto& f) { return std::vector{f.b, 9, O(567)}; },
     read(8) + " tst.b 40(%a3)\n beq.w end\n trap #11\n .word 60\nend:"},
    {"ENDCONDITION ENDMOVE ENDWHEN", [](auto&) { return std::vector{O(525), O(526), O(530)}; }, " rts\n rts\n rts\n"},
};

// Runs the second table through the same test body; the prefix keeps its names apart from the
// expression cases.
INSTANTIATE_TEST_SUITE_P(statement, operators, ::testing::ValuesIn(statement_cases), case_name);

// Statements whose fixtures need more than the common globals.
TEST_F(program_test, port_test_and_routine_assign_take_the_routine_word) {
  // Both operators take the word behind TRAP #11 from the symbol's value, so the test picks 200
  // and 204 and expects exactly these. The BOOLEAN goes through D2 because its argument is a
  // longword on A7 while the variable is one byte; a longword read would take in its neighbours.
  kpx_program k;
  fixture_symbols f = declare(k);
  int port = k.b.add({.name = "DIN", .kind = 'R', .type = 'B', .value = 200});
  int rt = k.b.add({.name = "OUT", .kind = 'N', .type = 'B', .value = 204});
  k.body = {f.x, f.one, port, O(512), f.b, f.x, rt, O(514)};
  ASSERT_EQ(compile(k.build()), "");
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program("", read(6) + " move.l (%a3),-(%a7)\n move.l #1,-(%a7)\n trap #11\n .word 200\n"
                                         " addq.l #8,%a7\n" + read(8) + " move.b 40(%a3),%d2\n move.l %d2,-(%a7)\n" +
                                         read(6) + " move.l (%a3),-(%a7)\n trap #11\n .word 204\n addq.l #8,%a7\n"))));
}

// A BOOLEAN WITH item goes through MOVE.B: its byte may lie at an odd address.
TEST_F(program_test, with_assign_pushes_by_the_system_variable_number) {
  kpx_program k;
  fixture_symbols f = declare(k);
  // Number 4 takes the BOOLEAN as it is, whereas number 1 expects a REAL, so the INTEGER X is
  // converted by routine 32 first. In both cases the number is pushed before the value, although
  // the i-code names the value first.
  int sv4 = sysvar(k, 4), sv1 = sysvar(k, 1);
  k.body = {f.c, sv4, O(576), f.x, sv1, O(576)};
  ASSERT_EQ(compile(k.build()), "");
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program(
                "", " move.l #4,-(%a7)\n" + read(8) + " move.b 41(%a3),%d2\n move.l %d2,-(%a7)\n trap #11\n"
                    " .word 108\n addq.l #8,%a7\n move.l #1,-(%a7)\n" + read(6) +
                    " move.l (%a3),-(%a7)\n trap #11\n .word 32\n addq.l #4,%a7\n move.l %d0,-(%a7)\n"
                    " trap #11\n .word 108\n addq.l #8,%a7\n"))));
  // A number the generator does not accept must end the compilation with a fatal error. A second
  // builder is used because the first already holds its symbols and body.
  kpx_program bad;
  fixture_symbols g = declare(bad);
  bad.body = {g.x, sysvar(bad, 6), O(576)};
  EXPECT_EQ(compile(bad.build()), "Illegal SYSID");
}

TEST_F(program_test, condition_and_when_handlers) {
  kpx_program k;
  fixture_symbols f = declare(k);
  // CONDITION[5]: WHEN B DO ... ENDCONDITION; then a local handler and a WHEN block clause.
  k.body = {f.five, 0, O(559), f.b, 0, O(571), O(529), O(525)};
  // Zero slots are patched once the words are in place. With 8 body words here() is 6 + 8 = 14,
  // the word behind O(525), where the skip over the handler must land.
  k.body[1] = k.here();
  // The false exit goes to O(529), body word 6 and i-code word 12. That operator emits nothing
  // itself, so the branch arrives at the handler's rts.
  k.body[4] = k.at(6);
  // h is 8, the start of the second handler. Offsets from it keep the patches below right if the
  // first handler's length changes.
  size_t h = k.body.size();
  k.body.insert(k.body.end(), {0, O(560), 0, O(563), f.c, 0, O(571), O(529), O(526), O(527)});
  k.body[h] = k.here();
  // Both tests of the second handler, the event and then C, leave through the same word, h + 7,
  // when false. Thus either one failing skips TRAP #12 and reaches the shared rts.
  k.body[h + 2] = k.at(h + 7);
  k.body[h + 5] = k.at(h + 7);
  ASSERT_EQ(compile(k.build()), "");
  // TRAP #10 and TRAP #12 remove their argument themselves, so no addq follows them, unlike the
  // TRAP #11 routines. TRAP #10 leaves its answer in D0, which tst.b examines.
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program(
                "", " move.l #5,-(%a7)\nc: move.l #c+16-start,-(%a7)\n trap #11\n .word 64\n addq.l #8,%a7\n"
                    " bra.w e1\n" + read(8) + " tst.b 40(%a3)\n beq.w w1\n trap #11\n .word 60\n"
                    "w1: rts\ne1:\n"
                    "hb: move.l #hb+16-start,-(%a7)\n trap #11\n .word 148\n addq.l #4,%a7\n bra.w e2\n"
                    " move.l #0,-(%a7)\n trap #10\n tst.b %d0\n beq.w w2\n" + read(8) +
                    " tst.b 41(%a3)\n beq.w w2\n move.l #0,-(%a7)\n trap #12\n"
                    "w2: rts\n trap #11\n .word 124\ne2:"))));
}

// Covers two port handlers and a procedure call from within a handler. Such a call pushes the
// procedure's address on A7 and uses routine 128, instead of the return address on A5 and the jump
// through the executive that a call in the main flow uses.
TEST_F(program_test, port_when_statement_and_user_procedure_inside_it) {
  kpx_program k;
  fixture_symbols f = declare(k);
  int proc = k.b.add({.name = "PR", .kind = 'P', .type = '0', .own_scope = 1});
  // A procedure's value is the index of its first i-code word. It must be taken while routines is
  // still empty: 4 + 0 = 4. After the next line it would point behind the procedure.
  k.b.symbols[size_t(proc)].value = uint64_t(k.routine_here());
  k.routines = {proc, O(562), O(504), proc, O(528)};
  k.body = {f.x, f.one, 0, O(572), proc, O(558), O(517), O(530), f.x, f.zero, 0, O(573), O(530)};
  // Main-body indices include the routine words: the five words above make at(8) equal 6 + 5 + 8 =
  // 19, the word behind the first handler's O(530).
  k.body[2] = k.at(8);
  k.body[10] = k.here();
  ASSERT_EQ(compile(k.build()), "");
  // A procedure without locals keeps a 2-byte frame. The constant put into D6 is the number of
  // whole longwords to mark as unset, here 2 / 4 = 0; it is written as .word to keep the long form
  // of the move.
  std::string routine = "pr: move.l %a4,-(%a5)\n movea.l %a5,%a4\n lea -2(%a5),%a5\n trap #11\n .word 132\n"
                        " .word 0x2c3c,0,0\n trap #11\n .word 136\n"
                        " movea.l %a4,%a5\n movea.l (%a5)+,%a4\n movea.l (%a5)+,%a0\n moveq #0,%d0\n rts\n";
  // Only X and the handler's address are pushed, so addq.l #8 clears both; the constant that
  // follows X in the i-code leaves no push of its own.
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program(
                routine, read(6) + " move.l (%a3),-(%a7)\nw: move.l #w+16-start,-(%a7)\n trap #11\n .word 92\n"
                             " addq.l #8,%a7\n bra.w e1\n move.l #pr-start,-(%a7)\n trap #11\n .word 128\n"
                             " addq.l #4,%a7\n rts\ne1:" + read(6) +
                             " move.l (%a3),-(%a7)\nv: move.l #v+16-start,-(%a7)\n trap #11\n .word 104\n"
                             " addq.l #8,%a7\n bra.w e2\n rts\ne2:"))));
}

// The argument's value is copied to a slot and its address is passed, so the built-in cannot
// change Y. The result gets a slot of its own whose address is pushed last, where the guest's
// built-ins look for it. The frame is 2 + 4 + 4 = 10, with slots at -6 and -10.
TEST_F(program_test, built_in_calls_copy_by_value_arguments_to_slots) {
  kpx_program k;
  fixture_symbols f = declare(k);
  int fn = k.b.add({.name = "ABS", .kind = 'N', .type = 'I', .value = 0x25, .param_count = 1});
  // HALT has neither parameters nor a result, so its call is the bare TRAP #7 with its word, and
  // no stack clean-up follows.
  int pr = k.b.add({.name = "HALT", .kind = 'D', .type = '0', .value = 0x30});
  // X := ABS(Y); HALT
  k.body = {fn, O(558), f.y, O(507), O(508), f.x, O(503), O(505), pr, O(558), O(509), O(505)};
  ASSERT_EQ(compile(k.build()), "");
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program(
                "", read(6) + " move.l 4(%a3),-6(%a4)\n lea -6(%a4),%a3\n move.l %a3,-(%a7)\n"
                              " lea -10(%a4),%a3\n move.l %a3,-(%a7)\n trap #7\n .word 0x25\n addq.l #8,%a7\n"
                              " move.l -10(%a4),%d2\n movea.l (%a1),%a3\n move.l %d2,(%a3)\n trap #9\n"
                              " trap #7\n .word 0x30\n trap #9\n",
                10))));
}

// A variable passed by reference hands over its own address and gets no read check, so it may
// still be unset when the procedure is called. Only the one pointer is popped, as a procedure has
// no result slot.
TEST_F(program_test, reference_argument_of_a_built_in_procedure) {
  kpx_program k;
  fixture_symbols f = declare(k);
  int pr = k.b.add({.name = "CLEAR", .kind = 'D', .type = '0', .value = 0x31, .param_count = 1});
  k.body = {pr, O(558), f.y, O(511), O(509)};
  ASSERT_EQ(compile(k.build()), "");
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program("", base + " lea 4(%a3),%a3\n move.l %a3,-(%a7)\n trap #7\n .word 0x31\n"
                                            " addq.l #4,%a7\n"))));

  // A BOOLEAN constant is copied into its one-byte slot as a byte.
  kpx_program b;
  // A constant has no address in Data_arr to pass, so the same operator O(511) makes a temporary
  // for it. One byte below the 2-byte base lies at -3(%a4), and the frame of 3 is rounded up to 4
  // so that A5 stays even.
  int on = b.boolean(true);
  pr = b.b.add({.name = "CLEAR", .kind = 'D', .type = '0', .value = 0x31, .param_count = 1});
  b.body = {pr, O(558), on, O(511), O(509)};
  ASSERT_EQ(compile(b.build()), "");
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program("", " .word 0x243c,0,1\n move.b %d2,-3(%a4)\n lea -3(%a4),%a3\n"
                                         " move.l %a3,-(%a7)\n trap #7\n .word 0x31\n addq.l #4,%a7\n",
                                     4))));
}

// Arguments of a user procedure go on the A5 stack, whereas built-ins and run-time routines take
// theirs on A7. The call is not a jsr: it pushes the return address on A5, puts the target into
// A0, clears D0 and returns to the executive, which continues at A0.
TEST_F(program_test, user_call_arguments_go_to_the_a5_stack) {
  kpx_program k;
  fixture_symbols f = declare(k);
  int proc = k.b.add({.name = "PR", .kind = 'P', .type = '0', .own_scope = 1, .param_count = 3});
  // The three formal parameters carry scope 1, the procedure's own_scope. Their types match the
  // calls below: an INTEGER by value, a REAL that receives a converted INTEGER, and a path.
  k.b.add({.name = "U", .kind = 'M', .type = 'I', .scope = 1});
  k.b.add({.name = "V", .kind = 'M', .type = 'R', .scope = 1});
  k.b.add({.name = "W", .kind = 'M', .type = 'A', .scope = 1});
  k.b.symbols[size_t(proc)].value = uint64_t(k.routine_here());
  k.routines = {proc, O(562), O(504), proc, O(528)};
  // PR(5, X, PTH): by value, INTEGER to REAL, path
  k.body = {proc, O(558), f.five, O(507), f.x, O(510), f.pth, O(554), O(517)};
  ASSERT_EQ(compile(k.build()), "");
  std::string routine = "pr: move.l %a4,-(%a5)\n movea.l %a5,%a4\n lea -2(%a5),%a5\n trap #11\n .word 132\n"
                        " .word 0x2c3c,0,0\n trap #11\n .word 136\n"
                        " movea.l %a4,%a5\n movea.l (%a5)+,%a4\n movea.l (%a5)+,%a0\n moveq #0,%d0\n rts\n";
  // The first two arguments are addresses of slots at -6 and -10, hence frame 10, while the path
  // is pushed as its number. The procedure's exit sequence pops the return address, so the caller
  // removes only the three arguments: 3 * 4 = 12 bytes.
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program(
                routine, " .word 0x243c,0,5\n move.l %d2,-6(%a4)\n lea -6(%a4),%a3\n move.l %a3,-(%a5)\n"
                         " trap #11\n .word 132\n" + read(6) +
                             " move.l (%a3),-(%a7)\n trap #11\n .word 32\n addq.l #4,%a7\n move.l %d0,-10(%a4)\n"
                             " lea -10(%a4),%a3\n move.l %a3,-(%a5)\n trap #11\n .word 132\n"
                             " move.l #1,-(%a5)\n trap #11\n .word 132\n"
                             "call: move.l #back-start,-(%a5)\n" + " movea.l #pr-start,%a0\n moveq #0,%d0\n rts\n"
                             "back: adda.l #12,%a5\n",
                10))));
}

}  // namespace

namespace {

// Control type 3: POSITION values are copied by the run time, read with TRAP #13,
// and a routine's local arrays and positions get their count and mask words.
TEST_F(program_test, positions_on_control_type_3) {
  // On this control type a position is a mask longword followed by one longword for each axis in
  // the mask. Mask 3 has two axes, so P takes 4 + 2 * 4 = 12 bytes and Q starts at 12.
  kpx_program k(3);
  int p = k.b.add({.name = "P", .kind = 'V', .type = 'P', .axis_mask = 3});
  int q = k.b.add({.name = "Q", .kind = 'V', .type = 'P', .axis_mask = 3});
  // The result is a BOOLEAN, so its slot is the single byte at -3(%a4) and the main frame is 4.
  int atp = k.b.add({.name = "AT$POSITION", .kind = 'N', .type = 'B', .value = 0x41, .param_count = 1});
  int r = k.b.add({.name = "R", .kind = 'P', .type = '0', .own_scope = 1});
  // LA takes a count and three elements, 16 bytes, and LP a mask and two axes, 12 bytes. They lie
  // at -16 and -28 from A4 in the order of their declaration.
  k.b.add({.name = "LA", .kind = 'A', .type = 'N', .array_size = 2, .scope = 1});
  k.b.add({.name = "LP", .kind = 'V', .type = 'P', .scope = 1, .axis_mask = 3});
  // Taken before routines is filled, so that it names the procedure's first word.
  k.b.symbols[size_t(r)].value = uint64_t(k.routine_here());
  k.routines = {r, O(562), O(504), r, O(528)};
  k.body = {p, q, O(503), O(505), atp, O(558), p, O(511), O(508)};
  ASSERT_EQ(compile(k.build()), "");
  // Routine 136 marks all 28 / 4 = 7 longwords of the frame as unset, so the count and the mask
  // must be written after it or they would be lost. The count 1026 is 1024, which marks 4-byte
  // elements, plus the highest index 2; the mask is LP's 3.
  std::string routine = " move.l %a4,-(%a5)\n movea.l %a5,%a4\n lea -28(%a5),%a5\n trap #11\n .word 132\n"
                        " .word 0x2c3c,0,7\n trap #11\n .word 136\n"
                        " lea -16(%a4),%a3\n move.l #1026,(%a3)\n lea -28(%a4),%a3\n move.l #3,(%a3)\n"
                        " movea.l %a4,%a5\n movea.l (%a5)+,%a4\n movea.l (%a5)+,%a0\n moveq #0,%d0\n rts\n";
  // The assignment copies P to Q: the source address is pushed first and the target last, for
  // routine 144 to copy mask and axes together. For the built-in, TRAP #13 checks the whole
  // position and removes its argument, so the address is pushed a second time for the call.
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program(
                routine, " movea.l (%a1),%a3\n move.l %a3,-(%a7)\n movea.l (%a1),%a3\n lea 12(%a3),%a3\n"
                         " move.l %a3,-(%a7)\n trap #11\n .word 144\n addq.l #8,%a7\n trap #9\n"
                         " movea.l (%a1),%a3\n move.l %a3,-(%a7)\n trap #13\n move.l %a3,-(%a7)\n"
                         " lea -3(%a4),%a3\n move.l %a3,-(%a7)\n trap #7\n .word 0x41\n addq.l #8,%a7\n",
                4))));

  // An array element read through its address gets the element's read check.
  kpx_program e(3);
  // ARR is the only variable and lies at offset 0, so the base serves as its address and no lea
  // appears.
  int arr = e.var("ARR", 'N', 2), one = e.lit(1);
  int pos = e.b.add({.name = "POS", .kind = 'N', .type = 'P', .value = 0x50});
  e.body = {pos, O(558), one, arr, O(616), O(511), O(508)};
  ASSERT_EQ(compile(e.build()), "");
  // The index routine returns the element's address in D0, which moves to A3 and is passed on
  // directly. The check is TRAP #6 for an INTEGER element, not the position's TRAP #13, although
  // the program is built for type 3. The result's longword slot at -6(%a4) makes the frame 6.
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program(
                "", " move.l #1,-(%a7)\n movea.l (%a1),%a3\n move.l %a3,-(%a7)\n trap #11\n .word 152\n"
                    " addq.l #8,%a7\n movea.l %d0,%a3\n"
                    " move.l %a3,-(%a7)\n trap #6\n move.l %a3,-(%a7)\n"
                    " lea -6(%a4),%a3\n move.l %a3,-(%a7)\n trap #7\n .word 0x50\n addq.l #8,%a7\n",
                6))));
}

}  // namespace
