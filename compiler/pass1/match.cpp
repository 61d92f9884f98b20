// Matching engine: rules compiled into one automaton with a start per rule,
// simulated over sets of states, so that every rule is tried at once and the
// longest (then first-listed) match is found in one pass over the input.
#include "match.h"

#include <cctype>
#include <stdexcept>
#include <string>

namespace {

// A piece of the automaton under construction, named by state indices. The parser methods join
// pieces by adding outs to end, so end must still be free of outs when a piece is returned. For an
// empty sequence start and end are the same state.
struct fragment {
  int start, end;  // end is an epsilon state without outs
};

// Recursive descent over the rule text, loosest binding first: alternation, sequence, repetition,
// atom. Each method leaves p on the first character it did not use. The states vector is shared by
// all rules, so each rule appends its states after those of the rules before it.
struct compiler {
  std::vector<match_state>& states;
  const char* p;
  bool nocase;

  // Returns an index, not a reference, because a later push_back may move the states.
  int add(bool epsilon) {
    match_state s;
    s.epsilon = epsilon;
    states.push_back(s);
    return int(states.size()) - 1;
  }
  // A state has room for two outs. The constructions below stay within that by wrapping a piece in
  // new epsilon states instead of adding outs to its start.
  void link(int from, int to) {
    match_state& s = states[size_t(from)];
    if (s.out[0] < 0)
      s.out[0] = to;
    else if (s.out[1] < 0)
      s.out[1] = to;
    else
      throw std::logic_error("match rule: state with three outs");
  }
  fragment chars(const std::bitset<256>& set) {
    int s = add(false), e = add(true);
    states[size_t(s)].chars = set;
    states[size_t(s)].out[0] = e;
    return {s, e};
  }
  void add_char(std::bitset<256>& set, int c) {
    set.set(size_t(uint8_t(c)));
    // With nocase both cases go into the set while it is built, so a negated class such as [^a]
    // excludes both a and A.
    if (nocase && std::isalpha(c)) {
      set.set(size_t(uint8_t(std::tolower(c))));
      set.set(size_t(uint8_t(std::toupper(c))));
    }
  }
  int escape() {
    char c = *p++;
    switch (c) {
      case 'n': return '\n';
      case 't': return '\t';
      case 'f': return '\f';
      case 'x': {
        // Exactly two hex digits are taken: \x1A gives 26, and any digit after them is an ordinary
        // character.
        int v = std::stoi(std::string(p, 2), nullptr, 16);
        p += 2;
        return v;
      }
      case '\0': throw std::logic_error("match rule: trailing backslash");
      default: return uint8_t(c);
    }
  }
  fragment atom() {
    std::bitset<256> set;
    char c = *p++;
    if (c == '(') {
      fragment f = alternation();
      if (*p++ != ')') throw std::logic_error("match rule: missing )");
      return f;
    }
    if (c == '[') {
      bool negate = *p == '^';
      if (negate) ++p;
      while (*p && *p != ']') {
        int lo = *p == '\\' ? (++p, escape()) : uint8_t(*p++);
        int hi = lo;
        // A '-' makes a range only when a character other than ']' follows, so in [a-] it stands
        // for itself. In [a-z_] the first round adds a to z and the second adds the underscore.
        if (*p == '-' && p[1] && p[1] != ']') {
          ++p;
          hi = *p == '\\' ? (++p, escape()) : uint8_t(*p++);
        }
        for (int x = lo; x <= hi; ++x) add_char(set, x);
      }
      if (*p++ != ']') throw std::logic_error("match rule: missing ]");
      if (negate) set.flip();
      return chars(set);
    }
    if (c == '.') {
      set.set();
      set.reset('\n');
      return chars(set);
    }
    add_char(set, c == '\\' ? escape() : uint8_t(c));
    return chars(set);
  }
  // Operators are applied in a loop, each wrapping the result so far in a new start and end. '*'
  // and '?' link the new start straight to the new end, which allows zero occurrences; '*' and '+'
  // link the old end back to the old start, which allows repeats.
  fragment repetition() {
    fragment f = atom();
    while (*p == '*' || *p == '+' || *p == '?') {
      char op = *p++;
      int s = add(true), e = add(true);
      if (op == '*') {
        link(s, f.start);
        link(s, e);
        link(f.end, f.start);
        link(f.end, e);
      } else if (op == '+') {
        link(s, f.start);
        link(f.end, f.start);
        link(f.end, e);
      } else {
        link(s, f.start);
        link(s, e);
        link(f.end, e);
      }
      f = {s, e};
    }
    return f;
  }
  fragment sequence() {
    // An empty branch, as in (a|), becomes a single epsilon state that passes straight through.
    if (!*p || *p == '|' || *p == ')') {
      int s = add(true);
      return {s, s};
    }
    fragment f = repetition();
    while (*p && *p != '|' && *p != ')') {
      fragment g = repetition();
      link(f.end, g.start);
      f.end = g.end;
    }
    return f;
  }
  fragment alternation() {
    fragment f = sequence();
    while (*p == '|') {
      ++p;
      fragment g = sequence();
      int s = add(true), e = add(true);
      link(s, f.start);
      link(s, g.start);
      link(f.end, e);
      link(g.end, e);
      f = {s, e};
    }
    return f;
  }
};

// Extends set with every state reachable through epsilon outs. The caller must already have marked
// the members of set in in_set; the marks keep a state from being added twice and end the walk on
// the cycles that '*' and '+' create.
void close_over(const match_program& prog, std::vector<int>& set, std::vector<char>& in_set, std::vector<int>& work) {
  work.assign(set.begin(), set.end());
  while (!work.empty()) {
    int s = work.back();
    work.pop_back();
    const match_state& st = prog.states[size_t(s)];
    if (!st.epsilon) continue;
    for (int o : st.out)
      if (o >= 0 && !in_set[size_t(o)]) {
        in_set[size_t(o)] = 1;
        set.push_back(o);
        work.push_back(o);
      }
  }
}

}  // namespace

