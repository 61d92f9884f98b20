// The coordinator's remembered options (VORNE.DEF), the axis configuration
// (AXISCNFG.760) and the command lines of the two compiler passes built from them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Eight option words, each the code of the option chosen in its pair.
struct coordinator_defaults {
  uint16_t word[8];
};

constexpr coordinator_defaults initial_defaults = {{0, 2, 5, 0, 9, 10, 13, 15}};
constexpr int DEFAULTS_SIZE = 16;

// The word an option code is kept in (0/1 word 0, 2/3 word 1, 4/5 word 2,
// 8/9 word 4, 10/11 word 5, 12/13 word 6, 14/15 word 7); -1 for another code.
int option_word(int code);

// VORNE.DEF of the project's control family.
const char* defaults_path(int control_type);

// Takes the words a file holds: a short file fills only the words it covers;
// a word that holds no code of its pair keeps its default; word 3 is kept as read.
coordinator_defaults decode_defaults(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> encode_defaults(const coordinator_defaults& d);

// The leading digits of the first six lines of AXISCNFG.760 (t, b, a, f, r, c);
// a line without leading digits, or a missing line, gives "".
std::array<std::string, 6> parse_axis_config(std::string_view text);

// Argument lists (argument 0 first) of the passes for a file base.
std::vector<std::string> pass1_arguments(const coordinator_defaults& d, int control_type,
                                         const std::array<std::string, 6>* axes, const std::string& base);
std::vector<std::string> pass2_arguments(const coordinator_defaults& d, const std::string& base);
