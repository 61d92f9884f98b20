// Statements compiled from authored i-code through the whole driver, against
// the assembler's bytes, every object linted.
#include <algorithm>

#include "kpx_program.h"

namespace {

// "jump through the executive" to a label
std::string jump(const std::string& label) {
  // Control moves by handing back the target's offset from start in A0, with D0 cleared, and
  // returning. The three instructions take 6 + 2 + 2 = 10 bytes, so a two-byte short branch over
  // them reads .+12 in the expected texts below. Both start and the label must be defined in the
  // assembled text.
  return " movea.l #" + label + "-start,%a0\n moveq #0,%d0\n rts\n";
}

// Reading Y pushes its address and traps to #6 before the value is fetched, while storing into X
// has no such check. X is at offset 0 and Y at 4, and TRAPV follows the addition to catch
// overflow.
TEST_F(program_test, assignment_with_read_checks) {
  kpx_program p;
  int x = p.var("X"), y = p.var("Y"), five = p.lit(5);
  // The i-code is postfix: for 601, Y ends up in D2 and the literal in D3; for 503 the value comes
  // first and its target second; 505 yields the closing trap #9.
  p.body = {five, y, O(601), x, O(503), O(505)};
  ASSERT_EQ(compile(p.build()), "");
  // The literal load is spelled as words because an assembler may shorten move.l #5,%d3 to a
  // MOVEQ, and the byte comparison would then fail.
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program("",
                                     " movea.l (%a1),%a3\n move.l %a3,-(%a7)\n trap #6\n move.l 4(%a3),%d2\n"
                                     " .word 0x263c,0,5\n add.l %d3,%d2\n trapv\n"
                                     " movea.l (%a1),%a3\n move.l %d2,(%a3)\n trap #9"))));
}

TEST_F(program_test, boolean_assignment_moves_bytes) {
  kpx_program p;
  // X is declared just to take offsets 0 to 3, which puts B at 4 and C at 5. The two displacements
  // in the expected code then show that each boolean takes one byte.
  int x = p.var("X"), b = p.var("B", 'B'), c = p.var("C", 'B');
  (void)x;
  // Source before target, so this is B := C. The read of a byte operand is checked by trap #8,
  // where a long uses trap #6.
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
  // Both jump targets are placeholders until the layout is known. Entry 10 is the literal 2, the
  // first entry of the ELSE part, and index 8 gets the position just past the last entry.
  p.body[1] = p.at(10);    // ELSE part: after the 523
  p.body[8] = p.here();             // end
  ASSERT_EQ(compile(p.build()), "");
  // When B is true the BNE skips the 10-byte jump to else. The first trap #9 belongs to the 505
  // right after the 539, so it is reached on the true path only.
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
  // The condition starts at entry 1, behind the 574, which is why start was taken as here() + 1
  // while the body was still empty. Entry 4, the exit target, can be filled in only once the body
  // is complete.
  p.body = {O(574), x, ten, O(619), 0, O(575), one, x, O(601), x, O(503), O(505), start, O(532)};
  p.body[4] = p.here();
  ASSERT_EQ(compile(p.build()), "");
  // SLT leaves 0xFF or 0 in the low byte, and the ANDI turns that into a clean long 1 or 0 before
  // TST.B decides. The 574 itself adds no instruction, so top is the first byte of the statement.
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
  // The two directions share one layout and differ in the operator at entry 8, the order of the
  // step instructions and the branch condition.
  for (bool up : {true, false}) {
    SCOPED_TRACE(up ? "TO" : "DOWNTO");
    kpx_program p;
    int x = p.var("X"), one = p.lit(1), ten = p.lit(10);
    // Position of entry 8, the 566 or 522, counted from the still empty body. The closing 536
    // jumps back there, so the start value and the limit are evaluated once.
    int32_t loop = p.here() + 8;
    p.body = {O(535), one, x, O(503), 7, ten, x, 0, O(up ? 566 : 522), loop, O(536)};
    p.body[7] = p.here();
    ASSERT_EQ(compile(p.build()), "");
    // The variable is moved one step back before the loop because top moves it forward on each
    // pass, the first included. For 1 TO 10, X goes 1, 0 and back to 1 before the first limit
    // test. TRAPV accompanies whichever of the two is the ADDQ.
    std::string step1 = up ? " subq.l #1,(%a3)\n" : " addq.l #1,(%a3)\n trapv\n";
    std::string step2 = up ? " addq.l #1,(%a3)\n trapv\n" : " subq.l #1,(%a3)\n";
    // The limit is pushed on A5 first and the variable's address after it, so the address is at
    // (%a5) and the limit at 4(%a5). The comparison is limit minus X: at X = 11 the BGE fails and
    // the exit drops 4 + 4 bytes. That exit is 6 + 2 + 2 + 2 = 12 bytes long, hence .+14.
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
    // Both passes expect 1, so the count must start afresh with each compilation instead of adding
    // up over the loop.
    EXPECT_EQ(p2.step_count, 1u);
  }
}

