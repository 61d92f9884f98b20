// The KPX lexer: token streams, keywords, literals, includes, final newlines.
#include <sys/stat.h>

#include <cmath>
#include <set>

#include "fixture.h"
#include "errors.h"
#include "lexer.h"
#include "symfile.h"
#include "symtab.h"

namespace {

// Writes small sources into the emulated C:\WORK, runs the lexer over them and compares tokens,
// line numbers and error reports with expected values. The fixture generates the symbol files from
// this table, loads them and sends both error hooks into one list, so the order of reports is
// checked as well. scan writes a source, and scan_file opens it and pulls tokens until code 0.
// Tests that need token values or lexer state between tokens call open_source_file and
// get_next_token themselves.
const char* symbols = R"(
[SSYM]
$SPEED     | Y | Y | X | R | W |    | 010 | 01
$ACCEL     | Y | Y | X | R | W |    | 020 | 02
[CNST]
PI         | R | 3.14159265
MAXINT     | I | 2147483647
)";

struct token {
  int code;
  std::string text;
  int line;
  // Equality covers all three fields, so one EXPECT_EQ on two vectors checks codes, texts and line
  // numbers together.
  bool operator==(const token&) const = default;
};
std::ostream& operator<<(std::ostream& o, const token& t) { return o << "{" << t.code << ",\"" << t.text << "\"," << t.line << "}"; }

// A report as the error entries receive it; yyerror calls show as number 0.
struct report {
  int number;
  std::string detail;
  bool operator==(const report&) const = default;
};
std::ostream& operator<<(std::ostream& o, const report& r) { return o << "{" << r.number << ",\"" << r.detail << "\"}"; }

class lexer : public front_test {
 public:
  std::vector<report> reports;
  // The order matters: the base SetUp creates the directories and the state, and control type and
  // revision must be set before read_all_symbol_files, which finds its files by them (type 1 is
  // directory QUOB). Tables and queue are then reset, and the statement context is chosen last.
  void SetUp() override {
    front_test::SetUp();
    install_symbols("QUOB", "1", symbols);
    state->sw.control_type = 1;
    state->sw.system_revision = "1";
    read_all_symbol_files();
    init_internal_tbls();
    init_bi_q();
    set_lookup_context(CTX_STATEMENTS);
    // The lambda captures nothing; it reaches the fixture through ctx, which front_test::SetUp set
    // to this.
    state->host.report_error = [](void* ctx, int n, const char* d) {
      static_cast<lexer*>(ctx)->reports.push_back({n, d});
    };
    state->host.yyerror = [](void* ctx, const char* t) { static_cast<lexer*>(ctx)->reports.push_back({0, t}); };
  }
  // Collects tokens up to, but not including, the end code 0. Text and line are read straight
  // after each call, since they describe the latest token. A source that cannot be opened fails
  // the test but does not stop the loop.
  std::vector<token> scan_file(const char* base) {
    std::vector<token> out;
    EXPECT_TRUE(open_source_file(base));
    for (int code; (code = get_next_token()) != 0;) out.push_back({code, get_token_text(), get_line_number()});
    return out;
  }
  std::vector<token> scan(const std::string& source) {
    write_file("WORK/T.VOR", source);
    return scan_file("T");
  }
};

}  // namespace

