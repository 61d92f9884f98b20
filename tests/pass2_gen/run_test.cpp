// Generated code run in the guest: the operators whose operand order matters,
// and the loops and calls whose mends show only when they run.
#include "kpx_program.h"

namespace {

int32_t long_at(const std::vector<uint8_t>& d, size_t offset) {
  return offset + 4 <= d.size() ? int32_t(zem::get_be32(d.data() + offset)) : int32_t(0xDEADBEEF);
}
float real_at(const std::vector<uint8_t>& d, size_t offset) { return std::bit_cast<float>(long_at(d, offset)); }

#ifdef RUN68K
#define GUEST_TEST(name) TEST_F(program_test, name)
#else
#define GUEST_TEST(name) TEST_F(program_test, DISABLED_##name)
#endif

// v := a <op> b for INTEGER, REAL and BOOLEAN results.
GUEST_TEST(non_commutative_operators_run_in_operand_order) {
  struct row {
    int code;
    double a, b;
    bool real;
    double want;
  } rows[] = {
      {633, 5, 2, false, 3},      {623, 7, 3, false, 1},      {605, 7, 2, false, 3},
      {624, -6, 7, false, -42},   {601, 40, 2, false, 42},    {634, 5.0, 2.0, true, 3.0},
      {606, 2.0, 4.0, true, 0.5}, {602, 1.5, 2.0, true, 3.5}, {625, 1.5, 4.0, true, 6.0},
      {619, 5, 2, false, 0},      {619, 2, 5, false, 1},      {612, 5, 2, false, 1},
      {622, 2, 2, false, 1},      {615, 1, 2, false, 0},      {609, 3, 3, false, 1},
      {628, 3, 3, false, 0},      {618, 2.0, 4.0, true, 1},   {611, 2.0, 4.0, true, 0},
      {621, 4.0, 2.0, true, 0},   {614, 4.0, 4.0, true, 1},   {608, 1.0, 1.0, true, 1},
      {627, 1.0, 1.0, true, 0},
  };
  kpx_program p;
  std::vector<int> vars;
  for (const row& r : rows) {
    bool compare = (r.code >= 607 && r.code <= 622) || (r.code >= 626 && r.code <= 628);
    bool real_result = r.real && !compare;
    int v = p.var("V" + std::to_string(vars.size()), real_result ? 'R' : 'I');
    vars.push_back(v);
    int a = r.real ? p.real(r.a) : p.lit(int32_t(r.a));
    int b = r.real ? p.real(r.b) : p.lit(int32_t(r.b));
    // Comparison results (BOOLEAN) go through NOT NOT into an INTEGER by way of 0/1:
    // store them in an INTEGER by ASSIGN of the register, which moves 4 bytes.
    p.body.insert(p.body.end(), {a, b, O(r.code), v, O(503), O(505)});
  }
  std::vector<uint8_t> d = run(p.build());
  for (size_t i = 0; i < std::size(rows); ++i) {
    const row& r = rows[i];
    bool compare = (r.code >= 607 && r.code <= 622) || (r.code >= 626 && r.code <= 628);
    if (r.real && !compare)
      EXPECT_EQ(real_at(d, 4 * i), float(r.want)) << r.code;
    else if (compare)
      EXPECT_EQ(long_at(d, 4 * i) & 0xFF, int32_t(r.want)) << r.code << " " << r.a << " " << r.b;
    else
      EXPECT_EQ(long_at(d, 4 * i), int32_t(r.want)) << r.code;
  }
}

GUEST_TEST(negating_a_real_zero_leaves_zero) {
  kpx_program p;
  int a = p.var("A", 'R'), b = p.var("B", 'R');
  int zero = p.real(0.0), two = p.real(2.5);
  p.body = {zero, O(635), a, O(503), O(505), two, O(635), b, O(503), O(505)};
  std::vector<uint8_t> d = run(p.build());
  EXPECT_EQ(long_at(d, 0), 0);
  EXPECT_EQ(real_at(d, 4), -2.5f);
}

GUEST_TEST(sub_int_traps_a_result_of_uninit) {
  kpx_program p;
  int x = p.var("X"), lo = p.lit(INT32_MIN + 1), one = p.lit(1);
  p.body = {lo, one, O(633), x, O(503), O(505)};
  run(p.build(), 2);
}

// FOR I := -2000000000 TO 2000000000: limit - counter overflows; the loop must run.
GUEST_TEST(for_to_runs_across_a_limit_minus_counter_overflow) {
  for (bool up : {true, false}) {
    SCOPED_TRACE(up ? "TO" : "DOWNTO");
    kpx_program p;
    int i = p.var("I"), n = p.var("N");
    int from = p.lit(up ? -2000000000 : 2000000000), to = p.lit(up ? 2000000000 : -2000000000);
    int zero = p.lit(0), one = p.lit(1), three = p.lit(3);
    int done = p.b.add({.name = "DONE", .kind = 'B', .type = '0'});
    p.body = {zero, n, O(503), O(505)};
    size_t for_at = p.body.size() + 8;
    p.body.insert(p.body.end(), {O(535), from, i, O(503), 0, to, i, 0, O(up ? 566 : 522)});
    // N := N + 1; IF N = 3 THEN GOTO DONE ENDIF
    p.body.insert(p.body.end(), {one, n, O(601), n, O(503), O(505), n, three, O(609), 0, O(539), O(505), done,
                                 O(538), int32_t(p.at(for_at)), O(536)});
    p.body[p.body.size() - 7] = p.at(p.body.size() - 2);   // IF's end: after GOTO
    p.body[for_at - 1] = p.here();                           // FOR's exit
    p.b.symbols[size_t(done)].value = uint64_t(p.here());
    std::vector<uint8_t> d = run(p.build());
    EXPECT_EQ(long_at(d, 4), 3);
    EXPECT_EQ(long_at(d, 0), up ? -1999999998 : 1999999998);
  }
}

GUEST_TEST(loops_end_at_their_limit) {
  kpx_program p;
  int i = p.var("I"), n = p.var("N");
  int zero = p.lit(0), one = p.lit(1), five = p.lit(5);
  p.body = {zero, n, O(503), O(505)};
  size_t for_at = p.body.size() + 8;
  p.body.insert(p.body.end(), {O(535), one, i, O(503), 9, five, i, 0, O(566)});
  p.body.insert(p.body.end(), {i, n, O(601), n, O(503), O(505), int32_t(p.at(for_at)), O(536)});
  p.body[for_at - 1] = p.here();
  // REPEAT N := N + 1 UNTIL N > 20
  int twenty = p.lit(20);
  int32_t top = p.here() + 1;
  p.body.insert(p.body.end(), {O(557), one, n, O(601), n, O(503), O(505), n, twenty, O(612), top, O(565), O(505)});
  std::vector<uint8_t> d = run(p.build());
  EXPECT_EQ(long_at(d, 0), 6);   // one past the limit
  EXPECT_EQ(long_at(d, 4), 21);   // 15 from the FOR, then up to 21
  EXPECT_EQ(p2.step_count, 1u);
}

GUEST_TEST(parameterless_procedure_call) {
  kpx_program p;
  int x = p.var("X"), v = p.lit(42);
  int proc = p.b.add({.name = "P", .kind = 'P', .type = '0', .own_scope = 1});
  p.b.symbols[size_t(proc)].value = uint64_t(p.routine_here());
  p.routines = {proc, O(562), O(504), v, x, O(503), O(505), proc, O(528)};
  p.body = {proc, O(558), O(517)};
  std::vector<uint8_t> d = run(p.build());
  EXPECT_EQ(long_at(d, 0), 42);
}

// X := Y * 2 + F() + G(5): the product lives in D0 across the calls, and the
// functions use D2 for their own values.
GUEST_TEST(user_function_calls_keep_live_temporaries) {
  kpx_program p;
  int x = p.var("X"), y = p.var("Y");
  int two = p.lit(2), three = p.lit(3), ten = p.lit(10), five = p.lit(5), one = p.lit(1);
  int f = p.b.add({.name = "F", .kind = 'F', .type = 'I', .own_scope = 1});
  int g = p.b.add({.name = "G", .kind = 'F', .type = 'I', .own_scope = 2, .param_count = 1});
  int a = p.b.add({.name = "A", .kind = 'M', .type = 'I', .scope = 2});
  int l = p.b.add({.name = "L", .kind = 'V', .type = 'I', .scope = 2});
  p.b.symbols[size_t(f)].value = uint64_t(p.routine_here());
  p.routines = {f, O(562), O(504), ten, O(537), f, O(528)};
  p.b.symbols[size_t(g)].value = uint64_t(p.routine_here());
  // G: L := A + 1; RETURN (L)
  p.routines.insert(p.routines.end(), {g, O(562), O(504), a, one, O(601), l, O(503), O(505), l, O(537), g, O(528)});
  p.body = {three, y, O(503), O(505), y, two, O(624), f, O(558), O(516), O(601), g, O(558), five, O(507), O(516),
            O(601), x, O(503), O(505)};
  std::vector<uint8_t> d = run(p.build());
  EXPECT_EQ(long_at(d, 0), 6 + 10 + 6);
}

// A user function in the second argument of a built-in procedure: the first
// argument waits on A7 while the call goes through the executive, which keeps
// only A4 and A5. DOUT$O (2, F()) with F: X := 7; RETURN (TRUE).
GUEST_TEST(a_user_call_among_built_in_arguments) {
  kpx_program p;
  int x = p.var("X"), seven = p.lit(7), two = p.lit(2), yes = p.boolean(true);
  int out = p.b.add({.name = "DOUT$O", .kind = 'D', .type = '0', .value = 12, .param_count = 2});
  int f = p.b.add({.name = "F", .kind = 'F', .type = 'B', .own_scope = 1});
  p.b.symbols[size_t(f)].value = uint64_t(p.routine_here());
  p.routines = {f, O(562), O(504), seven, x, O(503), O(505), yes, O(537), f, O(528)};
  p.body = {out, O(558), two, O(507), f, O(558), O(516), O(507), O(509), O(505)};
  std::vector<uint8_t> d = run(p.build());
  EXPECT_EQ(long_at(d, 0), 7);
}

// A built-in call pushes more than its record's parameters (a path and a node
// for UNINIT of path[n], a default object for call class 'S'): the pop after
// it takes what was pushed, so the program's RTS finds its return address.
// B := U$PN (1, 2); X := 7, with U$PN the UNINIT$PATHN of the guest.
GUEST_TEST(a_built_in_call_pops_what_it_pushed) {
  kpx_program p;
  int x = p.var("X"), b = p.var("B", 'B'), one = p.lit(1), two = p.lit(2), seven = p.lit(7);
  int u = p.b.add({.name = "U$PN", .kind = 'N', .type = 'B', .value = 8, .param_count = 1});
  p.body = {u, O(558), one, O(549), two, O(549), O(508), b, O(503), O(505), seven, x, O(503), O(505)};
  std::vector<uint8_t> d = run(p.build());
  EXPECT_EQ(long_at(d, 0), 7);
  EXPECT_EQ(d.size() > 4 ? d[4] : -1, 1);   // node 2 of path 1 never written
}

// A POSITION function on control type 1 returns its one 4-byte value like a
// REAL: Q := F () with F: RETURN (7.5).
GUEST_TEST(a_position_function_returns_its_value) {
  kpx_program p;
  int q = p.var("Q", 'P'), value = p.real(7.5);
  int f = p.b.add({.name = "F", .kind = 'F', .type = 'P', .own_scope = 1});
  p.b.symbols[size_t(f)].value = uint64_t(p.routine_here());
  p.routines = {f, O(562), O(504), value, O(537), f, O(528)};
  p.body = {f, O(558), O(516), q, O(503), O(505)};
  std::vector<uint8_t> d = run(p.build());
  EXPECT_EQ(real_at(d, 0), 7.5f);
}

GUEST_TEST(array_elements_through_index) {
  kpx_program p;
  int arr = p.var("ARR", 'N', 3), x = p.var("X");
  int one = p.lit(1), two = p.lit(2), seven = p.lit(7), nine = p.lit(9);
  // ARR[1] := 7; ARR[2] := 9; X := ARR[2] - ARR[1]
  p.body = {seven, one, arr, O(616), O(503), O(505), nine, two, arr, O(616), O(503), O(505),
            two, arr, O(616), one, arr, O(616), O(633), x, O(503), O(505)};
  std::vector<uint8_t> d = run(p.build());
  EXPECT_EQ(long_at(d, 0), 3 + 1024);   // count word
  EXPECT_EQ(long_at(d, 8), 7);
  EXPECT_EQ(long_at(d, 12), 9);
  EXPECT_EQ(long_at(d, 20), 2);
}

}  // namespace

namespace {

// FOR I := 1 TO N + 2 (step 9) in the main program: the limit's temporary is on
// the A5 stack before the step, so the step finds no temporary in use.
GUEST_TEST(a_for_limit_computed_by_an_expression) {
  kpx_program p;
  int i = p.var("I"), n = p.var("N"), s = p.var("S");
  int zero = p.lit(0), one = p.lit(1), two = p.lit(2), three = p.lit(3);
  p.body = {three, n, O(503), O(505), zero, s, O(503), O(505)};
  size_t for_at = p.body.size() + 10;
  p.body.insert(p.body.end(), {O(535), one, i, O(503), 9, n, two, O(601), i, 0, O(566)});
  p.body.insert(p.body.end(), {i, s, O(601), s, O(503), O(505), int32_t(p.at(for_at)), O(536)});
  p.body[for_at - 1] = p.here();
  std::vector<uint8_t> d = run(p.build());
  EXPECT_EQ(long_at(d, 8), 1 + 2 + 3 + 4 + 5);
  EXPECT_EQ(p2.step_count, 1u);
}

}  // namespace