TEST_F(program_test, steps_chain_through_word_0) {
  kpx_program p;
  // Three 564s but two steps: the one with number 0 produces no code at all, as the expected text
  // shows by going straight from trap #9 to step 4.
  p.body = {3, O(564), O(505), 0, O(564), 4, O(564)};
  ASSERT_EQ(compile(p.build()), "");
  // Each step leaves two words behind its RTS: the offset of the next step's resume point, then
  // its own number. The chain begins in the words passed as the last argument and ends with offset
  // 0 at step 4. Steps return with 4 in D0, where plain jumps return with 0.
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
  // The 5001 is consumed by the 564 as a step number and must come out unchanged in the word after
  // the link. No 505 follows the assignment, so no trap #9 is expected.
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
  // The routine's entry position is taken while the routine list is still empty, so it points to
  // the first entry assigned below. The call in the body finds its target through this value.
  p.b.symbols[size_t(proc)].value = uint64_t(p.routine_here());
  p.routines = {proc, O(562), O(504), O(556), proc, O(528)};
  p.body = {proc, O(558), O(517)};
  ASSERT_EQ(compile(p.build()), "");
  // A5 serves as a stack of its own, apart from A7. The caller has pushed the return offset there;
  // the routine saves A4 on top and makes A4 its frame base.
  std::string frame = "routine: move.l %a4,-(%a5)\n movea.l %a5,%a4\n lea -2(%a5),%a5\n trap #11\n .word 132\n"
                      " .word 0x2c3c,0,0\n trap #11\n .word 136\n";
  // Resetting A5 from A4 discards the locals whatever their size. The saved A4 is popped next and
  // then the caller's offset, which goes back in A0 like any jump target.
  std::string ret = " movea.l %a4,%a5\n movea.l (%a5)+,%a4\n movea.l (%a5)+,%a0\n moveq #0,%d0\n rts\n";
  // The epilogue is expected twice, once for the 556 and once for the 528 that ends the routine.
  // Nothing follows the back label, since there are no parameters to remove from A5.
  EXPECT_EQ(hex(linted_code()),
            hex(gas(expected_program(frame + ret + ret,
                                     "call: move.l #back-start,-(%a5)\n" + jump("routine") + "back:"))));
}

TEST_F(program_test, function_end_without_return_sets_d7) {
  kpx_program p;
  int f = p.b.add({.name = "F", .kind = 'F', .type = 'I', .own_scope = 1});
  p.b.symbols[size_t(f)].value = uint64_t(p.routine_here());
  // Without a 556 the routine runs straight into its 528. The expected epilogue is the procedure's
  // with one addition, 5140 loaded into D7 before the RTS.
  p.routines = {f, O(562), O(504), f, O(528)};
  ASSERT_EQ(compile(p.build()), "");
  std::string routine =
      " move.l %a4,-(%a5)\n movea.l %a5,%a4\n lea -2(%a5),%a5\n trap #11\n .word 132\n"
      " .word 0x2c3c,0,0\n trap #11\n .word 136\n"
      " movea.l %a4,%a5\n movea.l (%a5)+,%a4\n movea.l (%a5)+,%a0\n moveq #0,%d0\n move.l #5140,%d7\n rts\n";
  EXPECT_EQ(hex(linted_code()), hex(gas(expected_program(routine, ""))));
}

}  // namespace