TEST_F(lexer, token_streams) {
  using namespace tok;
  struct stream_case {
    std::string source;
    std::vector<token> tokens;
    // In order of arrival. Several lexical errors come as a pair, an empty yyerror (number 0) and
    // then the numbered report; others, such as 37 for a long name, come alone.
    std::vector<report> reports;
  };
  const std::vector<stream_case> cases = {
      {"A := 1\n", {{ID, "A", 1}, {'=', ":=", 1}, {INTEGER_LITERAL, "1", 1}, {NEWLINE, "\n", 2}}, {{0, ""}, {136, ":="}}},
      {"1..5 1.5 .5 5. 2E3 7e+1\n",
       {{INTEGER_LITERAL, "1", 1}, {RANGE, "..", 1}, {INTEGER_LITERAL, "5", 1}, {REAL_LITERAL, "1.5", 1},
        {REAL_LITERAL, ".5", 1}, {REAL_LITERAL, "5.", 1}, {REAL_LITERAL, "2E3", 1}, {REAL_LITERAL, "7E+1", 1},
        {NEWLINE, "\n", 2}},
       {}},
      {"L:: <= <> >= < = > ( ) [ ] { } , ; : * + - / .\n",
       {{ID, "L", 1}, {LABEL_MARK, "::", 1}, {LE, "<=", 1}, {NE, "<>", 1}, {GE, ">=", 1}, {'<', "<", 1},
        {'=', "=", 1}, {'>', ">", 1}, {'(', "(", 1}, {')', ")", 1}, {'[', "[", 1}, {']', "]", 1}, {'{', "{", 1},
        {'}', "}", 1}, {',', ",", 1}, {';', ";", 1}, {':', ":", 1}, {'*', "*", 1}, {'+', "+", 1}, {'-', "-", 1},
        {'/', "/", 1}, {'.', ".", 1}, {NEWLINE, "\n", 2}},
       {}},
      {"$speed AXIS1.$SPEED axis2 . $accel\n",
       {{SYSVAR, "$SPEED", 1}, {OBJECT, "AXIS1", 1}, {OBJECT_SYSVAR, ".$SPEED", 1}, {OBJECT, "AXIS2", 1},
        {OBJECT_SYSVAR, ". $ACCEL", 1}, {NEWLINE, "\n", 2}},
       {}},
      {"P[1].termtype P.  Position P.BOGUS\n",
       {{ID, "P", 1}, {'[', "[", 1}, {INTEGER_LITERAL, "1", 1}, {']', "]", 1}, {PATH_SPECIFIER, ".TERMTYPE", 1},
        {ID, "P", 1}, {PATH_SPECIFIER, ".  POSITION", 1}, {ID, "P", 1}, {NEWLINE, "\n", 2}},
       {{0, ""}, {223, ".BOGUS"}}},
      {"-- only a comment\nA &\nB & -- joined\nC\n",
       {{NEWLINE, "\n", 2}, {ID, "A", 2}, {ID, "B", 3}, {ID, "C", 4}, {NEWLINE, "\n", 5}},
       {{0, ""}, {164, "& -- joined\n"}}},
      {"! _X \x01 ~\n",
       {{ID, "X", 1}, {NEWLINE, "\n", 2}},
       {{0, ""}, {163, "!"}, {0, ""}, {163, "_"}, {0, ""}, {163, "~"}}},
      {"while WHILE MyVar MYVAR\n",
       {{WHILE, "WHILE", 1}, {WHILE, "WHILE", 1}, {ID, "MYVAR", 1}, {ID, "MYVAR", 1}, {NEWLINE, "\n", 2}},
       {}},
      {"ABCDEFGHIJKLM 2147483647 2147483648 1.0E-39 0.0 $ABCDEFGHIJKL\n",
       {{ID, "ABCDEFGHIJKLM", 1}, {INTEGER_LITERAL, "2147483647", 1}, {INTEGER_LITERAL, "2147483648", 1},
        {REAL_LITERAL, "1.0E-39", 1}, {REAL_LITERAL, "0.0", 1}, {SYSVAR, "$ABCDEFGHIJKL", 1}, {NEWLINE, "\n", 2}},
       {{37, "ABCDEFGHIJKLM"}, {36, "2147483648"}, {35, "1.0E-39"}, {37, "$ABCDEFGHIJKL"}, {9, "$ABCDEFGHIJKL"}}},
  };
  // Scanning enters names in the symbol tables, so each case starts with fresh tables and the
  // statement context; names left by an earlier case could change what a lookup finds.
  for (const stream_case& c : cases) {
    reports.clear();
    init_internal_tbls();
    set_lookup_context(CTX_STATEMENTS);
    EXPECT_EQ(scan(c.source), c.tokens) << c.source;
    EXPECT_EQ(reports, c.reports) << c.source;
  }
}

