// parse_program: the KPX tables run by our driver, with the lexer as token
// source, the error entry of the front end and the rule actions.
#include "actions.h"
#include "errors.h"
#include "lexer.h"

extern const parse_tables kpx_tables;
short kpx_rule_action(compile_state& S, int rule, const short* top, short yyval);

namespace {

compile_state default_state;
// Points to a state owned by whoever set it, which must stay alive while it is current.
compile_state* current = &default_state;

int next_token(void*, short* value) {
  int t = get_next_token();
  *value = token_value();
  return t;
}

void syntax_error(void*, const char* text) { yyerror(text); }

// host is the compile_state that parse_program put into the hooks, so actions work on the state
// being parsed.
short rule_action(void* host, int rule, const short* top, short dflt) {
  return kpx_rule_action(*static_cast<compile_state*>(host), rule, top, dflt);
}

}  // namespace

compile_state& cs() { return *current; }
void set_compile_state(compile_state* state) { current = state ? state : &default_state; }

int parse_program() { return parse_program(cs()); }

// Initialises S before the tables run. S is not made the current state, so code that goes through
// cs() sees it only after set_compile_state.
int parse_program(compile_state& S) {
  init_compile_state(S);
  parser_hooks hooks{&S, next_token, syntax_error, rule_action};
  return run_parser(kpx_tables, S.parser, hooks);
}

short grammar_actions(int rule, const short* top, short dflt) {
  return kpx_rule_action(cs(), rule, top, dflt);
}

void syntax_report(compile_state&, int number) { report_error(number, get_token_text()); }

int statement_line(compile_state& S) {
  int line = get_line_number();
  // Once the NEWLINE ending a statement is the lookahead, the statement belongs to the line
  // before: a lexer line of 12 gives 11.
  if (S.parser.lookahead == tok::NEWLINE) --line;
  return line;
}

void statement_step_mark(compile_state& S) {
  if (S.in_handler) return;
  step_mark(S.ic, statement_line(S));
}
