// Module mbld: expression operators 601-636. INTEGER and BOOLEAN operations are
// inline; REAL arithmetic, multiplication and division call the run time.
#include "codegen.h"

namespace {

// Emits 68000 code for the expression operators, through a table that init_mbld_table fills and
// that is indexed by operator code. Inline handlers load one operand into a data register and work
// on it there; the others push both operands on A7 and call a TRAP #11 routine. Each handler ends
// by passing a tmpid to set_result, so the register descriptor behind that tmpid must describe the
// value by then. For operators where order matters, ops[0] is the left operand.
bool is_integer(char t) { return t == 'I' || t == 'N'; }

ea dn_of(int t) { return ea_dn(tmp_register(t), tmp_descriptor(t).type); }

// Dn := first; <kind> second,Dn
int inline_two(const operand& first, const operand& second, int kind) {
  // The first operand is loaded before the second is addressed, and its register is overwritten
  // with the result. The caller therefore passes the left operand first for SUB and CMP.
  int t = load_operand(first, ANY_REGISTER);
  ea e = operand_value(second);
  encode_two_operand(kind, e, dn_of(t));
  release_ea(e);
  return t;
}

void h_add_int(const operand* ops) {
  int t = inline_two(ops[1], ops[0], K_ADD);
  emit_return(K_TRAPV);
  set_result(t);
}

// The second TRAPV catches a difference of exactly 0x80000000 (UNINIT).
void h_sub_int(const operand* ops) {
  int t = inline_two(ops[0], ops[1], K_SUB);
  int r = tmp_register(t);
  emit_return(K_TRAPV);
  // A difference of 5 goes to 4 and back to 5 without overflow; only 0x80000000 overflows on the
  // decrement. The ADDQ restores the value after the check.
  emit_immediate(K_SUBQ, 1, M_DN, r);
  emit_return(K_TRAPV);
  emit_immediate(K_ADDQ, 1, M_DN, r);
  set_result(t);
}

void h_negate(const operand* ops) {
  int t = load_operand(ops[0], ANY_REGISTER);
  int r = tmp_register(t);
  if (is_integer(tmp_descriptor(t).type)) {
    emit_single_operand(K_NEG, ea_dn(r));
  } else {
    // No sign flip for zero: -0.0 would not compare equal to 0 bit for bit.
    emit_single_operand(K_TST, ea_dn(r));
    emit_branch(K_BCC_S, C_EQ, 6);
    emit_immediate(K_EORI, 0, M_DN, r);
  }
  set_result(t);
}

void h_plus(const operand* ops) { set_result(load_operand(ops[0], ANY_REGISTER)); }

// CMP sets the flags from ops[0] - ops[1] and Scc must read them before anything else changes
// them. Scc writes 0xFF or 0, so for 3 > 2 the ANDI turns 0xFF into 1. The temporary still carries
// the operand's type, hence the change to a one-byte 'B'.
void compare(const operand* ops, int cond) {
  int t = inline_two(ops[0], ops[1], K_CMP);
  emit_branch(K_SCC, cond, t);
  emit_immediate(K_ANDI, 1, M_DN, tmp_register(t));
  register_descriptor& d = tmp_descriptor(t);
  d.type = 'B';
  d.size = 1;
  set_result(t);
}

void h_eq(const operand* ops) { compare(ops, C_EQ); }
void h_ne(const operand* ops) { compare(ops, C_NE); }
void h_gt(const operand* ops) { compare(ops, C_GT); }
void h_ge(const operand* ops) { compare(ops, C_GE); }
void h_lt(const operand* ops) { compare(ops, C_LT); }
void h_le(const operand* ops) { compare(ops, C_LE); }

void push_real(const operand& x) {
  operand r = int_to_real(x);
  push_value(r, A7);
  // A conversion may yield a temporary of its own, which nobody else knows about. If x came back
  // unchanged, it is not released here.
  if (r.temp && r.word != x.word) release_tmpid(r.word);
}

void run_time(const operand& first, const operand& second, bool real_args, char result,
              uint16_t routine) {
  if (real_args) {
    push_real(first);
    push_real(second);
  } else {
    push_value(first, A7);
    push_value(second, A7);
  }
  // D0 is claimed before the trap is emitted because the result is taken from there; claiming it
  // later could let the call overwrite another temporary. The two pushed longs are still on the
  // stack after the call, so 8 bytes are popped.
  int t = alloc_data_register(D0, result == 'B' ? 1 : 4, result);
  emit_trap_call(11, routine);
  emit_pop(A7, 8);
  set_result(t);
}

void h_add_real(const operand* ops) { run_time(ops[1], ops[0], true, 'R', 4); }
void h_sub_real(const operand* ops) { run_time(ops[0], ops[1], true, 'R', 8); }
void h_divide(const operand* ops) { run_time(ops[0], ops[1], true, 'R', 12); }
void h_mul_real(const operand* ops) { run_time(ops[1], ops[0], true, 'R', 16); }
void h_mul_int(const operand* ops) { run_time(ops[1], ops[0], false, 'I', 20); }
void h_div(const operand* ops) { run_time(ops[0], ops[1], false, 'I', 24); }
void h_mod(const operand* ops) { run_time(ops[0], ops[1], false, 'I', 28); }
void h_gt_real(const operand* ops) { run_time(ops[0], ops[1], true, 'B', 36); }
void h_ge_real(const operand* ops) { run_time(ops[0], ops[1], true, 'B', 40); }
void h_lt_real(const operand* ops) { run_time(ops[0], ops[1], true, 'B', 44); }
void h_le_real(const operand* ops) { run_time(ops[0], ops[1], true, 'B', 48); }
void h_eq_real(const operand* ops) { run_time(ops[0], ops[1], true, 'B', 52); }
void h_ne_real(const operand* ops) { run_time(ops[0], ops[1], true, 'B', 56); }

// Pushes the index and the array address, and gets the element's address back in D0. The element
// type and the system flag are read first, since the array's temporary may be the one whose
// descriptor is rewritten below.
void h_index(const operand* ops) {
  push_value(ops[0], A7);
  char element = operand_type(ops[1]);
  bool system = !ops[1].temp && operand_symbol(ops[1]).kind == 'S';
  ea p = operand_pointer(ops[1]);
  if (p.mode != M_IND) pass2_fatal(19);
  encode_two_operand(K_MOVE, ea_an(p.reg), ea_predec(A7));
  int d0 = alloc_data_register(D0, 4, 'I');
  emit_trap_call(11, 152);
  emit_pop(A7, 8);
  // The address register that held the array address is reused for the element: either the one
  // made for this access or the array operand's own temporary. D0 can then be released.
  int t = p.owned ? p.owned : ops[1].word;
  int an = tmp_register(t);
  encode_two_operand(K_MOVE, ea_dn(D0), ea_an(an));
  release_tmpid(d0);
  register_descriptor& d = reg_table[an];
  d.type = element;
  d.size = element == 'L' ? 1 : 4;
  // The temporary now stands for the value at (An), not for the address, so later reads go through
  // the register.
  d.access = 'A';
  d.disp = 0;
  d.sys_element = system;
  set_result(t);
}

// Code 601 lands in entry 1; count is the number of operands the handler takes.
void reg(int code, int count, operator_handler h) { mbld_table[code - 600] = {h, int16_t(count)}; }

}  // namespace

