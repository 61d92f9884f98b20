// Authoring whole programs in i-code the way pass 1 lays them out, and their
// expected code in GNU syntax.
#pragma once
#include <string>
#include <vector>

#include "gen_fixture.h"

struct kpx_program {
  icd_builder b;
  std::vector<int32_t> routines;   // words between PROGRAM_JUMP and MAIN_BEGIN
  std::vector<int32_t> body;       // the main program's statements

  explicit kpx_program(int control_type = 1) : b(control_type) {}

  int var(const std::string& name, char type = 'I', uint16_t array_size = 0) {
    return b.add({.name = name, .kind = array_size ? 'A' : 'V', .type = type, .array_size = array_size});
  }
  int lit(int32_t v) {
    return b.add({.name = std::to_string(v), .kind = 'C', .type = 'I', .value = uint64_t(uint32_t(v))});
  }
  int real(double v) {
    return b.add({.name = std::to_string(v), .kind = 'C', .type = 'R', .value = std::bit_cast<uint64_t>(v)});
  }
  int boolean(bool v) {
    return b.add({.name = v ? "TRUE" : "FALSE", .kind = 'Y', .type = 'B', .value = v ? 1u : 0u});
  }
  // Index of the next word of the main body, as pass 1 patches jump slots.
  int32_t here() const { return int32_t(6 + routines.size() + body.size()); }
  int32_t at(size_t body_index) const { return int32_t(6 + routines.size() + body_index); }
  int32_t routine_here() const { return int32_t(4 + routines.size()); }

  icd_builder build() const {
    icd_builder r = b;
    int32_t main = int32_t(4 + routines.size());
    r.words = {0, O(533), main, O(540)};
    r.words.insert(r.words.end(), routines.begin(), routines.end());
    r.words.push_back(O(561));
    r.words.push_back(O(504));
    r.words.insert(r.words.end(), body.begin(), body.end());
    for (int32_t w : {0, O(528), 0, O(534)}) r.words.push_back(w);
    return r;
  }
};

// Code of the program around the main body, with `frame` bytes of slots.
inline std::string expected_program(const std::string& routines, const std::string& main_body,
                                    int frame = 2, const std::string& head = ".word 0,0") {
  return "start: " + head +
         "\n movea.l 8(%a1),%a5\n movea.l %a5,%a4\n movea.l #main-start,%a0\n clr.l -(%a5)\n"
         " moveq #0,%d0\n rts\n" +
         routines + "\nmain: move.l %a4,-(%a5)\n movea.l %a5,%a4\n lea -" + std::to_string(frame) +
         "(%a5),%a5\n trap #11\n .word 132\n" + main_body +
         "\n movea.l %a4,%a5\n movea.l (%a5)+,%a4\n movea.l (%a5)+,%a0\n moveq #0,%d0\n rts\n";
}
