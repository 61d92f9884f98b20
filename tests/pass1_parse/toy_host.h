// Host of the driver tests: a token list in, a log of actions out.
#pragma once
#include <string>
#include <vector>

#include "parse_driver.h"

struct toy_host {
  std::vector<int> tokens;
  size_t next = 0;
  std::vector<std::string> log;
  std::vector<short> values;
  parser_state parser;
};

inline void toy_log(toy_host& h, const char* what) { h.log.push_back(what); }
inline void toy_value(toy_host& h, short v) { h.values.push_back(v); }
inline void toy_yyerrok(toy_host& h) { parser_yyerrok(h.parser); }

extern const parse_tables toy_tables;
short toy_rule_action(toy_host& H, int rule, const short* top, short yyval);
