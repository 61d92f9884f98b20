// The LALR(1) driver: runs packed parse tables with yacc's error recovery.
// The tables come from Bison at build time (tables.m4); this driver is ours
// because the recovery must report each error once, retrying in the same
// state after an error instead of re-shifting `error` after every discarded
// token.
#pragma once
#include <cstdint>

// The packed tables, as the skeleton writes them.
struct parse_tables {
  const int* pact;       // state -> row in table/check, or pact_ninf: no row
  const int* defact;     // state -> default rule, 0 = error
  const int* pgoto;      // nonterminal -> row for gotos
  const int* defgoto;    // nonterminal -> default goto state
  const int* table;      // shift (> 0), reduce (< 0), table_ninf = error
  const int* check;
  const int* stos;       // state -> accessing symbol
  const int* r1;         // rule -> left-side symbol
  const int* r2;         // rule -> number of right-side symbols
  const int* translate;  // external token code -> symbol
  const char* const* tname;
  int last;
  int ntokens;
  int nnterms;
  int nrules;
  int nstates;
  int final_state;
  int maxutok;
  int pact_ninf;
  int table_ninf;
};

constexpr int parse_stack_size = 150;
constexpr int no_lookahead = -1;
constexpr int error_symbol = 1;  // the symbol number of `error`

// One parse: stacks, lookahead, recovery level and error count. Plain data,
// reset at the start of every parse, so a checker can run the same tables
// again and again.
struct parser_state {
  short states[parse_stack_size];
  short values[parse_stack_size];
  int depth;
  int lookahead;          // token code, or no_lookahead
  short lookahead_value;
  int recovery;           // 0 normal, 3 just after an error
  int errors;             // syntax errors the driver detected
  bool overflowed;        // ended by "yacc stack overflow"
  bool accepted;
};

// What the driver needs from the one who runs it.
struct parser_hooks {
  void* host;
  // The next token code (0 at end of input) and its value.
  int (*next_token)(void* host, short* value);
  // yyerror: "syntax error" or "yacc stack overflow".
  void (*syntax_error)(void* host, const char* text);
  // The action of a rule: top is the value stack's top before popping,
  // dflt the default value of the left side; returns the left side's value.
  short (*rule_action)(void* host, int rule, const short* top, short dflt);
};

// Runs one parse from a fresh state; returns the driver's error count.
int run_parser(const parse_tables& t, parser_state& p, const parser_hooks& h);

// Marks recovery as complete (yacc's yyerrok); called by punctuation rules.
inline void parser_yyerrok(parser_state& p) { p.recovery = 0; }

// Symbol number of a symbol name in the tables, or -1 (tests and checks).
int parse_symbol(const parse_tables& t, const char* name);
