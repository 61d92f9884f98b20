// Statements compiled from authored i-code through the whole driver, against
// the assembler's bytes, every object linted.
#include "kpx_program.h"

namespace {

// "jump through the executive" to a label
std::string jump(const std::string& label) {
  return " movea.l #" + label + "-start,%a0\n moveq #0,%d0\n rts\n";
}

TEST_F(program_test, assignment_with_read_checks) {
  kpx_program p;
  int x = p.var("X"), y = p.var("Y"), five = p.lit(5);
  p.body = {five, y, O(601), x, O(503), O(505)};
  ASSERT_EQ(compile(p.build()), "");
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program("",
                                     " movea.l (%a1),%a3\n move.l %a3,-(%a7)\n trap #6\n move.l 4(%a3),%d2\n"
                                     " .word 0x263c,0,5\n add.l %d3,%d2\n trapv\n"
                                     " movea.l (%a1),%a3\n move.l %d2,(%a3)\n trap #9"))));
}

TEST_F(program_test, boolean_assignment_moves_bytes) {
  kpx_program p;
  int x = p.var("X"), b = p.var("B", 'B'), c = p.var("C", 'B');
  (void)x;
  p.body = {c, b, O(503), O(505)};
  ASSERT_EQ(compile(p.build()), "");
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program("",
                                     " movea.l (%a1),%a3\n move.l %a3,-(%a7)\n trap #8\n move.b 5(%a3),%d2\n"
                                     " movea.l (%a1),%a3\n move.b %d2,4(%a3)\n trap #9"))));
}

TEST_F(program_test, if_then_else) {
  kpx_program p;
  int x = p.var("X"), b = p.var("B", 'B'), one = p.lit(1), two = p.lit(2);
  // IF B THEN X := 1 ELSE X := 2 ENDIF
  p.body = {b, 0, O(539), O(505), one, x, O(503), O(505), 0, O(523), two, x, O(503), O(505)};
  p.body[1] = p.at(10);    // ELSE part: after the 523
  p.body[8] = p.here();             // end
  ASSERT_EQ(compile(p.build()), "");
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program("",
                                     " movea.l (%a1),%a3\n move.l %a3,-(%a7)\n trap #8\n tst.b 4(%a3)\n"
                                     " bne.s .+12\n" + jump("else") + " trap #9\n"
                                     " .word 0x243c,0,1\n movea.l (%a1),%a3\n move.l %d2,(%a3)\n trap #9\n" +
                                     jump("end") +
                                     "else: .word 0x243c,0,2\n movea.l (%a1),%a3\n move.l %d2,(%a3)\n trap #9\n"
                                     "end:"))));
}

TEST_F(program_test, while_loop_jumps_back_to_its_condition) {
  kpx_program p;
  int x = p.var("X"), ten = p.lit(10), one = p.lit(1);
  // WHILE X < 10 DO X := X + 1 ENDWHILE
  int32_t start = p.here() + 1;
  p.body = {O(574), x, ten, O(619), 0, O(575), one, x, O(601), x, O(503), O(505), start, O(532)};
  p.body[4] = p.here();
  ASSERT_EQ(compile(p.build()), "");
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program("",
                                     "top: movea.l (%a1),%a3\n move.l %a3,-(%a7)\n trap #6\n move.l (%a3),%d2\n"
                                     " .word 0x263c,0,10\n cmp.l %d3,%d2\n slt %d2\n andi.l #1,%d2\n"
                                     " tst.b %d2\n bne.s .+12\n" + jump("end") +
                                     " movea.l (%a1),%a3\n move.l %a3,-(%a7)\n trap #6\n move.l (%a3),%d2\n"
                                     " .word 0x263c,0,1\n add.l %d3,%d2\n trapv\n"
                                     " movea.l (%a1),%a3\n move.l %d2,(%a3)\n trap #9\n" + jump("top") + "end:"))));
}

