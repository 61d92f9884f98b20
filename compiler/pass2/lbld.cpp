// Module lbld: statement and control-flow operators 501-576.
#include <cctype>
#include <cstring>

#include "codegen.h"

namespace {

// The deepest nesting of calls under construction; one more is fatal 39.
constexpr int CALL_CONTEXTS = 32;
constexpr int WHEN_CLAUSES = 30;

// One call whose arguments are being pushed. h_routine_ref opens it and close_context drops it;
// calls inside arguments nest, so the last entry is the innermost.
struct call_context {
  int stack_reg = A5;   // A5 for user routines, A7 for built-ins
  int32_t routine = 0;
  // Temporaries whose addresses were passed. They stay allocated until the call is finished, or
  // their storage could be reused under the callee.
  int saved[TMPIDS] = {};
  int saved_count = 0;
  int a7_bytes = 0;     // arguments pushed on A7 so far
};

call_context contexts[CALL_CONTEXTS];
int context_count = 0;

// Symbol index of the routine being generated; 0, the program's own symbol, means the main
// program.
int32_t current_routine = 0;
// Set from operator 519 to 524. It selects the trap call in h_move_end.
bool comove = false;
int32_t comove_type = 0, comove_wait = 0;
bool when_block = false;
// Number of the current clause, from 0, passed to the traps of the clause. h_move_end starts it
// afresh.
int when_counter = 0;
// While set, emit_step emits nothing and user procedures are called through a trap call instead of
// a jump.
bool in_handler = false;
bool in_when = false;
// Axis count of the last default object. It sizes results whose own symbol gives no axis mask.
int last_axes = 0;
// Code index of the displacement h_body leaves open for h_end, or -1 when none is waiting.
int32_t frame_patch = -1;
// Code index of the newest step's link word. It starts at 0, so the first step is linked from code
// word 0.
uint32_t last_step_link = 0;

const icd_symbol_record& sym(const operand& x) { return operand_symbol(x); }

// Only the symbol's letters are converted, so the name given must be in upper case.
bool name_is(const operand& x, const char* name) {
  const char* n = symbol_name(uint32_t(x.word));
  for (; *n && *name; ++n, ++name)
    if (std::toupper(static_cast<unsigned char>(*n)) != *name) return false;
  return *n == 0 && *name == 0;
}

// Undoes h_body: A5 drops the locals, then the caller's A4 and the return address are popped. The
// RTS goes to the executive with the address to continue at in A0. D7 is loaded only where a
// function runs into its END instead of a return operator.
void emit_return_sequence(bool function_end) {
  encode_two_operand(K_MOVE, ea_an(A4), ea_an(A5));
  encode_two_operand(K_MOVE, ea_postinc(A5), ea_an(A4));
  encode_two_operand(K_MOVE, ea_postinc(A5), ea_an(A0));
  emit_immediate(K_MOVEQ, 0, M_DN, D0);
  if (function_end) emit_immediate(K_MOVE, 5140, M_DN, D7);
  emit_return(K_RTS);
}

// The sequence is 14 bytes long: MOVE 6, MOVEQ 2, RTS 2, link 2 and step number 2. With o = 100
// the executive is given 114 to resume at, the link lies at 110, and the previous step's link is
// set to 114. In the main program no temporary may be live here, or fatal 29 follows.
void emit_step(int32_t s) {
  if (s == 0 || in_handler) return;
  if (current_routine == 0 && temporaries_in_use() != 0) pass2_fatal(29);
  int32_t o = int32_t(p2.code_count) * 2;
  emit_immediate(K_MOVE, o + 14, M_AN, A0);
  emit_immediate(K_MOVEQ, 4, M_DN, D0);
  emit_return(K_RTS);
  uint32_t link = p2.code_count;
  emit_word(0);
  emit_word(uint16_t(s));
  p2.code[last_step_link] = uint16_t(p2.code_count * 2);
  last_step_link = link;
  ++p2.step_count;
}

void emit_test(const operand& x) {
  ea e = operand_value(x);
  emit_single_operand(K_TST, e);
  release_ea(e);
}

void emit_branch_to(int cond, int32_t position) {
  // The reference is recorded before the opcode is emitted, so offset 1 is the displacement word
  // behind it. The index passed on is a placeholder until backpatch_labels.
  int32_t idx = record_reference(position, 1, false);
  emit_branch(K_BCC_W, cond, idx);
}

void push_immediate(int32_t v, int stack_reg = A7) { emit_immediate(K_MOVE, v, M_PREDEC, stack_reg); }

call_context& context() {
  if (context_count == 0) pass2_fatal(39);
  return contexts[context_count - 1];
}

// 0 means that no temporary was needed, so there is nothing to keep.
void save_argument_temp(int t) {
  if (!t) return;
  call_context& c = context();
  c.saved[c.saved_count++] = t;
}

// Bytes on A7 are counted because the calling code pops them after the trap. On A5 each push is
// followed by the trap call that h_body also makes after growing that stack.
void after_push(call_context& c) {
  if (c.stack_reg == A5)
    emit_trap_call(11, 132);
  else
    c.a7_bytes += 4;
}

void push_a7_argument(const operand& x) {
  push_value(x, A7);
  // The operators that push on A7 also serve statements outside a call, where there is no context
  // to count in.
  if (context_count) context().a7_bytes += 4;
}

void close_context() {
  call_context& c = context();
  for (int i = 0; i < c.saved_count; ++i) release_tmpid(c.saved[i]);
  --context_count;
}

bool is_path_variable(const operand& x) {
  // A temporary has no symbol, so this test must come before sym.
  if (x.temp) return false;
  const icd_symbol_record& s = sym(x);
  return s.kind == 'V' && s.data_type == 'A';
}

// A path variable is passed as the number build_debug_tables gave it, anything else by address.
// The temporary returned, or 0, is for the caller to release after the trap call, while the
// address must still hold.
int push_path(const operand& x) {
  if (is_path_variable(x)) {
    push_immediate(sym(x).value_long());
    return 0;
  }
  return push_address(x, A7);
}

void user_call(const operand& routine, bool function) {
  const icd_symbol_record& r = sym(routine);
  // The return address lies 16 bytes on: the push takes 6 and the jump 10 (MOVE 6, MOVEQ 2, RTS
  // 2). An instruction added between them would make the callee return to the wrong place.
  int32_t o = int32_t(p2.code_count) * 2;
  push_immediate(o + 16, A5);
  emit_jump_via_executive(r.value_long());
  // The callee pops its frame and the return address but leaves the arguments. A function has its
  // result address there too, so two parameters make 12 bytes.
  emit_pop(A5, 4 * (r.param_count + (function ? 1 : 0)));
  close_context();
}

// ---- handlers --------------------------------------------------------------------------

void h_assign_array(const operand* ops) {
  // Both sides must be symbols, and the target's address is pushed before the source's.
  if (ops[0].temp || ops[1].temp) pass2_fatal(36);
  int c2 = push_address(ops[1], A7);
  int c1 = push_address(ops[0], A7);
  emit_trap_call(11, 140);
  emit_pop(A7, 8);
  release_tmpid(c1);
  release_tmpid(c2);
}

// ops[0] is the value and ops[1] the target. A position on control type 3 is longer than a
// register and is moved by move_operand; otherwise an integer is converted first when the target
// is real.
void h_assign(const operand* ops) {
  char target = operand_type(ops[1]);
  if (target == 'P' && p2.control_type == 3) {
    move_operand(ops[0], ops[1]);
    return;
  }
  operand v = ops[0];
  if (target == 'R' || target == 'E') v = int_to_real(v);
  int t = load_operand(v, ANY_REGISTER);
  ea dst = operand_address(ops[1]);
  encode_two_operand(K_MOVE, ea_dn(tmp_register(t), operand_type(temp_operand(t))), dst);
  release_ea(dst);
  // dispatch_operator releases the temporaries in ops, so only those made by the load or the
  // conversion are released here. The tests keep one temporary from being released twice.
  if (!(v.temp && v.word == t)) release_tmpid(t);
  if (v.temp && v.word != ops[0].word) release_tmpid(v.word);
}

// Saves the caller's A4, makes A4 the frame base and lowers A5 past the locals. The depth is still
// unknown, because later statements may need more slots, so h_end fills it in.
void h_body(const operand*) {
  encode_two_operand(K_MOVE, ea_an(A4), ea_predec(A5));
  encode_two_operand(K_MOVE, ea_an(A5), ea_an(A4));
  emit_word(0x4BED);   // LEA d16(A5),A5, d16 set at END
  frame_patch = int32_t(p2.code_count);
  emit_word(0);
  emit_trap_call(11, 132);
  // The main program's variables are global data, so the set-up of locals below does not concern
  // it.
  if (current_routine == 0) return;
  const icd_symbol_record& r = p2.symbols[size_t(current_routine)];
  const routine_frame& f = p2.frames[r.own_scope];
  if (f.long_size % 4 != 0) pass2_fatal(22);
  // Only the long part of the frame is counted, in longs: a long_size of 8 passes 2 in D6.
  emit_immediate(K_MOVE, f.long_size / 4, M_DN, D6);
  emit_trap_call(11, 136);
  for (size_t i = 0; i < p2.symbols.size(); ++i) {
    const icd_symbol_record& s = p2.symbols[i];
    if (s.scope != r.own_scope || s.scope == 0) continue;
    // Local arrays and, on control type 3, local positions start with a descriptive value that has
    // to be stored on each entry, as the frame is new each time.
    bool array = s.kind == 'A';
    bool position = p2.control_type == 3 && s.kind == 'V' && s.data_type == 'P';
    if (!array && !position) continue;
    ea p = operand_pointer(operand{int32_t(i), false});
    if (p.mode != M_IND) pass2_fatal(19);
    // An array of 10 gets 1034, or 10 if its type is 'L'; a position gets its axis mask.
    int32_t v = array ? s.array_size + (s.data_type == 'L' ? 0 : 1024) : s.axis_mask;
    emit_move_imm(v, p);
    release_ea(p);
  }
}

void h_end_stmt(const operand*) { emit_trap(9); }

// The callee receives an address even for a value, so the value is copied to a slot and cannot be
// changed through it. The register holding the address is free after the push, but the slot is
// kept until the call closes.
void arg_value_of(const operand& v) {
  call_context& c = context();
  int slot = alloc_stack_slot(operand_size(v), operand_type(v));
  move_operand(v, temp_operand(slot));
  int copy = push_address(temp_operand(slot), c.stack_reg);
  release_tmpid(copy);
  save_argument_temp(slot);
  after_push(c);
}

void h_arg_value(const operand* ops) { arg_value_of(ops[0]); }

void h_arg_to_real(const operand* ops) {
  operand r = int_to_real(ops[0]);
  arg_value_of(r);
  // The converted value has been copied to its slot by now, so its own temporary can go.
  if (r.temp && r.word != ops[0].word) release_tmpid(r.word);
}

void h_arg_reference(const operand* ops) {
  call_context& c = context();
  operand routine{c.routine, false};
  bool checked = name_is(routine, "POS") || name_is(routine, "AT$POSITION");
  // A variable, or an array element whose address sits in A0/A2/A3.
  bool readable = ops[0].temp ? tmp_register(ops[0].word) >= A0 && tmp_register(ops[0].word) <= A3
                              : !is_constant(ops[0]);
  if (checked && readable) {
    // The value is read through its address: the read check first, then the address.
    ea e = operand_value(ops[0]);
    // The push needs the plain address in the register, so a displacement is added into it first.
    if (e.mode == M_DISP) encode_two_operand(K_LEA, e, ea_an(e.reg));
    encode_two_operand(K_MOVE, ea_an(e.reg), ea_predec(c.stack_reg));
    release_ea(e);
  } else
    save_argument_temp(push_address(ops[0], c.stack_reg));
  after_push(c);
}

void h_arg_path(const operand* ops) {
  call_context& c = context();
  if (is_path_variable(ops[0]))
    push_immediate(sym(ops[0]).value_long(), c.stack_reg);
  else
    save_argument_temp(push_address(ops[0], c.stack_reg));
  after_push(c);
}

// The result goes to a slot whose address is pushed as the last argument. The slot becomes the
// operator's result and outlives the call context.
void h_call_function_end(const operand* ops) {
  const icd_symbol_record& r = sym(ops[0]);
  bool pos = name_is(ops[0], "POS");
  // The size of a POS result comes from the last default object instead of the routine's record:
  // three axes give 16 bytes.
  int size = pos ? 4 + 4 * last_axes : data_size(r.data_type, r.axis_mask);
  int slot = alloc_stack_slot(size, r.data_type);
  int copy = push_address(temp_operand(slot), A7);
  release_tmpid(copy);
  spill_register(D0);
  emit_trap_call(7, uint16_t(r.value_long()));
  // What the call pushed, with the result's address: 4 x (parameter count + 1)
  // (POS: axes + 2) whenever the arguments match the routine's record; a
  // default object (call class 'S') or a path node (UNINIT of path[n]) adds one.
  emit_pop(A7, context().a7_bytes + 4);
  close_context();
  set_result(slot);
}

void h_call_procedure(const operand* ops) {
  const icd_symbol_record& r = sym(ops[0]);
  emit_trap_call(7, uint16_t(r.value_long()));
  emit_pop(A7, context().a7_bytes);   // the arguments pushed, as for 508
  close_context();
}

// D0 is reserved after the operands are pushed and before the trap call, which leaves its answer
// there. The reservation becomes the result.
void h_port_test(const operand* ops) {
  push_value(ops[0], A7);
  push_value(ops[1], A7);
  int t = alloc_data_register(D0, 1, 'B');
  emit_trap_call(11, uint16_t(sym(ops[2]).value_long()));
  emit_pop(A7, 8);
  set_result(t);
}

// Pushes path, node and specifier as PATH_NODE_READ and PATH_NODE_WRITE take them.
int push_node_operands(const operand* ops) {
  int copy = 0;
  if (!ops[0].temp && sym(ops[0]).kind == 'V')
    push_immediate(sym(ops[0]).value_long());
  else
    copy = push_address(ops[0], A7);
  push_value(ops[1], A7);
  push_immediate(sym(ops[2]).value_long());
  return copy;
}

void h_path_node_read(const operand* ops) {
  int copy = push_node_operands(ops);
  // Specifier 8 yields a whole position of 4 + 4 * axes bytes; other specifiers yield one 4-byte
  // value. A path held in a temporary has no axis mask, so the last object's count is used.
  bool position = sym(ops[2]).value_long() == 8;
  int axes = ops[0].temp ? last_axes : axis_count(sym(ops[0]).axis_mask);
  int slot = position ? alloc_stack_slot(4 + 4 * axes, 'P') : alloc_stack_slot(4, 'I');
  release_tmpid(push_address(temp_operand(slot), A7));
  emit_trap_call(11, 172);
  // Four longs: path, node, specifier and the slot's address.
  emit_pop(A7, 16);
  release_tmpid(copy);
  set_result(slot);
}

void h_routine_assign(const operand* ops) {
  int t = load_operand(ops[0], ANY_REGISTER);
  // The register is pushed with the type 'I', whatever the value's own type, so that the pop of 8
  // below fits.
  encode_two_operand(K_MOVE, ea_dn(tmp_register(t), 'I'), ea_predec(A7));
  if (!(ops[0].temp && ops[0].word == t)) release_tmpid(t);
  push_value(ops[1], A7);
  emit_trap_call(11, uint16_t(sym(ops[2]).value_long()));
  emit_pop(A7, 8);
}

void h_path_node_write(const operand* ops) {
  // ops[0] is the value to store; the path, node and specifier start at ops[1].
  int copy = push_node_operands(ops + 1);
  int copy1 = push_address(ops[0], A7);
  emit_trap_call(11, 168);
  emit_pop(A7, 16);
  release_tmpid(copy);
  release_tmpid(copy1);
}

void h_call_user_function(const operand* ops) {
  // The called routine uses every register: each live temporary goes to a slot.
  for (int r = D0; r <= A3; ++r)
    if (r != A1 && reg_table[r].tmpid >= FIRST_TMPID) spill_to_slot(r);
  // Arguments of enclosing built-in calls wait on A7, which the jump through the
  // executive does not keep: they wait in a slot instead and go back afterwards.
  int waiting = 0;
  // The innermost context is this call itself and is left out. Its arguments are on the A5 stack.
  for (int i = 0; i + 1 < context_count; ++i) waiting += contexts[i].a7_bytes;
  int keep = waiting ? alloc_stack_slot(waiting, 'I') : 0;
  int16_t kept = keep ? int16_t(-tmp_descriptor(keep).disp) : 0;
  // The top of A7 goes to the lowest place in the slot. The loop after the call starts from the
  // highest, so that two longs stored at kept and kept + 4 are pushed back as kept + 4, then kept,
  // in their old order.
  for (int i = 0; i < waiting / 4; ++i) encode_two_operand(K_MOVE, ea_postinc(A7), ea_disp(A4, int16_t(kept + 4 * i)));
  const icd_symbol_record& f = sym(ops[0]);
  int slot = alloc_stack_slot(data_size(f.data_type, f.axis_mask), f.data_type);
  // Pushed after the arguments, so the callee finds it at 8(A4), where h_return_value reads it.
  release_tmpid(push_address(temp_operand(slot), A5));
  emit_trap_call(11, 132);
  user_call(ops[0], true);
  for (int i = waiting / 4 - 1; i >= 0; --i) encode_two_operand(K_MOVE, ea_disp(A4, int16_t(kept + 4 * i)), ea_predec(A7));
  if (keep) release_tmpid(keep);
  set_result(slot);
}

void h_call_user_procedure(const operand* ops) {
  // In a handler or a WHEN body the routine's address is handed to a trap call, and no return
  // address is pushed on A5.
  if (in_handler || in_when) {
    int32_t idx = record_reference(sym(ops[0]).value_long(), 1, true);
    push_immediate(idx);
    emit_trap_call(11, 128);
    emit_pop(A7, 4);
    close_context();
    return;
  }
  user_call(ops[0], false);
}

void h_default_object(const operand* ops) {
  // Noted for the POS or path node operation that may follow in the same call.
  last_axes = axis_count(uint8_t(sym(ops[0]).value_long()));
  push_a7_argument(ops[0]);
}

void h_comove_begin(const operand* ops) {
  // No code is emitted yet; h_endcomove pushes the two values kept here.
  comove = true;
  comove_type = sym(ops[0]).value_long();
  comove_wait = sym(ops[1]).value_long();
}

// Keeps two longs on the A5 stack during the loop: the counter's address at 0(A5) and the limit at
// 4(A5). Each round steps the counter through that address, then compares.
void for_loop(const operand* ops, bool up) {
  // op1 step number, op2 limit, op3 counter, op4 exit position
  push_value(ops[1], A5);
  // The limit now lives on the A5 stack; its temporary is done with, and a step
  // in the main program must find none in use.
  if (ops[1].temp) release_tmpid(ops[1].word);
  ea c = operand_value(ops[2]);
  // The address is formed in the register itself, which must not happen to A4, the frame base.
  if (c.mode == M_DISP && c.reg != A4) {
    encode_two_operand(K_LEA, c, ea_an(c.reg));
    c.mode = M_IND;
  }
  if (c.mode != M_IND || c.reg < A0 || c.reg > A3) pass2_fatal(19);
  // The counter is moved one step back because each round starts by stepping it: TO from 1 stores
  // 0 here and the first round makes it 1. In both directions TRAPV follows the ADDQ, so DOWNTO
  // from 2147483647 traps here.
  emit_immediate(up ? K_SUBQ : K_ADDQ, 1, M_IND, c.reg);
  if (!up) emit_return(K_TRAPV);
  encode_two_operand(K_MOVE, ea_an(c.reg), ea_predec(A5));
  release_ea(c);
  emit_trap_call(11, 132);

  append_label(current_icode_index());
  int a = alloc_address_register(ANY_REGISTER, 4, 'I', 'A');
  encode_two_operand(K_MOVE, ea_ind(A5), ea_an(tmp_register(a)));
  emit_immediate(up ? K_ADDQ : K_SUBQ, 1, M_IND, tmp_register(a));
  if (up) emit_return(K_TRAPV);
  // Released before the step, which allows no live temporary in the main program; the address is
  // loaded again below.
  release_tmpid(a);
  emit_step(ops[0].word);

  int d = alloc_data_register(ANY_REGISTER, 4, 'I');
  encode_two_operand(K_MOVE, ea_disp(A5, 4), ea_dn(tmp_register(d)));
  a = alloc_address_register(ANY_REGISTER, 4, 'I', 'A');
  encode_two_operand(K_MOVE, ea_ind(A5), ea_an(tmp_register(a)));
  // Computes limit minus counter. TO goes on while that is at least 0, DOWNTO while it is at most
  // 0.
  encode_two_operand(K_CMP, ea_ind(tmp_register(a)), ea_dn(tmp_register(d)));
  // BGE, not BPL: limit - counter may overflow.
  emit_branch(K_BCC_S, up ? C_GE : C_LE, 12);
  // The exit takes 12 bytes, the distance of the branch above: MOVE 6, ADDQ 2, MOVEQ 2 and RTS 2.
  // The ADDQ drops the limit and the counter's address from A5.
  int32_t idx = record_reference(ops[3].word, 1, true);
  emit_immediate(K_MOVE, idx, M_AN, A0);
  emit_immediate(K_ADDQ, 8, M_AN, A5);
  emit_immediate(K_MOVEQ, 0, M_DN, D0);
  emit_return(K_RTS);
  release_tmpid(a);
  release_tmpid(d);
}

void h_downto(const operand* ops) { for_loop(ops, false); }
void h_to(const operand* ops) { for_loop(ops, true); }

// The target is a full 32-bit address, so the jump has no distance limit, unlike emit_branch_to.
void h_jump(const operand* ops) { emit_jump_via_executive(ops[0].word); }

void h_endcomove(const operand*) {
  push_immediate(comove_type);
  push_immediate(comove_wait);
  emit_trap_call(11, 156);
  emit_pop(A7, 8);
  emit_trap_call(11, 164);
  comove = false;
}

void h_leave_handler(const operand*) {
  emit_return(K_RTS);
  in_handler = false;
}

void h_move_end(const operand*) {
  emit_trap_call(11, comove ? 160 : 124);
  when_counter = 0;
  when_block = false;
}

void h_endwhen_clause(const operand*) {
  // Only clauses of a WHEN block count. The 31st ends in fatal 6.
  if (when_block && ++when_counter > WHEN_CLAUSES) pass2_fatal(6);
}

void h_endwhen(const operand*) {
  emit_return(K_RTS);
  in_when = false;
}

// Still needed in the table, since dispatch_operator takes the operands off the stack by its
// count.
void h_nothing(const operand*) {}

// The deepest slot is known only now. An extent of 13 is rounded to 14, which keeps A5 even, and
// -14 is stored in the LEA from h_body.
void h_end(const operand* ops) {
  if (frame_patch >= 0) {
    int32_t extent = deepest_slot_extent();
    extent += extent & 1;
    p2.code[frame_patch] = uint16_t(-extent);
    frame_patch = -1;
  }
  emit_return_sequence(!ops[0].temp && sym(ops[0]).kind == 'F');
}

void h_return_value(const operand* ops) {
  // The main program gets '0', which matches no branch below, so nothing is stored.
  char type = current_routine ? p2.symbols[size_t(current_routine)].data_type : '0';
  int a = alloc_address_register(ANY_REGISTER, 4, type, 'A');
  encode_two_operand(K_MOVE, ea_disp(A4, 8), ea_an(tmp_register(a)));
  // A POSITION is one 4-byte value except on control type 3, and is stored
  // as one: without the store the caller would read whatever its slot held.
  if (type == 'B' || type == 'I' || (type == 'P' && p2.control_type != 3)) {
    ea v = operand_value(ops[0]);
    encode_two_operand(K_MOVE, v, ea_ind(tmp_register(a), type));
    release_ea(v);
  } else if (type == 'R') {
    operand r = int_to_real(ops[0]);
    ea v = operand_value(r);
    encode_two_operand(K_MOVE, v, ea_ind(tmp_register(a), type));
    release_ea(v);
    if (r.temp && r.word != ops[0].word) release_tmpid(r.word);
  } else if (type == 'P' && p2.control_type == 3) {
    // Source first, then destination, the order in which h_assign_position makes the same trap
    // call.
    release_tmpid(push_address(ops[0], A7));
    encode_two_operand(K_MOVE, ea_an(tmp_register(a)), ea_predec(A7));
    emit_trap_call(11, 144);
    emit_pop(A7, 8);
  }
  release_tmpid(a);
  emit_return_sequence(false);
}

// The target is the position in a 'B' symbol, which init_codegen has already marked, so a jump
// back finds its label too.
void h_goto(const operand* ops) { emit_jump_via_executive(sym(ops[0]).value_long()); }

void h_if_then(const operand* ops) {
  emit_test(ops[0]);
  // A true condition skips the 10 bytes of the jump that follows: MOVE 6, MOVEQ 2 and RTS 2. Code
  // added to that jump would break this distance.
  emit_branch(K_BCC_S, C_NE, 10);
  emit_jump_via_executive(ops[1].word);
}

// Starts the program: both stack registers get their first value, and control goes to the given
// position.
void h_program_jump(const operand* ops) {
  encode_two_operand(K_MOVE, ea_disp(A1, 8), ea_an(A5));
  encode_two_operand(K_MOVE, ea_an(A5), ea_an(A4));
  reset_registers(2);
  int32_t idx = record_reference(ops[0].word, 1, true);
  emit_immediate(K_MOVE, idx, M_AN, A0);
  // Takes the place of the return address a caller would push, so the main program's return
  // sequence finds 0 there.
  emit_single_operand(K_CLR, ea_predec(A5));
  emit_immediate(K_MOVEQ, 0, M_DN, D0);
  emit_return(K_RTS);
}

// The selector goes on top of the operands already pushed, and pop includes its 4 bytes: one
// operand makes 8.
void motion_call(int selector, int pop) {
  push_immediate(selector);
  emit_trap_call(11, 120);
  emit_pop(A7, pop);
}

void h_path_along(const operand* ops) {
  int c = push_path(ops[0]);
  motion_call(5, 8);
  release_tmpid(c);
}

void h_path_along_node(const operand* ops) {
  push_value(ops[0], A7);
  int c = push_path(ops[1]);
  motion_call(6, 12);
  release_tmpid(c);
}

void h_path_along_range(const operand* ops) {
  // The second operand is pushed before the first, and the path last.
  push_value(ops[1], A7);
  push_value(ops[0], A7);
  int c = push_path(ops[2]);
  motion_call(7, 16);
  release_tmpid(c);
}

void h_move_to(const operand* ops) {
  int c = push_address(ops[0], A7);
  motion_call(1, 8);
  release_tmpid(c);
}

void h_move_to_center(const operand* ops) {
  push_immediate(sym(ops[2]).value_long());
  push_immediate(sym(ops[3]).value_long());
  int c2 = push_address(ops[1], A7);
  int c1 = push_address(ops[0], A7);
  motion_call(9, 20);
  release_tmpid(c1);
  release_tmpid(c2);
}

void h_move_to_via(const operand* ops) {
  push_immediate(sym(ops[2]).value_long());
  int c2 = push_address(ops[1], A7);
  int c1 = push_address(ops[0], A7);
  motion_call(8, 16);
  release_tmpid(c1);
  release_tmpid(c2);
}

// Control type 3 passes the operand by address; the others pass one real value, converted from an
// integer if needed. Both take 4 bytes, so the pop is the same.
void move_by_or_speed(const operand* ops, int selector) {
  int c = 0;
  if (p2.control_type == 3) {
    c = push_address(ops[0], A7);
  } else {
    operand r = int_to_real(ops[0]);
    push_value(r, A7);
    if (r.temp && r.word != ops[0].word) release_tmpid(r.word);
  }
  motion_call(selector, 8);
  release_tmpid(c);
}

void h_move_by(const operand* ops) { move_by_or_speed(ops, 2); }
void h_move_at_speed(const operand* ops) { move_by_or_speed(ops, 3); }

void h_push_a7(const operand* ops) { push_a7_argument(ops[0]); }

void h_move_nowait(const operand*) { emit_trap_call(11, 116); }

void h_assign_position(const operand* ops) {
  int c1 = push_address(ops[0], A7);
  int c2 = push_address(ops[1], A7);
  emit_trap_call(11, 144);
  emit_pop(A7, 8);
  release_tmpid(c1);
  release_tmpid(c2);
}

void h_return(const operand*) { emit_return_sequence(false); }

// A jump back is met after the walk has passed its target, too late for a label. The next operator
// is therefore marked in advance; offset -1 records nothing to patch. Operands between the two
// positions emit no code, so both labels have one address.
void h_loop_top(const operand*) {
  int32_t next = current_icode_index() + 1;
  append_label(next);
  record_reference(next, -1, false);
}

// Registered with a count of 0, so ops points at the operator word itself and the routine lies
// just below it. It stays on the stack for the operator that ends the call.
void h_routine_ref(const operand* ops) {
  operand routine = operand_below(ops);
  const icd_symbol_record& r = sym(routine);
  if (context_count >= CALL_CONTEXTS) pass2_fatal(39);
  call_context& c = contexts[context_count++];
  // Clears what an earlier call left in this entry.
  c = call_context{};
  c.routine = routine.word;
  c.stack_reg = (r.kind == 'N' || r.kind == 'D') ? A7 : A5;
}

void h_condition_begin(const operand* ops) {
  in_handler = true;
  push_value(ops[0], A7);
  int32_t o = int32_t(p2.code_count) * 2;
  // The address given to the executive is that of the handler body, just past the branch below:
  // push 6, trap call 4, pop 2 and branch 4 make 16. The branch takes the normal flow around the
  // body.
  push_immediate(o + 16);
  emit_trap_call(11, 64);
  emit_pop(A7, 8);
  emit_branch_to(C_T, ops[1].word);
}

void h_handler_begin(const operand* ops) {
  in_handler = true;
  int32_t o = int32_t(p2.code_count) * 2;
  push_immediate(o + 16);
  emit_trap_call(11, 148);
  emit_pop(A7, 4);
  emit_branch_to(C_T, ops[0].word);
}

void h_main_begin(const operand*) {
  current_routine = 0;
  // A call still open here would mean that its closing operator was missing.
  if (context_count) pass2_fatal(14);
  reset_registers(2);
}

void h_routine(const operand* ops) {
  // Calls refer to the routine's i-code position, and those after the routine come too late for
  // next_operator to place a label.
  append_label(current_icode_index());
  const icd_symbol_record& r = sym(ops[0]);
  current_routine = ops[0].word;
  if (context_count) pass2_fatal(14);
  int32_t base = p2.frames[r.own_scope].frame_size;
  if (base < 0) base = -base;
  // Temporary slots start below the locals: a frame of 10 bytes starts them at 10, a routine
  // without locals at 2.
  reset_registers(base ? base : 2);
}

// The trap is asked about the clause by number, and an answer of 0 in D0 branches past it. D0 is
// reserved across the trap so that no live value is kept there.
void h_when_clause_begin(const operand* ops) {
  when_block = true;
  push_immediate(when_counter);
  int t = alloc_data_register(D0, 1, 'B');
  emit_trap(10);
  emit_single_operand(K_TST, ea_dn(D0, 'B'));
  release_tmpid(t);
  emit_branch_to(C_EQ, ops[0].word);
}

void h_step(const operand* ops) { emit_step(ops[0].word); }

// The trap call is made only when the condition is true; a zero value branches around it.
void h_until_clause(const operand* ops) {
  emit_test(ops[0]);
  emit_branch_to(C_EQ, ops[1].word);
  emit_trap_call(11, 60);
}

void h_move_wait(const operand*) { emit_trap_call(11, 112); }

void h_when_do(const operand* ops) {
  emit_test(ops[0]);
  emit_branch_to(C_EQ, ops[1].word);
  // Inside a WHEN block the trap is told which clause has fired; elsewhere there is no clause
  // number to give.
  if (when_block) {
    push_immediate(when_counter);
    emit_trap(12);
  } else {
    emit_trap_call(11, 60);
  }
}

// Registers the body that follows, as h_condition_begin does, with the same 16 bytes up to it. A
// specifier of 1 selects the first trap number. in_when holds until h_endwhen, so procedure calls
// in the body go through the trap call.
void when_port(const operand* ops, int on, int off) {
  in_when = true;
  push_value(ops[0], A7);
  int32_t o = int32_t(p2.code_count) * 2;
  push_immediate(o + 16);
  emit_trap_call(11, uint16_t(sym(ops[1]).value_long() == 1 ? on : off));
  emit_pop(A7, 8);
  emit_branch_to(C_T, ops[2].word);
}

void h_when_input(const operand* ops) { when_port(ops, 92, 96); }
void h_when_output(const operand* ops) { when_port(ops, 100, 104); }

void h_with_assign(const operand* ops) {
  int32_t n = sym(ops[1]).value_long();
  // Control type 3 accepts 1 to 13, the others 1 to 5.
  if (n < 1 || n > (p2.control_type == 3 ? 13 : 5)) pass2_fatal(34);
  push_immediate(n);
  int copy = 0;
  // These settings take a real, so an integer is converted; 13 is passed by address and the rest
  // as they are. Each form is one long, which with the number makes the 8 bytes popped below.
  if (n == 1 || n == 2 || n == 3 || n == 5 || n == 11) {
    operand r = int_to_real(ops[0]);
    push_value(r, A7);
    if (r.temp && r.word != ops[0].word) release_tmpid(r.word);
  } else if (n == 13) {
    copy = push_address(ops[0], A7);
  } else {
    push_value(ops[0], A7);
  }
  emit_trap_call(11, 108);
  emit_pop(A7, 8);
  release_tmpid(copy);
}

void reg(int code, int count, operator_handler h) { lbld_table[code - 500] = {int16_t(count), h}; }

}  // namespace

