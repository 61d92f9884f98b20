// The independent checks of generated 68000 code: the cross assembler's bytes
// for an expected sequence, and a disassembly lint over whole code areas.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Assembles GNU-syntax 68000 source; returns the bytes of .text.
std::vector<uint8_t> gas(const std::string& source);

// Lints a whole Code_arr (words 0-1 included): no invalid opcode, branch and
// jump targets on instruction boundaries, even word/long displacements and
// absolute targets, and a step chain with `steps` records. Returns the faults.
std::vector<std::string> lint_code(const std::vector<uint8_t>& code, int steps);

// Hex of bytes, for messages.
std::string hex(const std::vector<uint8_t>& b);

// Runs a code and data area in the guest under qemu-m68k; returns its exit
// status (0 the program ended) and leaves Data_arr after the run in data.
// The control type tells the built-ins whether positions carry a mask.
int run_guest(const std::vector<uint8_t>& code, std::vector<uint8_t>& data, int control_type = 1);
