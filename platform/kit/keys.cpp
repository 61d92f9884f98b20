// Key table: every key a terminal can send, as the system's key codes. A key the
// system has no code for reads 0; no terminal code ever passes through unmapped.
#include "keys.h"

#include "ti.h"

#include <cstring>

#include "zem/kit.h"

namespace kit::keys {
namespace {

constexpr int ESC = 27;

// Alt-letters in keyboard rows, as the PC numbered them.
int alt_code(unsigned char c) {
  static constexpr const char* rows = "qwertyuiopasdfghjklzxcvbnm";
  static constexpr int first[] = {332, 342, 351};  // Q, A, Z rows
  if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') {
    int i = int(std::strchr(rows, c) - rows);
    return i < 10 ? first[0] + i : i < 19 ? first[1] + i - 10 : first[2] + i - 19;
  }
  if (c >= '1' && c <= '9') return 320 + (c - '1');
  if (c == '0') return 329;
  if (c == '-') return 330;
  if (c == '=') return 331;
  return 0;
}

struct cap_code {
  const char* cap;
  int code;
};

constexpr cap_code fixed_caps[] = {
    {"kcud1", 309}, {"kcuu1", 310}, {"kcub1", 311}, {"kcuf1", 312}, {"khome", 313}, {"ka1", 313},
    {"kfnd", 313},  {"kend", 314},  {"kc1", 314},   {"kslt", 314},  {"knp", 315},   {"kc3", 315},
    {"kpp", 316},   {"ka3", 316},   {"kdch1", 317}, {"kich1", 318}, {"kprt", 319},  {"kcbt", 301},
    {"kbs", 8},     {"kent", 13},   {"kb2", 0},     {"kLFT5", 303}, {"kRIT5", 304}, {"kEND5", 305},
    {"kNXT5", 306}, {"kHOM5", 307}, {"kPRV5", 308}, {"kUP5", 358},  {"kDN5", 359},
};

// Function key n of terminfo (kf1-kf63) as a system code.
int function_key(int n, bool linux_console) {
  if (n >= 1 && n <= 10) return 260 + n;
  if (linux_console) {
    // The console sends F11-F20 for Shift-F1 to Shift-F10.
    if (n >= 11 && n <= 20) return 270 + (n - 10);
    return 0;
  }
  if (n == 11) return 302;
  if (n >= 13 && n <= 22) return 271 + (n - 13);
  if (n >= 25 && n <= 34) return 281 + (n - 25);
  if (n >= 49 && n <= 58) return 291 + (n - 49);
  return 0;
}

void add(std::vector<entry>& t, std::string seq, int code) {
  if (seq.empty()) return;
  for (const auto& e : t)
    if (e.seq == seq) return;  // the first binding of a sequence holds
  t.push_back({std::move(seq), code});
}

void add_cap(std::vector<entry>& t, const char* cap, int code) {
  if (const char* s = ti::str(cap)) add(t, s, code);
}

// xterm's modifier codes: 2 Shift, 3 Alt, 5 Ctrl (others have no system code).
int modified(int plain, int mod) {
  switch (plain) {
    case 261: case 262: case 263: case 264: case 265: case 266: case 267: case 268: case 269: case 270:
      return mod == 2 ? plain + 10 : mod == 5 ? plain + 20 : mod == 3 ? plain + 30 : 0;
    case 309: return mod == 5 ? 359 : 0;
    case 310: return mod == 5 ? 358 : 0;
    case 311: return mod == 5 ? 303 : 0;
    case 312: return mod == 5 ? 304 : 0;
    case 313: return mod == 5 ? 307 : 0;
    case 314: return mod == 5 ? 305 : 0;
    case 315: return mod == 5 ? 306 : 0;
    case 316: return mod == 5 ? 308 : 0;
    default: return 0;
  }
}

// The forms xterm-like terminals send, for terminfo entries that lack them.
void add_common_forms(std::vector<entry>& t) {
  struct final_key { char final; int code; };
  static constexpr final_key csi_letters[] = {{'A', 310}, {'B', 309}, {'C', 312}, {'D', 311},
                                              {'H', 313}, {'F', 314}};
  static constexpr final_key ss3_letters[] = {{'A', 310}, {'B', 309}, {'C', 312}, {'D', 311}, {'H', 313},
                                              {'F', 314}, {'P', 261}, {'Q', 262}, {'R', 263}, {'S', 264},
                                              {'M', 13}};
  struct num_key { int num; int code; };
  static constexpr num_key tilde[] = {{1, 313}, {2, 318}, {3, 317}, {4, 314}, {5, 316}, {6, 315},
                                      {7, 313}, {8, 314}, {11, 261}, {12, 262}, {13, 263}, {14, 264},
                                      {15, 265}, {17, 266}, {18, 267}, {19, 268}, {20, 269}, {21, 270},
                                      {23, 302}, {24, 0}};
  const std::string csi = "\033[", ss3 = "\033O";
  for (auto k : csi_letters) add(t, csi + k.final, k.code);
  for (auto k : ss3_letters) add(t, ss3 + k.final, k.code);
  for (auto k : tilde) add(t, csi + std::to_string(k.num) + "~", k.code);
  add(t, csi + "Z", 301);
  // Linux console F1-F5.
  for (int i = 0; i < 5; ++i) add(t, csi + "[" + char('A' + i), 261 + i);
  for (int mod = 2; mod <= 8; ++mod) {
    std::string m = ";" + std::to_string(mod);
    for (auto k : csi_letters) add(t, csi + "1" + m + k.final, modified(k.code, mod));
    for (int i = 0; i < 4; ++i) add(t, csi + "1" + m + char('P' + i), modified(261 + i, mod));
    for (auto k : tilde)
      if (k.num >= 2) add(t, csi + std::to_string(k.num) + m + "~", k.num == 23 || k.num == 24 ? 0 : modified(k.code, mod));
  }
  // The numeric keypad in application mode (ESC O and a letter), read as the PC read
  // it with NumLock off: the digits as the cursor keys printed on them, the operators
  // as their characters. Terminals whose terminfo lays the keypad out otherwise keep
  // their own strings, which were added first.
  static constexpr final_key keypad[] = {{'p', 318}, {'q', 314}, {'r', 309}, {'s', 315}, {'t', 311},
                                         {'u', 0},   {'v', 312}, {'w', 313}, {'x', 310}, {'y', 316},
                                         {'n', 317}, {'k', '+'}, {'m', '-'}, {'j', '*'}, {'o', '/'},
                                         {'E', 0}};
  for (auto k : keypad) add(t, ss3 + k.final, k.code);
  // rxvt's Ctrl forms.
  add(t, "\033Od", 303); add(t, "\033Oc", 304); add(t, "\033Oa", 358); add(t, "\033Ob", 359);
  add(t, "\033[7^", 307); add(t, "\033[8^", 305); add(t, "\033[5^", 308); add(t, "\033[6^", 306);
}

bool csi_complete(std::string_view b, size_t& len) {
  // ESC [ parameters/intermediates (0x20-0x3F) final (0x40-0x7E)
  for (size_t i = 2; i < b.size(); ++i) {
    unsigned char c = b[i];
    if (c >= 0x40 && c <= 0x7E) { len = i + 1; return true; }
    if (c < 0x20 || c > 0x3F) { len = i; return true; }  // broken: take what came
  }
  return false;
}

}  // namespace

