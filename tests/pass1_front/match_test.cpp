// The matching engine on its own pattern sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match.h"

namespace {

// Runs the longest-match engine on tiny rule sets. text_input feeds it through the get and unget
// callbacks, with -1 as the end mark, and scan calls match_longest until it returns 0, keeping
// each result with its token text. A result is the number of the matching rule, counted from 1, or
// -1 for a character that no rule takes.
struct text_input {
  std::string text;
  size_t pos = 0;
  std::vector<int> back;
  static int get(void* c) {
    auto* t = static_cast<text_input*>(c);
    // Returned characters come before the rest of the text, latest first, so read-ahead given back
    // from its end is read again in source order.
    if (!t->back.empty()) {
      int ch = t->back.back();
      t->back.pop_back();
      return ch;
    }
    return t->pos < t->text.size() ? uint8_t(t->text[t->pos++]) : -1;
  }
  static void unget(void* c, int ch) { static_cast<text_input*>(c)->back.push_back(ch); }
};

std::vector<std::pair<int, std::string>> scan(const match_program& p, const std::string& text, int capacity = 200) {
  text_input in{text, 0, {}};
  match_input mi{&in, text_input::get, text_input::unget};
  std::vector<std::pair<int, std::string>> out;
  // The capacity includes the closing NUL: 200 keeps 199 characters.
  std::vector<char> buf(static_cast<size_t>(capacity));
  int len;
  for (int r; (r = match_longest(p, mi, buf.data(), capacity, &len)) != 0;) out.push_back({r, buf.data()});
  return out;
}

}  // namespace

TEST(match_engine, longest_match_then_first_listed_rule) {
  const match_rule rules[] = {{"if"}, {"[a-z]+"}, {"[0-9]+"}, {" "}};
  match_program p = compile_match_rules(rules, 4);
  auto t = scan(p, "if iff 12");
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0], (std::pair<int, std::string>{1, "if"}));  // tie: the first listed
  EXPECT_EQ(t[2], (std::pair<int, std::string>{2, "iff"}));  // longer wins
  EXPECT_EQ(t[4], (std::pair<int, std::string>{3, "12"}));
}

TEST(match_engine, trailing_context_counts_for_length_but_stays_unread) {
  // At "1..5" rule 3 matches three characters and beats "1." and "1". Its last two are context and
  // go back to the input, where rule 4 reads them as "..".
  const match_rule rules[] = {{"[0-9]+"}, {"[0-9]+\\.", false, 0}, {"[0-9]+\\.\\.", false, 2}, {"\\.\\."}, {"\\."}};
  match_program p = compile_match_rules(rules, 5);
  auto t = scan(p, "1..5 7.");
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[0], (std::pair<int, std::string>{3, "1"}));
  EXPECT_EQ(t[1], (std::pair<int, std::string>{4, ".."}));
  EXPECT_EQ(t[2], (std::pair<int, std::string>{1, "5"}));
}

TEST(match_engine, backs_off_to_the_last_accepting_position) {
  // "1.5E+" ends without exponent digits: the match falls back to "1.5".
  const match_rule rules[] = {{"[0-9]+\\.[0-9]+([Ee][+\\-]?[0-9]+)?"}, {"[A-Za-z]+"}, {"\\+"}};
  match_program p = compile_match_rules(rules, 3);
  auto t = scan(p, "1.5E+");
  ASSERT_EQ(t.size(), 3u);
  // The "E+" read in vain must be given back in order, since the next two rules match it.
  EXPECT_EQ(t[0].second, "1.5");
  EXPECT_EQ(t[1].second, "E");
  EXPECT_EQ(t[2].second, "+");
}

TEST(match_engine, long_token_is_consumed_whole_and_kept_to_the_buffer) {
  const match_rule rules[] = {{"--[^\\n]*"}, {"\\n"}};
  match_program p = compile_match_rules(rules, 2);
  std::string comment = "--" + std::string(500, 'x');
  auto t = scan(p, comment + "\n", 200);
  ASSERT_EQ(t.size(), 2u);
  // The comment has 502 characters; the next result is the newline, so the cut part was consumed.
  EXPECT_EQ(t[0].second, comment.substr(0, 199));
  EXPECT_EQ(t[1].first, 2);
}

TEST(match_engine, unmatched_character_is_consumed_alone) {
  const match_rule rules[] = {{"a"}};
  match_program p = compile_match_rules(rules, 1);
  // The literal is split because "\x01a" would be read as the single character 0x1A.
  auto t = scan(p, "\x01" "a");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].first, -1);
  EXPECT_EQ(t[1].first, 1);
}