TEST_F(lexer, token_values_are_entries_and_codes) {
  write_file("WORK/T.VOR", "MyVar 1.5 PI MAXINT axis3 myvar 42 42 + TO\n");
  ASSERT_TRUE(open_source_file("T"));
  std::vector<int> values;
  // token_value belongs to the token just returned, so it is saved before the next call.
  for (int code; (code = get_next_token()) != 0;) values.push_back(token_value());
  ASSERT_EQ(values.size(), 11u);
  // MyVar and myvar are folded to upper case before the lookup and so share one entry.
  EXPECT_EQ(values[0], values[5]);  // one identifier
  EXPECT_EQ(values[6], values[7]);  // one literal
  EXPECT_DOUBLE_EQ(get_id_real_value(values[1]), 1.5);
  EXPECT_EQ(get_id_kind(values[1]), 'C');
  EXPECT_NEAR(get_id_real_value(values[2]), 3.14159265, 1e-12);  // from the CNST record
  EXPECT_EQ(get_id_kind(values[2]), 'Y');
  EXPECT_EQ(get_id_value(values[3]), 2147483647);
  EXPECT_EQ(get_id_kind(values[4]), 'J');
  // An axis name has its mask bit as value: axis 3 is bit 2, so 1 << 2 = 4.
  EXPECT_EQ(get_id_value(values[4]), 4);
  EXPECT_EQ(get_id_value(values[6]), 42);
  // Operators and keywords have no table entry; their value is the token code itself.
  EXPECT_EQ(values[8], '+');
  EXPECT_EQ(values[9], tok::TO);
  // Literals the actions make up may be signed.
  int minus_one = install_integer_literal("-1");
  EXPECT_EQ(get_id_value(minus_one), -1);
  EXPECT_EQ(get_id_kind(minus_one), 'C');
  EXPECT_EQ(install_integer_literal("-1"), minus_one);
}

TEST_F(lexer, keywords_have_their_codes_in_any_case) {
  std::set<int> codes;
  for (const keyword& k : keyword_table) {
    codes.insert(k.code);
    std::string lower = k.text;
    for (char& ch : lower) ch = char(std::tolower(ch));
    std::vector<token> t = scan(lower + "\n");
    // Just the keyword and the NEWLINE: a text split into two tokens would give three.
    ASSERT_EQ(t.size(), 2u) << k.text;
    EXPECT_EQ(t[0].code, k.code) << k.text;
    // Comparing addresses also proves that no earlier entry has the same text.
    EXPECT_EQ(find_keyword(k.text), &k);
  }
  // The set drops duplicates, so 84 means that many different codes. The range 267 to 355 has 89
  // values, which leaves five unused; three of them are checked below.
  EXPECT_EQ(codes.size(), 84u);
  EXPECT_EQ(*codes.begin(), 267);
  EXPECT_EQ(*codes.rbegin(), 355);
  EXPECT_EQ(codes.count(349) + codes.count(350) + codes.count(346), 0u);
  EXPECT_EQ(find_keyword("ZZZ"), nullptr);
  // Axis names are recognized by the lexer as OBJECT tokens and are not in the keyword table.
  EXPECT_EQ(find_keyword("AXIS1"), nullptr);
}

TEST_F(lexer, long_tokens_keep_199_characters) {
  std::string comment = "--" + std::string(300, 'c');
  // The comment has 302 characters and the name 250, both longer than the 199 that are kept. The
  // rest must still be consumed: a leftover tail of the name would come back as another ID instead
  // of the NEWLINE expected after it.
  std::string name = "N" + std::string(249, 'a');
  write_file("WORK/T.VOR", comment + "\n" + name + "\n");
  ASSERT_TRUE(open_source_file("T"));
  EXPECT_EQ(get_next_token(), tok::NEWLINE);
  EXPECT_EQ(get_next_token(), tok::ID);
  std::string upper = name;
  // Works in place on a NUL-terminated buffer, which std::string::data() provides.
  upcase_string(upper.data());
  EXPECT_EQ(std::string(get_token_text()), upper.substr(0, 199));
  EXPECT_EQ(get_next_token(), tok::NEWLINE);
  EXPECT_EQ(get_next_token(), 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].number, 37);
}

