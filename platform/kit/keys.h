// Key decoding of the kit: terminal byte sequences to the system's key codes.
// Kept apart from the terminal so that tables can be checked without one.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kit::keys {

struct entry {
  std::string seq;  // bytes the terminal sends
  int code;         // system key code; 0 for a known key the system has no code for
};

// The table for the terminfo terminal now set up (setupterm), named term_name:
// the terminal's own key strings first, then the common xterm forms it lacks.
std::vector<entry> terminfo_table(const char* term_name);

// Decodes one key from the front of buf. Returns the number of bytes used and the
// code, or 0 when more bytes may still complete a sequence; with final set (no
// more bytes came in time) at least one byte is always used. An Esc followed by a
// letter, digit, '-' or '=' is the Alt key; Esc before F1-F10 is Alt-F1 to F10.
size_t decode(const std::vector<entry>& table, std::string_view buf, bool final, int& code);

}  // namespace kit::keys