void and_handler(const operand* ops) { set_result(inline_two(ops[1], ops[0], K_AND)); }

void or_handler(const operand* ops) { set_result(inline_two(ops[1], ops[0], K_OR)); }

void not_handler(const operand* ops) {
  int t = load_operand(ops[0], ANY_REGISTER);
  int r = tmp_register(t);
  // Inverting all bits would turn a BOOLEAN 1 into 0xFE, so only bit 0 is flipped there. This
  // relies on BOOLEAN values being exactly 0 or 1, as compare leaves them.
  if (is_integer(tmp_descriptor(t).type))
    emit_single_operand(K_NOT, ea_dn(r));
  else
    emit_immediate(K_EORI, 1, M_DN, r);
  set_result(t);
}

void init_mbld_table() {
  // Cleared first so that a code without a registration below keeps an empty entry.
  for (auto& e : mbld_table) e = mbld_entry{};
  reg(601, 2, h_add_int);
  reg(602, 2, h_add_real);
  reg(603, 2, and_handler);
  reg(604, 2, and_handler);
  reg(605, 2, h_div);
  reg(606, 2, h_divide);
  // In the groups of three comparison codes the middle one is the REAL form; the outer two share
  // the inline handler, where the operand type decides the size.
  reg(607, 2, h_eq);
  reg(608, 2, h_eq_real);
  reg(609, 2, h_eq);
  reg(610, 2, h_gt);
  reg(611, 2, h_gt_real);
  reg(612, 2, h_gt);
  reg(613, 2, h_ge);
  reg(614, 2, h_ge_real);
  reg(615, 2, h_ge);
  reg(616, 2, h_index);
  reg(617, 2, h_lt);
  reg(618, 2, h_lt_real);
  reg(619, 2, h_lt);
  reg(620, 2, h_le);
  reg(621, 2, h_le_real);
  reg(622, 2, h_le);
  reg(623, 2, h_mod);
  reg(624, 2, h_mul_int);
  reg(625, 2, h_mul_real);
  reg(626, 2, h_ne);
  reg(627, 2, h_ne_real);
  reg(628, 2, h_ne);
  reg(629, 1, not_handler);
  reg(630, 1, not_handler);
  reg(631, 2, or_handler);
  reg(632, 2, or_handler);
  reg(633, 2, h_sub_int);
  reg(634, 2, h_sub_real);
  reg(635, 1, h_negate);
  reg(636, 1, h_plus);
}