void emit_jump_via_executive(int32_t position) {
  // Recorded before the MOVE is emitted, so offset 1 is the first word of its 32-bit operand.
  int32_t idx = record_reference(position, 1, true);
  emit_immediate(K_MOVE, idx, M_AN, A0);
  emit_immediate(K_MOVEQ, 0, M_DN, D0);
  emit_return(K_RTS);
}

int axes_of_last_object() { return last_axes; }

bool call_context_open() { return context_count != 0; }

// Called by init_codegen, so that nothing from an earlier program reaches the next. The context
// entries keep their contents, as h_routine_ref clears each one it opens.
void reset_statement_state() {
  context_count = 0;
  current_routine = 0;
  comove = false;
  comove_type = comove_wait = 0;
  when_block = false;
  when_counter = 0;
  in_handler = false;
  in_when = false;
  last_axes = 0;
  frame_patch = -1;
  last_step_link = 0;
}

// Must run before generate_code. Each count has to equal the operands the i-code supplies, because
// dispatch_operator removes that many; a wrong one shifts the operands of later operators. Codes
// 506, 520 and 521 stay without a handler and end in fatal 38.
void init_lbld_table() {
  for (auto& e : lbld_table) e = lbld_entry{};
  reg(501, 2, and_handler);
  reg(502, 2, h_assign_array);
  reg(503, 2, h_assign);
  reg(504, 0, h_body);
  reg(505, 0, h_end_stmt);
  reg(507, 1, h_arg_value);
  reg(508, 1, h_call_function_end);
  reg(509, 1, h_call_procedure);
  reg(510, 1, h_arg_to_real);
  reg(511, 1, h_arg_reference);
  reg(512, 3, h_port_test);
  reg(513, 3, h_path_node_read);
  reg(514, 3, h_routine_assign);
  reg(515, 4, h_path_node_write);
  reg(516, 1, h_call_user_function);
  reg(517, 1, h_call_user_procedure);
  reg(518, 1, h_default_object);
  reg(519, 2, h_comove_begin);
  reg(522, 4, h_downto);
  reg(523, 1, h_jump);
  reg(524, 0, h_endcomove);
  reg(525, 0, h_leave_handler);
  reg(526, 0, h_leave_handler);
  reg(527, 0, h_move_end);
  reg(528, 1, h_end);
  reg(529, 0, h_endwhen_clause);
  reg(530, 0, h_endwhen);
  reg(531, 0, h_nothing);
  reg(532, 1, h_jump);
  reg(533, 1, h_nothing);
  reg(534, 1, h_nothing);
  reg(535, 0, h_nothing);
  reg(536, 1, h_jump);
  reg(537, 1, h_return_value);
  reg(538, 1, h_goto);
  reg(539, 2, h_if_then);
  reg(540, 1, h_program_jump);
  reg(541, 1, h_path_along);
  reg(542, 2, h_path_along_node);
  reg(543, 3, h_path_along_range);
  reg(544, 1, h_move_to);
  reg(545, 4, h_move_to_center);
  reg(546, 3, h_move_to_via);
  reg(547, 1, h_move_by);
  reg(548, 1, h_move_at_speed);
  reg(549, 1, h_push_a7);
  reg(550, 1, not_handler);
  reg(551, 0, h_move_nowait);
  reg(552, 1, h_push_a7);
  reg(553, 2, or_handler);
  reg(554, 1, h_arg_path);
  reg(555, 2, h_assign_position);
  reg(556, 0, h_return);
  reg(557, 0, h_loop_top);
  reg(558, 0, h_routine_ref);
  reg(559, 2, h_condition_begin);
  reg(560, 1, h_handler_begin);
  reg(561, 0, h_main_begin);
  reg(562, 1, h_routine);
  reg(563, 1, h_when_clause_begin);
  reg(564, 1, h_step);
  reg(565, 2, h_if_then);
  reg(566, 4, h_to);
  reg(567, 2, h_until_clause);
  reg(568, 0, h_loop_top);
  reg(569, 2, h_if_then);
  reg(570, 0, h_move_wait);
  reg(571, 2, h_when_do);
  reg(572, 3, h_when_input);
  reg(573, 3, h_when_output);
  reg(574, 0, h_loop_top);
  reg(575, 2, h_if_then);
  reg(576, 2, h_with_assign);
}
