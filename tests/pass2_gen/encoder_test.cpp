// The encoder against the cross assembler, and register and slot allocation.
#include "gen_fixture.h"

namespace {

// Compares emitted 68000 code with the bytes an assembler makes from the expected text, then
// checks how registers and stack slots are handed out, spilled and released. The tests share
// global state: the code array with its count in p2, and the register table. Temporaries are known
// by a tmpid, which stays the same when the value moves to another register or to a slot. Calls
// that must stop the compiler go through fatal_of, and the message is compared.
struct encoding {
  // An empty text means that no code is expected, as for a lea of (%a3) into A3 itself. The move
  // of 5 into D2 is spelled as raw words because an assembler may shorten it to moveq, while
  // K_MOVE must keep the long immediate.
  const char* gnu;                 // expected, in GNU syntax
  // Held as a function so that nothing is emitted while the table is built. Branch distances
  // passed here count from the word after the opcode: 10 is written .+12 in the expected text,
  // because the dot stands for the opcode's own address. For emit_pop, 4 gives addq, 12 gives adda
  // and 0 gives nothing.
  std::function<void()> emit;
};

// Every instruction kind and every addressing mode the encoder builds.
const std::vector<encoding> encodings = {
    {"add.l 8(%a3),%d2", [] { encode_two_operand(K_ADD, ea_disp(A3, 8), ea_dn(D2)); }},
    {"add.l (%a3),%d2", [] { encode_two_operand(K_ADD, ea_disp(A3, 0), ea_dn(D2)); }},
    {"add.b -3(%a4),%d3", [] { encode_two_operand(K_ADD, ea_disp(A4, -3), ea_dn(D3, 'B')); }},
    {"add.l %d6,%d0", [] { encode_two_operand(K_ADD, ea_dn(D6), ea_dn(D0)); }},
    {"adda.l %d2,%a3", [] { encode_two_operand(K_ADD, ea_dn(D2), ea_an(A3)); }},
    {"and.l (%a5)+,%d4", [] { encode_two_operand(K_AND, ea_postinc(A5), ea_dn(D4)); }},
    {"and.b %d3,%d2", [] { encode_two_operand(K_AND, ea_dn(D3), ea_dn(D2, 'L')); }},
    {"cmp.l (%a3),%d2", [] { encode_two_operand(K_CMP, ea_ind(A3), ea_dn(D2)); }},
    {"cmp.b 12(%a2),%d5", [] { encode_two_operand(K_CMP, ea_disp(A2, 12), ea_dn(D5, 'B')); }},
    {"or.l -(%a7),%d6", [] { encode_two_operand(K_OR, ea_predec(A7), ea_dn(D6)); }},
    {"sub.l 4(%a3),%d2", [] { encode_two_operand(K_SUB, ea_disp(A3, 4), ea_dn(D2)); }},
    {"sub.l %a2,%d3", [] { encode_two_operand(K_SUB, ea_an(A2), ea_dn(D3)); }},
    {"eor.l %d2,8(%a3)", [] { encode_two_operand(K_EOR, ea_dn(D2), ea_disp(A3, 8)); }},
    {"eor.b %d2,%d3", [] { encode_two_operand(K_EOR, ea_dn(D2), ea_dn(D3, 'B')); }},
    {"lea 8(%a3),%a3", [] { encode_two_operand(K_LEA, ea_disp(A3, 8), ea_an(A3)); }},
    {"lea -6(%a4),%a2", [] { encode_two_operand(K_LEA, ea_disp(A4, -6), ea_an(A2)); }},
    {"lea (%a3),%a0", [] { encode_two_operand(K_LEA, ea_disp(A3, 0), ea_an(A0)); }},
    {"", [] { encode_two_operand(K_LEA, ea_disp(A3, 0), ea_an(A3)); }},
    {"move.l 8(%a3),-4(%a2)", [] { encode_two_operand(K_MOVE, ea_disp(A3, 8), ea_disp(A2, -4)); }},
    {"move.b 9(%a3),%d2", [] { encode_two_operand(K_MOVE, ea_disp(A3, 9), ea_dn(D2, 'B')); }},
    {"movea.l 8(%a3),%a2", [] { encode_two_operand(K_MOVE, ea_disp(A3, 8), ea_an(A2)); }},
    {"movea.l (%a1),%a3", [] { encode_two_operand(K_MOVE, ea_ind(A1), ea_an(A3)); }},
    {"movea.l 4(%a1),%a2", [] { encode_two_operand(K_MOVE, ea_disp(A1, 4), ea_an(A2)); }},
    {"move.l %a3,-(%a7)", [] { encode_two_operand(K_MOVE, ea_an(A3), ea_predec(A7)); }},
    {"movea.l (%a5)+,%a4", [] { encode_two_operand(K_MOVE, ea_postinc(A5), ea_an(A4)); }},
    {"move.b %d2,(%a3)", [] { encode_two_operand(K_MOVE_B, ea_dn(D2), ea_ind(A3, 'B')); }},
    {".word 0x243c,0,5", [] { emit_immediate(K_MOVE, 5, M_DN, D2); }},
    {"move.l #0x12345,%d6", [] { emit_immediate(K_MOVE, 0x12345, M_DN, D6); }},
    {"move.l #-1,-(%a7)", [] { emit_immediate(K_MOVE, -1, M_PREDEC, A7); }},
    {"move.l #1029,4(%a3)", [] { emit_immediate(K_MOVE, 1029, M_DISP, A3, 4); }},
    {"move.l #7,(%a2)", [] { emit_immediate(K_MOVE, 7, M_DISP, A2, 0); }},
    {"movea.l #0x1234,%a0", [] { emit_immediate(K_MOVE, 0x1234, M_AN, A0); }},
    {"moveq #-1,%d0", [] { emit_immediate(K_MOVEQ, -1, M_DN, D0); }},
    {"moveq #127,%d4", [] { emit_immediate(K_MOVEQ, 127, M_DN, D4); }},
    {"addq.l #8,%a7", [] { emit_immediate(K_ADDQ, 8, M_AN, A7); }},
    {"addq.l #1,(%a3)", [] { emit_immediate(K_ADDQ, 1, M_IND, A3); }},
    {"addq.l #2,6(%a3)", [] { emit_immediate(K_ADDQ, 2, M_DISP, A3, 6); }},
    {"subq.l #1,%d2", [] { emit_immediate(K_SUBQ, 1, M_DN, D2); }},
    {"subq.l #8,(%a2)", [] { emit_immediate(K_SUBQ, 8, M_IND, A2); }},
    {"adda.l #12,%a5", [] { emit_immediate(K_ADDA, 12, M_AN, A5); }},
    {"andi.l #1,%d2", [] { emit_immediate(K_ANDI, 1, M_DN, D2); }},
    {"eori.l #1,%d3", [] { emit_immediate(K_EORI, 1, M_DN, D3); }},
    {"eori.l #0x80000000,%d2", [] { emit_immediate(K_EORI, 0, M_DN, D2); }},
    {"clr.l -(%a5)", [] { emit_single_operand(K_CLR, ea_predec(A5)); }},
    {"clr.b 3(%a3)", [] { emit_single_operand(K_CLR, ea_disp(A3, 3, 'B')); }},
    {"neg.l %d2", [] { emit_single_operand(K_NEG, ea_dn(D2)); }},
    {"not.l %d5", [] { emit_single_operand(K_NOT, ea_dn(D5)); }},
    {"tst.b %d0", [] { emit_single_operand(K_TST, ea_dn(D0, 'B')); }},
    {"tst.l -8(%a4)", [] { emit_single_operand(K_TST, ea_disp(A4, -8)); }},
    {"tst.b (%a3)", [] { emit_single_operand(K_TST, ea_disp(A3, 0, 'L')); }},
    {"bne.s .+12", [] { emit_branch(K_BCC_S, C_NE, 10); }},
    {"bge.s .+14", [] { emit_branch(K_BCC_S, C_GE, 12); }},
    {"ble.s .+14", [] { emit_branch(K_BCC_S, C_LE, 12); }},
    {"bpl.s .+14", [] { emit_branch(K_BCC_S, C_PL, 12); }},
    {"beq.w .+2+0x1234", [] { emit_branch(K_BCC_W, C_EQ, 0x1234); }},
    {"bra.w .+2+0x20", [] { emit_branch(K_BCC_W, C_T, 0x20); }},
    {"rts\n trapv", [] { emit_return(K_RTS); emit_return(K_TRAPV); }},
    {"trap #9\n trap #11\n .word 132\n trap #7\n .word 0x8005",
     [] { emit_trap(9); emit_trap_call(11, 132); emit_trap_call(7, 0x8005); }},
    {"addq.l #4,%a5\n adda.l #12,%a7", [] { emit_pop(A5, 4); emit_pop(A7, 0); emit_pop(A7, 12); }},
};

TEST_F(gen_test, every_form_matches_the_assembler) {
  for (const encoding& e : encodings) {
    // Setting the count back to 2 drops the previous entry's code, so code_bytes returns only what
    // this entry emits.
    p2.code_count = 2;
    e.emit();
    std::vector<uint8_t> want = e.gnu[0] ? gas(std::string(" ") + e.gnu) : std::vector<uint8_t>{};
    EXPECT_EQ(hex(code_bytes()), hex(want)) << e.gnu;
  }
}

TEST_F(gen_test, scc_takes_the_register_of_a_temporary) {
  int t = alloc_data_register(ANY_REGISTER, 4, 'I');
  int u = alloc_data_register(ANY_REGISTER, 4, 'I');
  // With K_SCC the last argument is a tmpid, not a distance as with the branches; the encoder
  // looks up the register, here D2 for t and D3 for u.
  emit_branch(K_SCC, C_EQ, t);
  emit_branch(K_SCC, C_GT, u);
  emit_branch(K_SCC, C_T, u);
  EXPECT_EQ(hex(code_bytes()), hex(gas(" seq %d2\n sgt %d3\n st %d3")));
  int a = alloc_address_register(ANY_REGISTER, 4, 'I', 'A');
  // This temporary sits in an address register, which Scc cannot write to.
  EXPECT_EQ(fatal_of([&] { emit_branch(K_SCC, C_EQ, a); }), "Dn needed");
  EXPECT_EQ(fatal_of([&] { emit_branch(K_SCC, C_EQ, 42); }), "Dn needed");
}

TEST_F(gen_test, forms_the_encoder_refuses) {
  // The MOVEQ values lie one step outside the signed byte range of -128 to 127, and the ADDQ and
  // SUBQ values one step outside 1 to 8. Other cases pass an operator to the wrong emit function,
  // or an operand pair that K_ADD does not take: memory as destination, or memory added to an
  // address register.
  struct refusal {
    std::function<void()> emit;
    const char* text;
  } cases[] = {
      {[] { encode_two_operand(K_ADD, ea_dn(D2), ea_ind(A3)); }, "MC ADD error"},
      {[] { encode_two_operand(K_ADD, ea_ind(A2), ea_an(A3)); }, "MC ADD error"},
      {[] { encode_two_operand(K_CLR, ea_dn(D2), ea_dn(D3)); }, "Wrong operator"},
      {[] { emit_immediate(K_TST, 1, M_DN, D2); }, "Wrong operator"},
      {[] { emit_single_operand(K_MOVE, ea_dn(D2)); }, "Wrong operator"},
      {[] { emit_branch(K_RTS, C_EQ, 0); }, "Wrong operator"},
      {[] { emit_return(K_NEG); }, "Wrong operator"},
      {[] { emit_immediate(K_MOVEQ, 128, M_DN, D0); }, "MC MOVEQ error"},
      {[] { emit_immediate(K_MOVEQ, -129, M_DN, D0); }, "MC MOVEQ error"},
      {[] { emit_immediate(K_MOVEQ, 1, M_IND, A3); }, "MC MOVEQ error"},
      {[] { emit_immediate(K_ADDQ, 0, M_AN, A5); }, "MC ADDQ/SUBQ error"},
      {[] { emit_immediate(K_SUBQ, 9, M_DN, D2); }, "MC ADDQ/SUBQ error"},
  };
  for (const refusal& c : cases) EXPECT_EQ(fatal_of(c.emit), c.text);
}

TEST_F(gen_test, a_full_code_array_is_fatal_9) {
  // Room for exactly two words is left, so the first two calls fit and the third is fatal.
  p2.code_count = CODE_ARRAY_WORDS - 2;
  emit_word(1);
  emit_word(2);
  EXPECT_EQ(fatal_of([] { emit_word(3); }), "Icode size too big");
  // A long immediate move takes three words, the opcode and two for the value, so it cannot fit in
  // the two that are left.
  p2.code_count = CODE_ARRAY_WORDS - 2;
  EXPECT_EQ(fatal_of([] { emit_immediate(K_MOVE, 1, M_DN, D2); }), "Icode size too big");
}

TEST_F(gen_test, data_registers_in_order_then_d2_is_spilled) {
  int t[6];
  for (int i = 0; i < 5; ++i) {
    t[i] = alloc_data_register(ANY_REGISTER, 4, 'I');
    // Requests for any register give D2 to D6 in order; D0 is not among them and has to be asked
    // for by number.
    EXPECT_EQ(tmp_register(t[i]), D2 + i);
  }
  // Unpinning lets registers in use be spilled, so the sixth request can take D2 by saving its
  // holder.
  unpin_registers();
  t[5] = alloc_data_register(ANY_REGISTER, 4, 'I');
  EXPECT_EQ(tmp_register(t[5]), D2);
  EXPECT_EQ(tmp_register(t[0]), FIRST_SLOT);   // same tmpid, now in the first slot
  EXPECT_EQ(hex(code_bytes()), hex(gas(" move.l %d2,-6(%a4)")));
  // Reading it back uses the slot.
  ea e = operand_value(temp_operand(t[0]));
  EXPECT_EQ(e.mode, M_DISP);
  EXPECT_EQ(e.reg, A4);
  EXPECT_EQ(e.disp, -6);
}

TEST_F(gen_test, a_register_request_moves_its_holder_to_a_free_data_register) {
  int a = alloc_data_register(D0, 4, 'R');
  int b = alloc_data_register(D0, 4, 'R');
  // The second request for D0 does not fail: the first holder is copied to D2, the first free
  // choice, and keeps its tmpid. Code that holds a tmpid must therefore look up the register again
  // after another allocation.
  EXPECT_EQ(tmp_register(a), D2);
  EXPECT_EQ(tmp_register(b), D0);
  // The type moves along with the value.
  EXPECT_EQ(tmp_descriptor(a).type, 'R');
  EXPECT_EQ(hex(code_bytes()), hex(gas(" move.l %d0,%d2")));
}

TEST_F(gen_test, address_registers_a3_a2_then_a0_spilled_as_a_complete_address) {
  int a = alloc_address_register(ANY_REGISTER, 4, 'I', 'A');
  int b = alloc_address_register(ANY_REGISTER, 4, 'I', 'A');
  int c = alloc_address_register(ANY_REGISTER, 4, 'I', 'O');
  EXPECT_EQ(tmp_register(a), A3);
  EXPECT_EQ(tmp_register(b), A2);
  EXPECT_EQ(tmp_register(c), A0);
  // The temporary now stands for the address A0 plus 12, with the 12 not yet added in the
  // register.
  tmp_descriptor(c).disp = 12;
  unpin_registers();
  int d = alloc_address_register(ANY_REGISTER, 4, 'I', 'A');
  EXPECT_EQ(tmp_register(d), A0);
  // A slot keeps a finished address, so the pending 12 is added with lea before the register is
  // saved. Without that step the displacement would be lost to whoever reloads the slot.
  EXPECT_EQ(hex(code_bytes()), hex(gas(" lea 12(%a0),%a0\n move.l %a0,-6(%a4)")));
  // The slot holds an address: reading reloads it into a free address register.
  release_tmpid(a);
  // Releasing a has freed A3 for the reload; resetting the count hides the lea and the save from
  // the next comparison.
  p2.code_count = 2;
  ea e = operand_value(temp_operand(c));
  // The operand is plain indirect, with no displacement, because the 12 is already part of the
  // saved address.
  EXPECT_EQ(e.mode, M_IND);
  EXPECT_EQ(e.reg, A3);
  EXPECT_EQ(hex(code_bytes()), hex(gas(" movea.l -6(%a4),%a3")));
}

TEST_F(gen_test, register_requests_that_are_refused) {
  // A data register holds four bytes, so a size of 5 is refused. A1 and A4 can be neither
  // requested nor spilled, and A4 is the base through which the slots are addressed. The number -1
  // is refused too, so it cannot be used to mean any register.
  struct refusal {
    std::function<void()> f;
    const char* text;
  } cases[] = {
      {[] { alloc_data_register(7, 4, 'I'); }, "illegal dn"},
      {[] { alloc_data_register(-1, 4, 'I'); }, "illegal dn"},
      {[] { alloc_data_register(ANY_REGISTER, 5, 'P'); }, "size too big for data register"},
      {[] { alloc_address_register(A1, 4, 'I', 'A'); }, "Illegal address register"},
      {[] { alloc_address_register(A4, 4, 'I', 'A'); }, "Illegal address register"},
      {[] { spill_register(D7); }, "Register saving error"},
      {[] { spill_register(A1); }, "Register saving error"},
      {[] { spill_register(A4); }, "Register saving error"},
  };
  for (const refusal& c : cases) EXPECT_EQ(fatal_of(c.f), c.text);
}

TEST_F(gen_test, slots_align_even_requests_and_merge_when_released) {
  // Slots start at offset 2 here, and the offsets checked below build on that.
  reset_registers(2);
  int b = alloc_stack_slot(1, 'B');   // offset 2, end 3
  int l = alloc_stack_slot(4, 'I');   // offset 3 is odd: one more byte, end 8
  int m = alloc_stack_slot(4, 'I');   // end 12
  // In the descriptor disp is the slot's end offset, counted as a positive number: 2 + 1 = 3, then
  // 3 + 1 + 4 = 8 with the alignment byte, then 8 + 4 = 12. Operands use it negated, relative to
  // A4.
  EXPECT_EQ(tmp_descriptor(b).disp, 3);
  EXPECT_EQ(tmp_descriptor(l).disp, 8);
  EXPECT_EQ(tmp_descriptor(m).disp, 12);
  EXPECT_EQ(deepest_slot_extent(), 12);
  release_tmpid(l);
  int again = alloc_stack_slot(4, 'I');   // the freed 5 bytes are reused
  EXPECT_EQ(tmp_descriptor(again).disp, 8);
  // The middle slot is released first and then its neighbours on both sides, so merging has to
  // work with the area before and the area after.
  release_tmpid(again);
  release_tmpid(b);
  release_tmpid(m);
  // Everything merged back into one area.
  EXPECT_EQ(reg_table[FIRST_SLOT].extent, SLOT_AREA);
  // This request needs the whole area in one piece, so it succeeds only if the merge left no
  // split; it ends at 2 + SLOT_AREA.
  int big = alloc_stack_slot(SLOT_AREA, 'I');
  EXPECT_EQ(tmp_descriptor(big).disp, 2 + SLOT_AREA);
  // No bytes are left now, and the message is the same as when the table has no free entry.
  EXPECT_EQ(fatal_of([] { alloc_stack_slot(4, 'I'); }), "Run out of tmpid");
}

TEST_F(gen_test, the_35th_slot_is_fatal_17) {
  // Each slot takes an entry of the register table from FIRST_SLOT on, so this loop uses up all of
  // them and the next request has no entry to take.
  for (int i = 0; i < REGISTER_ENTRIES - FIRST_SLOT; ++i) alloc_stack_slot(4, 'I');
  EXPECT_EQ(fatal_of([] { alloc_stack_slot(4, 'I'); }), "Run out of tmpid");
}

TEST_F(gen_test, a_system_array_element_never_goes_to_a_slot) {
  int a = alloc_address_register(A0, 4, 'N', 'A');
  tmp_descriptor(a).sys_element = true;
  // Asking for A0 again would force its holder out, and a holder marked sys_element makes that
  // fatal instead of being saved.
  EXPECT_EQ(fatal_of([] { alloc_address_register(A0, 4, 'I', 'A'); }), "No $sys_var arrays");
}

}  // namespace