TEST_F(lexer, includes_are_numbered_as_the_listing_shows_them) {
  write_file("WORK/T.VOR", "A\n%INCLUDE inc1\nB\n");
  write_file("WORK/INC1.VN", "!\nD\n");
  std::vector<token> t = scan_file("T");
  const std::vector<token> expected = {{tok::ID, "A", 1},       {tok::NEWLINE, "\n", 2}, {tok::NEWLINE, "\n", 4},
                                       {tok::ID, "D", 4},       {tok::NEWLINE, "\n", 5}, {tok::NEWLINE, "\n", 5},
                                       {tok::ID, "B", 5},       {tok::NEWLINE, "\n", 6}};
  EXPECT_EQ(t, expected);
  // The error on the include's first line names line 3, where the listing prints it.
  ASSERT_EQ(reports.size(), 2u);
  // reports[0] is the empty yyerror that precedes the numbered report.
  EXPECT_EQ(reports[1].number, 163);
}

TEST_F(lexer, error_on_the_first_include_line_names_its_listing_line) {
  write_file("WORK/T.VOR", "A\n%include INC1\nB\n");
  write_file("WORK/INC1.VN", "!\n");
  // Stores the line number current at the moment of the report in place of the error number. The
  // yyerror hook from SetUp stays active, which is why two reports are expected.
  state->host.report_error = [](void* ctx, int, const char*) {
    static_cast<lexer*>(ctx)->reports.push_back({get_line_number(), ""});
  };
  scan_file("T");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].number, 3);
}

TEST_F(lexer, directive_column_rule) {
  write_file("WORK/INC1.VN", "I\n");
  // A directive counts only at the start of a line or after TABs alone. One blank or any other
  // text before it gives report 210, and the include is not read; the token I, found only in
  // INC1.VN, shows which happened.
  struct column_case {
    const char* source;
    bool included;
    int reports;
  };
  const column_case cases[] = {
      {"%INCLUDE inc1\n", true, 0},
      {"\t\t%Include\tinc1\n", true, 0},  // TABs before it, as the original took it
      {"  %INCLUDE inc1\n", false, 1},
      {"\t %INCLUDE inc1\n", false, 1},
      {"A %INCLUDE inc1\n", false, 1},
      {"A%INCLUDE inc1\n", false, 1},
  };
  for (const column_case& c : cases) {
    reports.clear();
    bool saw_i = false;
    for (const token& t : scan(c.source)) saw_i |= t.text == "I";
    EXPECT_EQ(saw_i, c.included) << c.source;
    EXPECT_EQ(reports.size(), size_t(c.reports)) << c.source;
    if (c.reports) {
      // The parentheses keep the macro from splitting its argument at the comma inside the braces.
      EXPECT_EQ(reports[0], (report{210, ""})) << c.source;
    }
  }
  // The name ends at the first blank and keeps its case. An empty result means the line is no
  // directive: a blank before the %, no separator after the word, or a blank after the %.
  EXPECT_EQ(include_directive_name("\t%include  abc_1 rest"), "abc_1");
  EXPECT_EQ(include_directive_name(" %include abc"), "");
  EXPECT_EQ(include_directive_name("%includeabc"), "");
  EXPECT_EQ(include_directive_name("% INCLUDE abc"), "");
}