std::vector<entry> terminfo_table(const char* term_name) {
  std::vector<entry> t;
  bool linux_console = term_name && std::strncmp(term_name, "linux", 5) == 0;
  for (int n = 1; n <= 63; ++n) {
    std::string cap = "kf" + std::to_string(n);
    add_cap(t, cap.c_str(), function_key(n, linux_console));
  }
  for (const auto& c : fixed_caps) add_cap(t, c.cap, c.code);
  // Modified cursor keys that have no system code still arrive as one key.
  static constexpr const char* bases[] = {"kDC", "kDN", "kEND", "kHOM", "kIC", "kLFT", "kNXT", "kPRV", "kRIT", "kUP"};
  for (const char* b : bases)
    for (int m = 2; m <= 7; ++m) add_cap(t, (std::string(b) + std::to_string(m)).c_str(), 0);
  for (const char* c : {"kri", "kind", "kLFT", "kRIT", "kHOM", "kEND", "kDC", "kIC", "kNXT", "kPRV"}) add_cap(t, c, 0);
  add_common_forms(t);
  return t;
}

size_t decode(const std::vector<entry>& table, std::string_view buf, bool final, int& code) {
  if (buf.empty()) return 0;
  unsigned char b = buf[0];
  // Longest table entry at the front; wait while a longer one may still come.
  size_t best = 0;
  int best_code = 0;
  bool longer_possible = false;
  for (const auto& e : table) {
    if (e.seq.size() <= buf.size()) {
      if (e.seq.size() > best && buf.compare(0, e.seq.size(), e.seq) == 0) {
        best = e.seq.size();
        best_code = e.code;
      }
    } else if (e.seq.compare(0, buf.size(), buf) == 0) {
      longer_possible = true;
    }
  }
  if (longer_possible && !final) return 0;
  if (best) {
    code = best_code;
    return best;
  }
  if (b == ESC) {
    if (buf.size() == 1) {
      if (!final) return 0;
      code = ESC;
      return 1;
    }
    unsigned char c = buf[1];
    if (c == '[' || c == 'O') {
      // An escape sequence no table knows: one key without a code.
      size_t len = 0;
      if (c == '[' && csi_complete(buf, len)) { code = 0; return len; }
      if (c == 'O' && buf.size() >= 3) { code = 0; return 3; }
      if (!final) return 0;
      if (c == 'O') { code = alt_code(c); return 2; }
      code = ESC;
      return 1;
    }
    if (c == ESC && buf.size() > 1) {
      int inner = 0;
      size_t n = decode(table, buf.substr(1), final, inner);
      if (n == 0) return 0;
      if (inner >= 261 && inner <= 270) {
        code = inner + 30;
        return n + 1;
      }
      code = ESC;
      return 1;
    }
    if (int a = alt_code(c)) {
      code = a;
      return 2;
    }
    code = ESC;
    return 1;
  }
  if (b == 127 || b == 8) { code = 8; return 1; }
  if (b == 13 || b == 10) { code = 13; return 1; }
  if (b < 0x80) { code = b; return 1; }
  // UTF-8: the CP437 byte of the character, or 0.
  size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (n == 1 || b > 0xF4) { code = 0; return 1; }
  if (buf.size() < n) {
    for (size_t i = 1; i < buf.size(); ++i)
      if ((uint8_t(buf[i]) & 0xC0) != 0x80) { code = 0; return i; }
    if (!final) return 0;
    code = 0;
    return buf.size();
  }
  char32_t cp = b & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    unsigned char cc = buf[i];
    if ((cc & 0xC0) != 0x80) { code = 0; return i; }
    cp = (cp << 6) | (cc & 0x3F);
  }
  uint8_t pc = cp >= 0x80 ? kit::unicode_to_cp437(cp) : 0;
  code = pc >= 0x80 ? pc : 0;
  return n;
}

}  // namespace kit::keys