namespace {

// A routine whose locals take 31 x 1028 + 4 x (last + 1) + 4 bytes, calling a
// built-in function whose result needs a 4-byte slot below them.
void slot_below_frame(kpx_program& k, uint16_t last) {
  int x = k.var("X");
  int proc = k.b.add({.name = "P", .kind = 'P', .type = '0', .own_scope = 1});
  // array_size is the last index, so 255 means 256 longs plus 4 bytes, 1028 in all. Thirty-one of
  // these take 31868 bytes, and the last array tunes the total: 222 gives 32764 and 223 gives
  // 32768.
  for (int i = 0; i < 32; ++i)
    k.b.add({.name = "L" + std::to_string(i), .kind = 'A', .type = 'N', .array_size = uint16_t(i < 31 ? 255 : last),
             .scope = 1});
  int fn = k.b.add({.name = "FN", .kind = 'N', .type = 'I', .value = 0x40});
  k.b.symbols[size_t(proc)].value = uint64_t(k.routine_here());
  // The routine does X := FN(). The call is what asks for the extra 4-byte slot beneath the
  // arrays.
  k.routines = {proc, O(562), O(504), fn, O(558), O(508), x, O(503), O(505), proc, O(528)};
}

// Limits and malformed i-code end with the fatal error that names them.
TEST_F(program_test, limits_and_malformed_icode_are_fatal) {
  // Each row fills in a fresh program and names the exact text that compile must return, where
  // success would give an empty string.
  struct row {
    const char* name;
    std::function<void(kpx_program&)> author;
    const char* text;
  } rows[] = {
      {"code without a handler", [](kpx_program& k) { k.body = {O(506)}; }, "Illegal operator"},
      {"code 520", [](kpx_program& k) { k.body = {k.var("X"), O(520)}; }, "Illegal operator"},
      {"code 577", [](kpx_program& k) { k.body = {O(577)}; }, "Illegal operator"},
      {"more operands than stacked", [](kpx_program& k) { k.body = {k.var("X"), O(503)}; }, "Illegal logic_idx"},
      {"operand stack full",
       [](kpx_program& k) {
         int x = k.var("X");
         // 290 operands with no operator to consume them, so the operand stack has to overflow.
         k.body.assign(290, x);
       },
       "Illegal logic_idx"},
      {"calls nested too deep",
       [](kpx_program& k) {
         int f = k.b.add({.name = "F", .kind = 'N', .type = 'I'});
         // Each 558 opens a call that is not closed, so the nesting grows by one per round.
         for (int i = 0; i < 40; ++i) k.body.insert(k.body.end(), {f, O(558)});
       },
       "Illegal logic_idx"},
      {"symbol index beyond the table", [](kpx_program& k) { k.body = {999, k.var("X"), O(503)}; },
       "Reading icode Error"},
      {"jump target past the last operator",
       [](kpx_program& k) { k.body = {100000, O(523)}; }, "Error in backpatching"},
      {"open call at the main body",
       [](kpx_program& k) { k.routines = {k.b.add({.name = "F", .kind = 'N', .type = 'I'}), O(558)}; },
       "Parameter releasing Error"},
      {"step with a temporary in use",
       [](kpx_program& k) { k.body = {k.var("X"), k.var("Y"), O(601), 12, O(564)}; }, "Temperary data left"},
      {"array assignment from an expression",
       [](kpx_program& k) { k.body = {k.var("X"), k.var("Y"), O(601), k.var("A", 'N', 2), O(502)}; },
       "Array from data table only"},
      {"index into a value",
       [](kpx_program& k) {
         int x = k.var("X");
         k.body = {x, x, x, O(601), O(616)};
       },
       "Error in getting array address"},
      {"31 WHEN clauses",
       [](kpx_program& k) {
         int b = k.var("B", 'B');
         k.body = {0, O(563)};
         for (int i = 0; i < 31; ++i) k.body.insert(k.body.end(), {b, 0, O(571), O(529)});
         k.body.push_back(O(527));
         // Zeros stand for targets not yet known. All of them are pointed at the last entry, the
         // 527 that closes the statement.
         for (size_t i = 0; i < k.body.size(); ++i)
           if (k.body[i] == 0) k.body[i] = k.here() - 1;
       },
       "30 WHEN at most"},
      {"201 labels",
       [](kpx_program& k) {
         for (int i = 0; i < 201; ++i) k.body.push_back(O(574));
       },
       "REF_SIZE too small"},
      {"200 branch references",
       [](kpx_program& k) {
         // Each jump targets the entry right behind itself, because here() is read before the pair
         // is appended. Together with the program's own first jump this exceeds the 199 references
         // that a later test compiles successfully.
         for (int i = 0; i < 200; ++i) k.body.insert(k.body.end(), {k.here() + 2, O(523)});
       },
       "REF_SIZE too small"},
      {"branch beyond 32 KB",
       [](kpx_program& k) {
         k.body = {0, O(560)};
         // Each 505 becomes a two-byte trap, so 16400 of them make 32800 bytes, more than the
         // 32767 a signed 16-bit displacement can span.
         k.body.insert(k.body.end(), 16400, O(505));
         k.body[0] = k.here();
       },
       "Error in backpatching"},
      {"code array full", [](kpx_program& k) { k.body.assign(30000, O(505)); }, "Icode size too big"},
      {"slot below a 32 KB frame", [](kpx_program& k) { slot_below_frame(k, 223); }, "Data table size too large"},
  };
  for (const row& r : rows) {
    kpx_program k;
    r.author(k);
    EXPECT_EQ(compile(k.build()), r.text) << r.name;
  }
}

// A frame of 32764 bytes leaves room for one 4-byte slot: its displacement
// and the frame's LEA reach -32768.
TEST_F(program_test, a_slot_at_the_end_of_the_displacement_range) {
  kpx_program k;
  slot_below_frame(k, 222);
  ASSERT_EQ(compile(k.build()), "");
  std::vector<uint8_t> code = linted_code();
  // The 32764 bytes of locals and the 4-byte slot add up to 32768, exactly the lowest signed
  // 16-bit displacement. One more array element would make 32772, the failing row in the table
  // above.
  std::vector<uint8_t> lea = gas(" lea -32768(%a5),%a5\n");
  std::vector<uint8_t> call = gas(" lea -32768(%a4),%a3\n move.l %a3,-(%a7)\n");
  // Only these two sequences are searched for, since the surrounding code is not the point here:
  // the frame's allocation, and the slot's address pushed for the call.
  EXPECT_NE(std::search(code.begin(), code.end(), lea.begin(), lea.end()), code.end());
  EXPECT_NE(std::search(code.begin(), code.end(), call.begin(), call.end()), code.end());
}

TEST_F(program_test, thirty_when_clauses_and_199_references_compile) {
  kpx_program k;
  int b = k.var("B", 'B');
  k.body = {0, O(563)};
  for (int i = 0; i < 30; ++i) k.body.insert(k.body.end(), {b, 0, O(571), O(529)});
  k.body.push_back(O(527));
  for (size_t i = 0; i < k.body.size(); ++i)
    if (k.body[i] == 0) k.body[i] = k.here() - 1;
  // PROGRAM_JUMP, the 563 and the 30 clauses' BEQs
  ASSERT_EQ(compile(k.build()), "");
  // Called for its lint of the object; the returned bytes are not needed.
  linted_code();
  EXPECT_EQ(reference_count(), 1 + 1 + 30);

  kpx_program j;
  // 198 jumps plus the program's own first jump give the 199 references expected below.
  for (int i = 0; i < 198; ++i) j.body.insert(j.body.end(), {j.here() + 2, O(523)});
  ASSERT_EQ(compile(j.build()), "");
  EXPECT_EQ(reference_count(), 199);
  linted_code();
}

// A target beyond i-code index 65535 still resolves: the index waits in the
// reference table, not in the code word.
TEST_F(program_test, jump_targets_beyond_a_16_bit_index) {
  kpx_program k;
  k.body = {0, O(523)};
  // The 531s generate no code, so the target's index is 70002 while its address is just behind the
  // jump's 10 bytes.
  k.body.insert(k.body.end(), 70000, O(531));
  k.body[0] = k.here();
  ASSERT_EQ(compile(k.build()), "");
  EXPECT_EQ(hex(linted_code()), hex(gas(expected_program("", " movea.l #end-start,%a0\n moveq #0,%d0\n rts\nend:"))));
}

}  // namespace
