#include "parse_driver.h"

#include <cstring>

namespace {

int token_symbol(const parse_tables& t, int code) {
  if (code <= 0) return 0;  // end of input
  if (code > t.maxutok) return 2;  // undefined token
  return t.translate[code];
}

// Pushes a state and value; false when the stack is full.
bool push(parser_state& p, const parser_hooks& h, int state, short value) {
  if (p.depth >= parse_stack_size) {
    p.overflowed = true;
    h.syntax_error(h.host, "yacc stack overflow");
    return false;
  }
  p.states[p.depth] = short(state);
  p.values[p.depth] = value;
  ++p.depth;
  return true;
}

void fetch(parser_state& p, const parser_hooks& h) {
  short v = 0;
  p.lookahead = h.next_token(h.host, &v);
  if (p.lookahead < 0) p.lookahead = 0;
  p.lookahead_value = v;
}

// The action in state s for symbol sym from the explicit row: > 0 shift,
// < 0 reduce, 0 none (take the default), table_ninf explicit error.
int row_action(const parse_tables& t, int s, int sym, bool& found) {
  found = false;
  int n = t.pact[s];
  if (n == t.pact_ninf) return 0;
  int i = n + sym;
  if (i < 0 || i > t.last || t.check[i] != sym) return 0;
  found = true;
  return t.table[i];
}

}  // namespace

int run_parser(const parse_tables& t, parser_state& p, const parser_hooks& h) {
  p.depth = 0;
  p.lookahead = no_lookahead;
  p.lookahead_value = 0;
  p.recovery = 0;
  p.errors = 0;
  p.overflowed = false;
  p.accepted = false;
  if (!push(p, h, 0, 0)) return p.errors;

  for (;;) {
    int s = p.states[p.depth - 1];
    if (s == t.final_state) {
      p.accepted = true;
      return p.errors;
    }
    int rule = 0;
    bool error = false;
    if (t.pact[s] != t.pact_ninf) {
      // Step 1: an explicit row; it needs the lookahead.
      if (p.lookahead == no_lookahead) fetch(p, h);
      bool found;
      int a = row_action(t, s, token_symbol(t, p.lookahead), found);
      if (found && a > 0) {
        if (!push(p, h, a, p.lookahead_value)) return p.errors;
        p.lookahead = no_lookahead;
        if (p.recovery > 0) --p.recovery;
        continue;
      }
      if (found && a < 0 && a != t.table_ninf) rule = -a;
      else if (found) error = true;
    }
    // Step 2: the default action, taken even on a wrong lookahead.
    if (!error && rule == 0) {
      rule = t.defact[s];
      if (rule == 0) error = true;
    }

    if (!error) {
      // Step 3: reduce. An empty rule has no first symbol; its value is 0.
      int len = t.r2[rule];
      const short* top = &p.values[p.depth - 1];
      short dflt = len > 0 ? top[1 - len] : short(0);
      short v = h.rule_action(h.host, rule, top, dflt);
      p.depth -= len;
      int lhs = t.r1[rule] - t.ntokens;
      int exposed = p.states[p.depth - 1];
      int i = t.pgoto[lhs] + exposed;
      int next = (i >= 0 && i <= t.last && t.check[i] == exposed) ? t.table[i] : t.defgoto[lhs];
      if (!push(p, h, next, v)) return p.errors;
      continue;
    }

    // Step 4: error. The report quotes the current token, so one is fetched.
    if (p.lookahead == no_lookahead) fetch(p, h);
    if (p.recovery == 0) {
      h.syntax_error(h.host, "syntax error");
      ++p.errors;
    }
    if (p.recovery < 3) {
      p.recovery = 3;
      bool shifted = false;
      while (p.depth > 0) {
        bool found;
        int a = row_action(t, p.states[p.depth - 1], error_symbol, found);
        if (found && a > 0) {
          if (!push(p, h, a, 0)) return p.errors;
          shifted = true;
          break;
        }
        --p.depth;
      }
      if (!shifted) return p.errors;  // nothing can recover
      continue;
    }
    // Level 3: discard the lookahead and retry in the same state.
    if (p.lookahead == 0) return p.errors;
    p.lookahead = no_lookahead;
  }
}

int parse_symbol(const parse_tables& t, const char* name) {
  for (int i = 0; i < t.ntokens + t.nnterms; ++i)
    if (t.tname[i] && std::strcmp(t.tname[i], name) == 0) return i;
  return -1;
}
