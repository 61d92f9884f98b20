// KPX programs through GRVORCM1 and GRVORCM2 as the coordinator runs them; the
// object is linted and run in the 68000 guest, and its data area compared.
#include <cmath>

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

}  // namespace
}  // namespace road