// FOR X := 1 TO 10 DO (step 7) ENDFOR: the limit test is BGE, the exit pops both longs.
TEST_F(program_test, for_to_loop_with_its_step) {
  for (bool up : {true, false}) {
    SCOPED_TRACE(up ? "TO" : "DOWNTO");
    kpx_program p;
    int x = p.var("X"), one = p.lit(1), ten = p.lit(10);
    int32_t loop = p.here() + 8;
    p.body = {O(535), one, x, O(503), 7, ten, x, 0, O(up ? 566 : 522), loop, O(536)};
    p.body[7] = p.here();
    ASSERT_EQ(compile(p.build()), "");
    std::string step1 = up ? " subq.l #1,(%a3)\n" : " addq.l #1,(%a3)\n trapv\n";
    std::string step2 = up ? " addq.l #1,(%a3)\n trapv\n" : " subq.l #1,(%a3)\n";
    EXPECT_EQ(hex(linted_code()),
              hex(gas(expected_program(
                  "",
                  " .word 0x243c,0,1\n movea.l (%a1),%a3\n move.l %d2,(%a3)\n"
                  " move.l #10,-(%a5)\n movea.l (%a1),%a3\n move.l %a3,-(%a7)\n trap #6\n" + step1 +
                      " move.l %a3,-(%a5)\n trap #11\n .word 132\n"
                      "top: movea.l (%a5),%a3\n" + step2 +
                      " movea.l #step-start,%a0\n moveq #4,%d0\n rts\n .word 0,7\n"
                      "step: move.l 4(%a5),%d2\n movea.l (%a5),%a3\n cmp.l (%a3),%d2\n" +
                      (up ? " bge.s .+14\n" : " ble.s .+14\n") +
                      " movea.l #end-start,%a0\n addq.l #8,%a5\n moveq #0,%d0\n rts\n" + jump("top") + "end:",
                  2, ".word step-start,0"))));
    EXPECT_EQ(p2.step_count, 1u);
  }
}

TEST_F(program_test, steps_chain_through_word_0) {
  kpx_program p;
  p.body = {3, O(564), O(505), 0, O(564), 4, O(564)};
  ASSERT_EQ(compile(p.build()), "");
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program("",
                                     " movea.l #s1-start,%a0\n moveq #4,%d0\n rts\n .word s2-start,3\n"
                                     "s1: trap #9\n movea.l #s2-start,%a0\n moveq #4,%d0\n rts\n .word 0,4\ns2:",
                                     2, ".word s1-start,0"))));
  EXPECT_EQ(p2.step_count, 2u);
}

// A step or position that happens to lie in 5000-5049 is a plain number, not a temporary.
TEST_F(program_test, numbers_in_the_temporary_range_stay_numbers) {
  kpx_program p;
  int x = p.var("X"), y = p.var("Y");
  p.body = {y, x, O(503), 5001, O(564)};
  ASSERT_EQ(compile(p.build()), "");
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program("",
                                     " movea.l (%a1),%a3\n move.l %a3,-(%a7)\n trap #6\n move.l 4(%a3),%d2\n"
                                     " movea.l (%a1),%a3\n move.l %d2,(%a3)\n"
                                     " movea.l #s1-start,%a0\n moveq #4,%d0\n rts\n .word 0,5001\ns1:",
                                     2, ".word s1-start,0"))));
}

TEST_F(program_test, procedure_call_without_parameters_pops_nothing) {
  kpx_program p;
  int proc = p.b.add({.name = "P", .kind = 'P', .type = '0', .own_scope = 1});
  p.b.symbols[size_t(proc)].value = uint64_t(p.routine_here());
  p.routines = {proc, O(562), O(504), O(556), proc, O(528)};
  p.body = {proc, O(558), O(517)};
  ASSERT_EQ(compile(p.build()), "");
  std::string frame = "routine: move.l %a4,-(%a5)\n movea.l %a5,%a4\n lea -2(%a5),%a5\n trap #11\n .word 132\n"
                      " .word 0x2c3c,0,0\n trap #11\n .word 136\n";
  std::string ret = " movea.l %a4,%a5\n movea.l (%a5)+,%a4\n movea.l (%a5)+,%a0\n moveq #0,%d0\n rts\n";
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program(frame + ret + ret,
                                     "call: move.l #back-start,-(%a5)\n" + jump("routine") + "back:"))));
}

TEST_F(program_test, function_end_without_return_sets_d7) {
  kpx_program p;
  int f = p.b.add({.name = "F", .kind = 'F', .type = 'I', .own_scope = 1});
  p.b.symbols[size_t(f)].value = uint64_t(p.routine_here());
  p.routines = {f, O(562), O(504), f, O(528)};
  ASSERT_EQ(compile(p.build()), "");
  std::string routine =
      " move.l %a4,-(%a5)\n movea.l %a5,%a4\n lea -2(%a5),%a5\n trap #11\n .word 132\n"
      " .word 0x2c3c,0,0\n trap #11\n .word 136\n"
      " movea.l %a4,%a5\n movea.l (%a5)+,%a4\n movea.l (%a5)+,%a0\n moveq #0,%d0\n move.l #5140,%d7\n rts\n";
  EXPECT_EQ(hex(linted_code()), hex(gas(expected_program(routine, ""))));
}

}  // namespace