match_program compile_match_rules(const match_rule* rules, int count) {
  match_program prog;
  for (int r = 0; r < count; ++r) {
    compiler c{prog.states, rules[r].regex, rules[r].ignore_case};
    fragment f = c.alternation();
    if (*c.p) throw std::logic_error(std::string("match rule: unexpected text in ") + rules[r].regex);
    // The accepting state is a new one behind the end of the rule, so the rule number is seen once
    // the closure reaches it.
    int accept = c.add(true);
    prog.states[size_t(accept)].accept = r;
    c.link(f.end, accept);
    prog.starts.push_back(f.start);
    // The limit of 16 equals RING in match_longest, which can recall only that many characters.
    if (rules[r].trail < 0 || rules[r].trail > 16) throw std::logic_error("match rule: trailing context too long");
    prog.trails.push_back(rules[r].trail);
  }
  return prog;
}

int match_longest(const match_program& prog, const match_input& in, char* text, int capacity, int* length) {
  const size_t n = prog.states.size();
  std::vector<char> in_set(n, 0);
  std::vector<int> cur, next, work;
  for (int s : prog.starts) {
    if (!in_set[size_t(s)]) {
      in_set[size_t(s)] = 1;
      cur.push_back(s);
    }
  }
  // The accept marks of this first set are not looked at, so a rule that can match empty text wins
  // only after at least one character is read.
  close_over(prog, cur, in_set, work);

  // Characters are kept in the text buffer up to its size; those read after the
  // last accept, and the last few of the accepted text (trailing context), are
  // kept apart so that they can be given back.
  constexpr int RING = 16;
  int ring[RING];
  int trail_chars[RING];
  std::vector<int> after_accept;
  int read = 0, best_rule = -1, best_pos = 0;
  int kept = 0;

  for (;;) {
    int c = in.get(in.ctx);
    // The end of input is not counted or stored, so it is never given back.
    if (c < 0) break;
    ++read;
    ring[(read - 1) % RING] = c;
    if (kept < capacity - 1) text[kept++] = char(c);
    after_accept.push_back(c);

    std::fill(in_set.begin(), in_set.end(), 0);
    next.clear();
    for (int s : cur) {
      const match_state& st = prog.states[size_t(s)];
      if (!st.epsilon && st.chars.test(size_t(uint8_t(c))) && !in_set[size_t(st.out[0])]) {
        in_set[size_t(st.out[0])] = 1;
        next.push_back(st.out[0]);
      }
    }
    close_over(prog, next, in_set, work);
    cur.swap(next);
    if (cur.empty()) break;
    int rule = -1;
    for (int s : cur) {
      int a = prog.states[size_t(s)].accept;
      // The lowest rule index wins among rules accepting at the same length.
      if (a >= 0 && (rule < 0 || a < rule)) rule = a;
    }
    // A later accept is longer and replaces the earlier one, even if its rule is listed further
    // down. The trailing characters are copied now because the ring is overwritten as reading goes
    // on.
    if (rule >= 0) {
      best_rule = rule;
      best_pos = read;
      after_accept.clear();
      for (int k = 0; k < prog.trails[size_t(rule)]; ++k) trail_chars[k] = ring[(read - 1 - k) % RING];
    }
  }

  if (best_rule < 0) {
    // Nothing matched: give back all but the first character, which is skipped.
    for (size_t i = after_accept.size(); i-- > 1;) in.unget(in.ctx, after_accept[i]);
    if (read == 0) {
      text[0] = '\0';
      *length = 0;
      return 0;
    }
    text[1 < capacity ? 1 : 0] = '\0';
    *length = 1;
    return -1;
  }
  // Characters go back last-read first, so that the next reads return them in order. With rule
  // [0-9]+\.\. and trail 2 on "12..x", the accept comes at position 4 and x ends the loop; x and
  // then the two dots are given back, and consumed is 2.
  for (size_t i = after_accept.size(); i-- > 0;) in.unget(in.ctx, after_accept[i]);
  int trail = prog.trails[size_t(best_rule)];
  for (int k = 0; k < trail; ++k) in.unget(in.ctx, trail_chars[k]);
  int consumed = best_pos - trail;
  // The buffer may hold characters read beyond the token; the NUL cuts them off.
  text[consumed < capacity - 1 ? consumed : capacity - 1] = '\0';
  *length = consumed;
  return best_rule + 1;
}
