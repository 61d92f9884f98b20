// Compilations for the expression and assignment actions: a symbol set with
// ports, system variables of every axis requirement and the built-in
// classes, and the i-code words written by name.
#pragma once
#include <algorithm>
#include <stdexcept>
#include <string>
#include <zem/endian.h>
#include <vector>

#include "kpx_fixture.h"

inline const char* expr_symbols = R"(
[PDEF]
DIN  | B | M | R
DOUT | B | M | W
FIN  | B | F | R
[SSYM]
$SPEED     | Y | Y | X | R | W |    | 010 | 01
$HOME      | N | Y | S | P | W |    | 050 | 05
$ENABLED   | N | Y | N | B | R |    | 060 | 06
$VECSPEED  | Y | N | M | R | W |    | 070 | 07
$AXGAIN    | N | Y | M | R | W |    | 078 | 12
$TIMER     | N | N | X | I | W |    | 080 | 08
$BPLCI     | N | N | X | I | R | 0A | 100 | 09
$GAINS     | N | N | X | R | W | 04 | 120 | 10
[LSYM]
POS          | 001 | Y | P | D | N | 1 | 3 | RV | RV | RV
UNINIT       | 002 | Y | B | N | V | 1 | 1 | XR
UNINIT$I     | 003 | Y | B | N | N | 1 | 1 | IR
UNINIT$R     | 004 | Y | B | N | N | 1 | 1 | RR
UNINIT$POS   | 006 | Y | B | N | N | 1 | 1 | PR
UNINIT$PATH  | 007 | Y | B | N | N | 1 | 1 | AR
UNINIT$PATHN | 008 | Y | B | N | N | 1 | 2 | AR | IV
DIN$I        | 010 | Y | B | N | N | 1 | 1 | IV
DOUT$O       | 012 | N | 0 | N | N | 2 | 2 | IV | BV
SQRT         | 020 | Y | R | N | N | 1 | 1 | RV
CLAMP        | 021 | Y | I | N | N | 2 | 3 | IX | IX | IX
BEEP         | 022 | N | 0 | N | N | 0 | 1 | IX
CURPOS       | 026 | Y | P | S | F | 0 | 1 | OV
AXPOS        | 028 | Y | R | N | F | 0 | 1 | OV
SETVAL       | 027 | N | 0 | N | N | 2 | 2 | RR | RX
NODEPOS      | 030 | Y | P | N | P | 2 | 2 | AR | IV
PICK         | 040 | Y | I | N | V | 2 | 2 | XV | XV
PICK$I       | 041 | Y | I | N | N | 2 | 2 | IV | RV
PICK$R       | 042 | Y | R | N | N | 2 | 2 | RV | IV
SPAN         | 043 | Y | R | D | N | 1 | 1 | OV | RV
AXMOVE       | 044 | N | 0 | S | N | 1 | 3 | RV | RV | RV
SETPOS       | 045 | N | 0 | U | N | 1 | 1 | OV | PV
AXSET        | 046 | N | 0 | S | F | 1 | 2 | OV | RV
[ICBI]
DELAY        | 107 | N | 0 | 1
P$ABORT      | 108 | N | 0 | 0
SETUP$PMB    | 122 | N | 0 | 1
ASN$WITH$DEF | 123 | N | 0 | 0
[CNST]
PI         | R | 3.14159265
LIMIT      | I | 10
TRUE       | B | 1
)";

class expr_test : public kpx_test {
 public:
  void SetUp() override {
    kpx_test::SetUp();
    use_symbols(expr_symbols);
  }
  void use_symbols(const char* table) {
    install_symbols("QUOB", "1", table);
    install_symbols("ZEM760", "1", table);
  }
  // Control type 3 with the default object of -a axes, all configured.
  void type3_set(int axes) { type3(axes, axes * axes - axes + 1); }
  void type3(int axes, uint32_t default_object) {
    state->sw.control_type = 3;
    state->sw.axes = int16_t(axes);
    state->sw.configured = 7;
    state->sw.default_object = default_object;
  }

  // A program with the usual variables around the statements.
  int run(const std::string& statements, const std::string& extra_vars = "") {
    reports.clear();
    return compile("PROGRAM P\nVAR I, J : INTEGER\n R : REAL\n B, B2 : BOOLEAN\n Q : POSITION\n"
                   " A, A2 : ARRAY [4] OF INTEGER\n C : ARRAY [4] OF REAL\n" +
                   extra_vars + "BEGIN\n" + statements + "\nEND P\n");
  }

  // The entry of a name (the last one made, so a routine's locals lose to nothing here).
  int entry(const std::string& name) const {
    for (int i = get_data_tbl_count() - 1; i >= 0; --i)
      if (name == get_id_name(i)) return i;
    return -1;
  }
  // Words by name: "#X" the entry X, "@5" the INTEGER literal 5, "=5" the
  // operand 5 itself, "?" any word, a number an operator.
  std::vector<int32_t> seq(std::initializer_list<std::string> items) const {
    std::vector<int32_t> out;
    for (const std::string& s : items) {
      if (s[0] == '#') out.push_back(entry(s.substr(1)));
      else if (s[0] == '@') out.push_back(entry(s.substr(1)));
      else if (s[0] == '=') out.push_back(std::stoi(s.substr(1)));
      else if (s == "?") out.push_back(any);
      else out.push_back(-std::stoi(s));
    }
    return out;
  }
  static constexpr int32_t any = INT32_MIN + 1;
  const std::vector<int32_t>& words() const { return cstate->ic.words; }
  // The statements' words: after MAIN_BEGIN BODY, before [P] END.
  std::vector<int32_t> body() const {
    const auto& w = words();
    auto from = std::find(w.begin(), w.end(), -op::MAIN_BEGIN);
    auto to = std::find(from, w.end(), -op::END);
    if (from == w.end() || to == w.end() || to - from < 3) return {};
    return std::vector<int32_t>(from + 2, to - 1);
  }
  bool contains(const std::vector<int32_t>& pattern) const {
    return std::search(words().begin(), words().end(), pattern.begin(), pattern.end(),
                       [](int32_t a, int32_t b) { return b == any || a == b; }) != words().end();
  }
};

// The i-code words of a written .icd (header, pool and records skipped).
inline std::vector<int32_t> icd_words(const std::string& bytes) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t n = bytes.size(), at = 32;
  auto u32 = [&]() -> uint32_t {
    if (at + 4 > n) throw std::runtime_error("short .icd");
    uint32_t v = zem::get_le32(p + at);
    at += 4;
    return v;
  };
  at += u32();                      // pool
  at += size_t(u32()) * DATA_RECORD;  // records
  std::vector<int32_t> out(u32());
  for (int32_t& w : out) w = int32_t(u32());
  if (at != n) throw std::runtime_error("trailing bytes in .icd");
  return out;
}

// Equal word for word, "?" in the pattern matching any word.
inline bool matches(const std::vector<int32_t>& words, const std::vector<int32_t>& pattern) {
  return words.size() == pattern.size() &&
         std::equal(words.begin(), words.end(), pattern.begin(),
                    [](int32_t a, int32_t b) { return b == expr_test::any || a == b; });
}

inline std::string show(const std::vector<int32_t>& w) {
  std::string s;
  for (int32_t x : w) s += std::to_string(x) + " ";
  return s;
}
