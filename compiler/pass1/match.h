// The lexer driver's matching engine, apart from any pattern set: among the
// rules that match at the current position the longest match wins, and between
// matches of equal length the rule listed first. A rule may end in a fixed-length
// trailing context that counts for the longest match but is not consumed.
//
// Rules are written in a small regular-expression notation: literal characters,
// "\n" "\t" "\f" "\xHH" and "\" before any other character, "." (any character
// but LF), classes "[a-z_]" and "[^\n]", grouping "( )", "|", "*", "+", "?".
#pragma once
#include <bitset>
#include <cstdint>
#include <vector>

struct match_rule {
  const char* regex;
  bool ignore_case = false;
  int trail = 0;  // characters of trailing context at the end of the rule
};

struct match_state {
  std::bitset<256> chars;  // transition on these characters (when not epsilon)
  bool epsilon = true;
  int out[2] = {-1, -1};
  int accept = -1;         // rule index
};

struct match_program {
  std::vector<match_state> states;
  std::vector<int> starts;
  std::vector<int> trails;
};

// Compiles the rules once; a malformed rule is a programming error (throws).
match_program compile_match_rules(const match_rule* rules, int count);

struct match_input {
  void* ctx;
  int (*get)(void* ctx);            // next character, -1 at the end
  void (*unget)(void* ctx, int c);  // give a character back
};

// Matches one token. The text (at most capacity - 1 characters, NUL-terminated)
// goes to text; the matching itself goes on past the buffer, so a long token is
// consumed whole. Returns the rule number (1-based), 0 at the end of the input
// with nothing read, or -1 when no rule matches (one character consumed).
// *length is the full length consumed.
int match_longest(const match_program& program, const match_input& in, char* text, int capacity, int* length);
