// Terminal key sequences of xterm and the Linux console become the system's codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys.h"
#include "ti.h"

namespace {

std::vector<int> decode_all(const std::vector<kit::keys::entry>& t, std::string in) {
  std::vector<int> out;
  while (!in.empty()) {
    int code = -1;
    size_t n = kit::keys::decode(t, in, false, code);
    if (n == 0) n = kit::keys::decode(t, in, true, code);  // nothing more comes
    out.push_back(code);
    in.erase(0, n);
  }
  return out;
}

struct key_case {
  const char* seq;
  int code;
};

void check(const char* term, const std::vector<key_case>& cases) {
  ASSERT_TRUE(kit::ti::setup(term, -1)) << term;
  auto table = kit::keys::terminfo_table(term);
  for (const auto& c : cases) EXPECT_EQ(decode_all(table, c.seq), std::vector<int>{c.code}) << term << " " << c.seq + 1;
}

TEST(Keys, Xterm) {
  check("xterm", {
      {"\033OP", 261}, {"\033OS", 264}, {"\033[15~", 265}, {"\033[21~", 270}, {"\033[23~", 302},
      {"\033[24~", 0},  // F12 has no code
      {"\033[1;2P", 271}, {"\033[21;2~", 280}, {"\033[1;5P", 281}, {"\033[21;5~", 290},
      {"\033[1;3P", 291}, {"\033[21;3~", 300}, {"\033[23;2~", 0},
      {"\033OB", 309}, {"\033OA", 310}, {"\033OD", 311}, {"\033OC", 312},
      {"\033[B", 309}, {"\033[D", 311},  // cursor keys in normal mode too
      {"\033OH", 313}, {"\033OF", 314}, {"\033[6~", 315}, {"\033[5~", 316}, {"\033[3~", 317}, {"\033[2~", 318},
      {"\033[1;5D", 303}, {"\033[1;5C", 304}, {"\033[1;5F", 305}, {"\033[6;5~", 306}, {"\033[1;5H", 307},
      {"\033[5;5~", 308}, {"\033[1;5A", 358}, {"\033[1;5B", 359}, {"\033[1;2D", 0}, {"\033[1;3A", 0},
      {"\033[Z", 301}, {"\t", 9}, {"\r", 13}, {"\n", 13}, {"\x7f", 8}, {"\b", 8}, {"\x03", 3},
      {"\033h", 347}, {"\033H", 347}, {"\033t", 336}, {"\033q", 332}, {"\033p", 341}, {"\033a", 342},
      {"\033l", 350}, {"\033z", 351}, {"\033m", 357}, {"\0331", 320}, {"\0330", 329}, {"\033-", 330},
      {"\033=", 331}, {"\033\033OP", 291}, {"\033", 27},
      {"\033[99;9z", 0},  // an unknown sequence is one unlisted key
      {"\xc3\xbc", 0x81}, {"\xe2\x96\x91", 176}, {"\xe4\xb8\xad", 0},
  });
}

TEST(Keys, LinuxConsole) {
  check("linux", {
      {"\033[[A", 261}, {"\033[[E", 265}, {"\033[17~", 266}, {"\033[21~", 270},
      {"\033[23~", 271}, {"\033[25~", 273}, {"\033[34~", 280},  // Shift-F keys arrive as F11-F20
      {"\033[A", 310}, {"\033[B", 309}, {"\033[1~", 313}, {"\033[4~", 314}, {"\033[5~", 316},
      {"\033[6~", 315}, {"\033[2~", 318}, {"\033[3~", 317}, {"\033\t", 301}, {"\033[Z", 301},
      {"\x7f", 8}, {"\033x", 352},
  });
}

// The keypad in application mode acts as the cursor keys it carries, whether the
// terminal's terminfo names its strings (xterm) or not (screen).
TEST(Keys, ApplicationKeypad) {
  const std::vector<key_case> pad = {
      {"\033Ow", 313}, {"\033Ox", 310}, {"\033Oy", 316}, {"\033Ot", 311}, {"\033Ou", 0},
      {"\033Ov", 312}, {"\033Oq", 314}, {"\033Or", 309}, {"\033Os", 315}, {"\033Op", 318},
      {"\033On", 317}, {"\033OM", 13},  {"\033OE", 0},   {"\033Ok", '+'}, {"\033Om", '-'},
      {"\033Oj", '*'}, {"\033Oo", '/'},
  };
  check("xterm", pad);
  check("screen", pad);
  // A terminal that lays its keypad out otherwise keeps its own strings.
  check("vt100", {{"\033Oq", 313}, {"\033Os", 316}, {"\033Op", 314}, {"\033On", 315}, {"\033Ox", 270}});  // its F10
}

TEST(Keys, EscThenOtherKeysStaysApart) {
  ASSERT_TRUE(kit::ti::setup("xterm", -1));
  auto t = kit::keys::terminfo_table("xterm");
  EXPECT_EQ(decode_all(t, "\033\r"), (std::vector<int>{27, 13}));
  EXPECT_EQ(decode_all(t, "\033["), (std::vector<int>{27, '['}));
  // A partial sequence waits for more bytes.
  int code = -1;
  EXPECT_EQ(kit::keys::decode(t, "\033[1;5", false, code), 0u);
  EXPECT_EQ(kit::keys::decode(t, "\033", false, code), 0u);
}

}  // namespace