TEST_F(lexer, include_failures_are_fatal) {
  // INC1 to INC3 may be open at once and the fourth level is fatal. INC4.VN exists, so the failure
  // comes from the depth and not from a missing file.
  write_file("WORK/INC1.VN", "%INCLUDE inc2\n");
  write_file("WORK/INC2.VN", "%INCLUDE inc3\n");
  write_file("WORK/INC3.VN", "%INCLUDE inc4\n");
  write_file("WORK/INC4.VN", "X\n");
  write_file("WORK/T.VOR", "%INCLUDE inc1\n");
  EXPECT_EQ(fatal_of([&] { scan_file("T"); }), fatal::INCLUDE_DEPTH);
  EXPECT_EQ(boxes.back(), fatal_box_text(fatal::INCLUDE_DEPTH, "inc4"));

  write_file("WORK/T.VOR", "%INCLUDE nothere\n");
  EXPECT_EQ(fatal_of([&] { scan_file("T"); }), fatal::INCLUDE_OPEN);
  EXPECT_EQ(boxes.back(), fatal_box_text(fatal::INCLUDE_OPEN, "nothere"));

  // Outside a checker build the placeholder is taken as an ordinary file name, and opening it
  // fails.
  write_file("WORK/T.VOR", "%INCLUDE <include file>\n");
  EXPECT_EQ(fatal_of([&] { scan_file("T"); }), fatal::INCLUDE_OPEN);
  EXPECT_EQ(boxes.back(), fatal_box_text(fatal::INCLUDE_OPEN, "<include file>"));
}

TEST_F(lexer, final_newline) {
  // Appended on disk, to the main source and to an include.
  write_file("WORK/T.VOR", "%INCLUDE inc1\nA");
  write_file("WORK/INC1.VN", "I");
  std::vector<token> t = scan_file("T");
  EXPECT_EQ(read_file("WORK/T.VOR"), "%INCLUDE inc1\nA\n");
  EXPECT_EQ(read_file("WORK/INC1.VN"), "I\n");
  EXPECT_EQ(t.back().code, tok::NEWLINE);

  struct unchanged_case {
    const char* bytes;
    bool read_only;
  };
  const unchanged_case cases[] = {
      {"A\r\n", false},       // CR LF ends the text already
      {"A\x1a", false},       // Ctrl-Z ends the text: the lexer supplies the LF
      {"A\r\nB\x1a\x1a", false},
      {"A", true},            // cannot be opened for writing
  };
  for (const unchanged_case& c : cases) {
    write_file("WORK/T.VOR", c.bytes);
    if (c.read_only) chmod(host("WORK/T.VOR").c_str(), 0444);
    std::vector<token> u = scan_file("T");
    EXPECT_EQ(read_file("WORK/T.VOR"), c.bytes);
    ASSERT_FALSE(u.empty());
    EXPECT_EQ(u.back().code, tok::NEWLINE) << c.bytes;
    EXPECT_EQ(get_line_number(), u.back().line - 1);
    chmod(host("WORK/T.VOR").c_str(), 0644);
  }
}

TEST_F(lexer, end_of_input_reports_open_blocks) {
  write_file("WORK/T.VOR", "A\n");
  ASSERT_TRUE(open_source_file("T"));
  state->lex.open_blocks = 1;
  while (get_next_token() != 0) {
  }
  EXPECT_EQ(get_line_number(), 1);
  EXPECT_EQ(reports, (std::vector<report>{{209, ""}}));
  // Reading on after the end returns 0 again and does not repeat report 209.
  EXPECT_EQ(get_next_token(), 0);
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(lexer, checker_source_and_placeholder) {
  struct text_source {
    std::string text;
    size_t pos = 0;
  } src{"%INCLUDE <include file>\nA\n"};
  // From here ctx is the text source and no longer the fixture. No T.VOR is written: in a checker
  // build the characters come from next_program_char.
  state->host.ctx = &src;
  state->host.checker_build = true;
  state->host.next_program_char = [](void* ctx) {
    auto* s = static_cast<text_source*>(ctx);
    // The cast to uint8_t keeps bytes from 0x80 up positive, so that 0xFF is not mistaken for the
    // end mark -1.
    return s->pos < s->text.size() ? int(uint8_t(s->text[s->pos++])) : -1;
  };
  // Both hooks cast ctx to the fixture, which it no longer is, so they must not be called.
  state->host.report_error = nullptr;
  state->host.yyerror = nullptr;
  ASSERT_TRUE(open_source_file("T"));
  std::vector<int> codes;
  for (int c; (c = get_next_token()) != 0;) codes.push_back(c);
  // The placeholder opens no file here and leaves only the NEWLINE of its line.
  EXPECT_EQ(codes, (std::vector<int>{tok::NEWLINE, tok::ID, tok::NEWLINE}));
}
