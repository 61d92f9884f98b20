// The parse driver on a toy grammar: default reductions, the recovery level,
// yyerrok, the stack limit and the values of empty rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toy_host.h"

namespace {

constexpr int ID = 257;

int next_token(void* host, short* value) {
  auto& h = *static_cast<toy_host*>(host);
  if (h.next >= h.tokens.size()) return 0;
  *value = 77;
  return h.tokens[h.next++];
}
void syntax_error(void* host, const char* text) {
  static_cast<toy_host*>(host)->log.push_back(std::string("yyerror:") + text);
}
short rule_action(void* host, int rule, const short* top, short dflt) {
  return toy_rule_action(*static_cast<toy_host*>(host), rule, top, dflt);
}

int parse(toy_host& h) {
  parser_hooks hooks{&h, next_token, syntax_error, rule_action};
  return run_parser(toy_tables, h.parser, hooks);
}

std::string joined(const std::vector<std::string>& log) {
  std::string s;
  for (auto& l : log) s += l + " ";
  return s;
}

TEST(ParseDriver, AcceptsAndRunsActionsInOrder) {
  toy_host h;
  h.tokens = {ID, '+', ID, ';', ID, '!'};
  EXPECT_EQ(parse(h), 0);
  EXPECT_TRUE(h.parser.accepted);
  EXPECT_EQ(joined(h.log), "t e t stmt; t e stmt! ");
}

TEST(ParseDriver, DefaultReductionsRunBeforeTheErrorIsReported) {
  toy_host h;
  h.tokens = {ID, ID, ';'};
  parse(h);
  // t: ID and e: t reduce on the wrong lookahead ID before the report.
  ASSERT_GE(h.log.size(), 3u);
  EXPECT_EQ(h.log[0], "t");
  EXPECT_EQ(h.log[1], "e");
  EXPECT_EQ(h.log[2], "yyerror:syntax error");
}

TEST(ParseDriver, ErrorRuleFiresOnceWhileTokensAreDiscarded) {
  toy_host h;
  h.tokens = {'+', '+', '+', '+', ';'};
  EXPECT_EQ(parse(h), 1);
  EXPECT_TRUE(h.parser.accepted);
  EXPECT_EQ(joined(h.log), "yyerror:syntax error err ");
}

TEST(ParseDriver, RecoveryLevelAndYyerrok) {
  struct {
    std::vector<int> tokens;
    int errors;
    const char* log;
  } cases[] = {
      // ';' runs yyerrok: an error right after it is reported again.
      {{'+', ID, ';', '+', ID, ';'}, 2,
       "yyerror:syntax error err t e stmt; yyerror:syntax error err t e stmt; "},
      // '!' does not: after two shifts the level is 1 and the error is
      // silent, though recovery still runs the error rule.
      {{'+', ID, '!', '+', ID, ';'}, 1, "yyerror:syntax error err t e stmt! err t e stmt; "},
      // Three shifts bring the level back to 0 without yyerrok ...
      {{'+', ID, '+', ID, '+', '+', ID, ';'}, 2,
       "yyerror:syntax error err t e t yyerror:syntax error err t e stmt; "},
      // ... two do not.
      {{'+', ID, '+', '+', ID, ';'}, 1, "yyerror:syntax error err t e err t e stmt; "},
  };
  for (auto& c : cases) {
    toy_host h;
    h.tokens = c.tokens;
    EXPECT_EQ(parse(h), c.errors);
    EXPECT_EQ(joined(h.log), c.log);
  }
}

TEST(ParseDriver, UnrecoverableErrorEndsTheParseWithTheCount) {
  toy_host h;
  h.tokens = {'#', '+', ID};
  EXPECT_EQ(parse(h), 1);
  EXPECT_FALSE(h.parser.accepted);
  EXPECT_FALSE(h.parser.overflowed);
  EXPECT_EQ(joined(h.log), "yyerror:syntax error ");
}

TEST(ParseDriver, EmptyRuleValueIsZeroNotAStaleSlot) {
  toy_host h;
  std::memset(h.parser.values, 0x55, sizeof h.parser.values);
  h.tokens = {'(', ID, ')', ';'};
  EXPECT_EQ(parse(h), 0);
  ASSERT_EQ(h.values.size(), 1u);
  EXPECT_EQ(h.values[0], 0);
}

std::vector<int> nested(int depth) {
  std::vector<int> t(depth, '(');
  t.push_back(ID);
  t.insert(t.end(), depth, ')');
  t.push_back(';');
  return t;
}

TEST(ParseDriver, StackOfOneHundredFiftyEntries) {
  // Each open parenthesis holds two entries ('(' and the marker); the bottom
  // holds state 0 and list, the innermost ID and its t one more pair.
  toy_host ok;
  ok.tokens = nested(73);  // 2 + 146 + 2 = 150 entries at the deepest
  EXPECT_EQ(parse(ok), 0);
  EXPECT_TRUE(ok.parser.accepted);

  toy_host deep;
  deep.tokens = nested(74);
  parse(deep);
  EXPECT_TRUE(deep.parser.overflowed);
  EXPECT_FALSE(deep.parser.accepted);
  EXPECT_EQ(deep.log.back(), "yyerror:yacc stack overflow");
}

}  // namespace
