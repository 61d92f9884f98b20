// Error reports, ERRORS.ERR, the listing and its explanations, the limits.
#include <cstring>

#include "fixture.h"
#include "errors.h"
#include "lexer.h"
#include "symfile.h"
#include "symtab.h"

namespace {

// The expected files are stored with bare LF, while the compiler's output ends its lines with
// CRLF. Each LF is therefore widened here, and the file is read in binary so that the host does no
// conversion of its own. A file that cannot be opened gives an empty string.
std::string golden(const char* name) {
  std::ifstream in(std::string(FRONT_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::string lf(std::istreambuf_iterator<char>(in), {}), crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

// Most tests here run no parser. They place the lexer with at(), call the report functions
// directly and compare the files, boxes and counters that result. start() has to come before the
// first report.
class errors : public front_test {
 protected:
  void SetUp() override {
    front_test::SetUp();
    state->sw.control_type = 1;
    state->sw.file_base = "PROG";
  }
  // Where the lexer stands when a report is made.
  void at(int line, const char* token = "") {
    // Reports take their line, and the token they quote, from the lexer state, so at() applies to
    // the reports that follow until it is called again.
    state->lex.line = line;
    std::strcpy(state->lex.token, token);
  }
  // Calling this again in the same test begins a new count, which lets one test approach the limit
  // of 50 twice.
  void start() { init_error_handler(); }
  int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
};

}  // namespace

TEST_F(errors, message_table) {
  int fatal = 0, warnings = 0, semantic = 0, syntax = 0;
  // The bands are table indexes, and index 20 belongs to none of them. Report numbers lie 20
  // lower: 8 and 133 stand for indexes 28 and 153, the last warning and the last semantic error,
  // so 134 is already a syntax error.
  for (int i = 0; i < 248; ++i) {
    bool text = message_table[i][0] != '\0';
    if (i <= 19) fatal += text;
    if (i > 20 && i <= 28) warnings += text;
    if (i > 28 && i <= 153) semantic += text;
    if (i > 153) syntax += text;
  }
  EXPECT_EQ(fatal, 19);
  EXPECT_EQ(warnings, 7);
  EXPECT_EQ(semantic, 116);
  EXPECT_EQ(syntax, 94);
  EXPECT_STREQ(fatal_text(13), "Too many levels of nested %INCLUDE files. \n Current %INCLUDE: ");
  EXPECT_STREQ(error_text(144), "\"+\" or  \"-\" transition specifier is not allowed in this context.");
  EXPECT_STREQ(error_text(227), "This move statement qualifier is illegal for this control type.");
  EXPECT_EQ(error_kind(8), 1);
  EXPECT_EQ(error_kind(133), 2);
  EXPECT_EQ(error_kind(134), 3);
}

TEST_F(errors, listing_and_error_file_golden) {
  front_switches& sw = state->sw;
  sw.listing = sw.warnings = sw.debug = sw.verbose = true;
  write_file("WORK/PROG.VOR",
             "PROGRAM prog\nVAR x : INTEGER\n%INCLUDE defs\nBEGIN\n\tx = 1\n\tx = x + 2 -- 100%d\nEND prog\n");
  write_file("WORK/DEFS.VN", "VAR y : INTEGER\nCONST z = 3\n");
  std::vector<std::string> texts(65);
  // Explanations are stored at report number minus one: texts[0] serves report 1 and texts[64]
  // report 65. Report 45 has an empty explanation.
  texts[0] = "Warn one.\nSecond line.\n";
  texts[64] = "Sixty five.\n";
  std::string msg, idx;
  symgen::make_ctlverb(texts, msg, idx);
  write_file("ZEM/SYSTEM/QUOB/CTLVERB.MSG", msg);
  write_file("ZEM/SYSTEM/QUOB/CTLVERB.IDX", idx);
  // The include's STEP (line 5) is not printed: the walk passes over it.
  state->step_buffer = {0, 5, 7, 8};
  start();
  // Listing lines count through the include. PROG.VOR gives 1 to 3, DEFS.VN 4 and 5, and BEGIN is
  // 6. The three reports thus fall on the VAR line of the include and on the two assignments, 7
  // and 8.
  at(4);
  report_error(65, "Y");
  at(7);
  report_error(1, "");
  at(8);
  // The %s is deliberate, like the %d in the source: a writer that used this text as a printf
  // format would fetch an argument that does not exist.
  report_error(45, "X%s = 3");
  close_error_file();
  write_listing();
  EXPECT_EQ(read_file("WORK/ERRORS.ERR"), golden("prog.err"));
  EXPECT_EQ(read_file("WORK/PROG.LIS"), golden("prog.lis"));
}

TEST_F(errors, syntax_reports_golden) {
  state->sw.file_base = "SYN";
  start();
  at(2, "THEN");
  yyerror("syntax error");
  report_error(157, "");
  at(4, "\n");
  yyerror("syntax error");
  report_error(135, "");
  at(4, "%INCLUDE");
  yyerror("");
  report_error(163, "%INCLUDE");
  at(5, "X");
  report_error(13, "COUNTERNAME12 more");
  report_error(210, "");
  // A parser heading counts as the error and the report after it only supplies its message. Three
  // such pairs plus the separate reports 13 and 210 make 5, not 8.
  EXPECT_EQ(get_error_count(), 5);
  close_error_file();
  EXPECT_EQ(read_file("WORK/ERRORS.ERR"), golden("syn.err"));
}

TEST_F(errors, windows_receive_the_report_lines) {
  std::vector<std::string> lines;
  struct ctx_t {
    std::vector<std::string>* lines;
    int opened = 0, closed = 0;
  } ctx{&lines};
  state->host.ctx = &ctx;
  // The host callbacks are plain function pointers, so the lambdas capture nothing and reach the
  // counters through ctx. The comma expression counts the call and returns 0.
  state->host.open_error_windows = [](void* c) { return ++static_cast<ctx_t*>(c)->opened, 0; };
  state->host.error_window_text = [](void* c, const char* t) { static_cast<ctx_t*>(c)->lines->push_back(t); };
  state->host.close_error_windows = [](void* c) { ++static_cast<ctx_t*>(c)->closed; };
  std::string box;
  state->host.show_error_box = nullptr;
  start();
  at(3);
  report_error(31, "");
  report_error(32, "");
  // The windows open with the first report and stay open for the second; showing the totals closes
  // them.
  EXPECT_EQ(ctx.opened, 1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "\nSemantic error in or prior to listing line #3.\nBOOLEAN data type expected.\n");
  show_totals_box();
  EXPECT_EQ(ctx.closed, 1);
  state->sw.warnings = true;
  // The warnings line appears only with the warnings switch on; without it the box holds the error
  // total alone.
  EXPECT_EQ(totals_box_text(), "\nTotal number of warnings:  0\nTotal number of errors:    2\n");
}

TEST_F(errors, warnings_need_g_and_only_warnings_leave_no_error_file) {
  start();
  at(1);
  // With warnings switched off, the report is neither counted nor written.
  report_error(3, "");
  EXPECT_EQ(get_warning_count(), 0);
  EXPECT_FALSE(exists("WORK/ERRORS.ERR"));
  state->sw.warnings = true;
  start();
  // Warnings stop counting at 50 and the run goes on, whereas the fiftieth error is fatal.
  for (int i = 0; i < 60; ++i) report_error(2, "");
  EXPECT_EQ(get_warning_count(), 50);
}

TEST_F(errors, fiftieth_error_writes_the_listing_and_ends_with_fatal_7) {
  state->sw.listing = true;
  std::string source;
  for (int i = 1; i <= 60; ++i) source += "x = " + std::to_string(i) + "\n";
  write_file("WORK/PROG.VOR", source);
  start();
  // 49 errors stay below the limit, so no listing exists yet. The next one writes the listing,
  // shows the totals and then raises the fatal error.
  for (int i = 1; i < 50; ++i) {
    at(i);
    report_error(13, "X");
  }
  EXPECT_FALSE(exists("WORK/PROG.LIS"));
  at(50);
  EXPECT_EQ(fatal_of([] { report_error(13, "X"); }), fatal::MAX_ERRORS);
  ASSERT_EQ(boxes.size(), 2u);  // the totals, then the fatal box
  EXPECT_EQ(boxes[0], "\nTotal number of errors:   50\n");
  EXPECT_EQ(boxes[1], fatal_box_text(fatal::MAX_ERRORS, ""));
  std::string lis = read_file("WORK/PROG.LIS");
  // The error that reaches the limit is still listed under its own line before the abort message.
  EXPECT_EQ(count_of(lis, " in or just prior to listing line #"), 50);
  EXPECT_EQ(count_of(lis, "Maximum number of errors exceeded.  Compilation aborted.\r\n"), 1);
}

TEST_F(errors, two_parser_errors_in_a_row_cannot_skip_the_limit) {
  state->sw.listing = true;
  write_file("WORK/PROG.VOR", "a\nb\nc\n");
  start();
  at(1, "a");
  for (int i = 0; i < 48; ++i) report_error(13, "X");
  yyerror("syntax error");  // 49, its message follows
  report_error(157, "");
  yyerror("syntax error");  // 50, and no message before the next heading
  EXPECT_EQ(get_error_count(), 50);
  // The fiftieth error was a heading, which does not stop at once because its message may follow.
  // The next heading finds the limit reached and aborts before it is counted, so the total remains
  // 50.
  EXPECT_EQ(fatal_of([] { yyerror("syntax error"); }), fatal::MAX_ERRORS);
  EXPECT_EQ(get_error_count(), 50);
  std::string lis = read_file("WORK/PROG.LIS");
  // 48 reports and one completed heading are listed. The fiftieth heading never got a message and
  // does not appear.
  EXPECT_EQ(count_of(lis, " in or just prior to listing line #"), 49);
  EXPECT_EQ(count_of(lis, "Maximum number of errors exceeded.  Compilation aborted."), 1);

  // A heading that reaches the limit at the end of the parse fires it there.
  start();
  for (int i = 0; i < 49; ++i) report_error(13, "X");
  yyerror("syntax error");
  EXPECT_EQ(fatal_of([] { check_error_limit(); }), fatal::MAX_ERRORS);
}

TEST_F(errors, records_stay_within_their_capacity) {
  state->sw.listing = true;
  state->sw.warnings = true;
  start();
  // 50 warnings and 49 errors are the most that can be recorded without an abort, since one more
  // error would be fatal.
  for (int i = 0; i < 50; ++i) report_error(1, "");
  for (int i = 0; i < 49; ++i) report_error(13, "");
  EXPECT_EQ(state->err.records.size(), 99u);
  EXPECT_LE(state->err.records.size(), state->err.record_capacity);
}

TEST_F(errors, file_failures_are_fatal) {
  // A directory under the file's name makes the open fail. start() does not touch the file; the
  // first error report opens it.
  std::filesystem::create_directories(host("WORK/ERRORS.ERR"));
  start();
  EXPECT_EQ(fatal_of([] { report_error(13, "X"); }), fatal::OPEN);
  EXPECT_EQ(boxes.back(), fatal_box_text(fatal::OPEN, "ERRORS.ERR"));
  std::filesystem::remove(host("WORK/ERRORS.ERR"));

  write_file("WORK/PROG.VOR", "a\n");
  state->sw.listing = true;
  start();
  // A failure on closing the listing is reported with the same fatal code as a failed open, and
  // names the program without its extension.
  dos::fail_next(dos::fault::close, "PROG.LIS");
  EXPECT_EQ(fatal_of([] { write_listing(); }), fatal::LIST_OPEN);
  EXPECT_EQ(boxes.back(), fatal_box_text(fatal::LIST_OPEN, "PROG"));
  dos::clear_faults();

  // -v without the control's CTLVERB files.
  state->sw.verbose = true;
  start();
  report_error(13, "X");
  EXPECT_EQ(fatal_of([] { write_listing(); }), fatal::READ);
  EXPECT_EQ(boxes.back(), fatal_box_text(fatal::READ, "\\ZEM\\SYSTEM\\QUOB\\CTLVERB.msg"));

  // CTLVERB is still missing here, yet the fatal code is the one for the source: the source is
  // opened before the explanations are read.
  std::filesystem::remove(host("WORK/PROG.VOR"));
  EXPECT_EQ(fatal_of([] { write_listing(); }), fatal::REWIND);
}

TEST_F(errors, explanations_take_raw_ranges) {
  state->sw.listing = state->sw.verbose = true;
  write_file("WORK/PROG.VOR", "a\n");
  // LF-only lines, a decreasing offset for 2, no line for 4.
  write_file("ZEM/SYSTEM/QUOB/CTLVERB.MSG", "one\nmore\nthree\n");
  // An explanation runs from its own offset to the next one, within the 15 bytes of the message
  // file. Number 1 runs from 0 to 30 and is cut at the end, so it takes the whole text. Number 2
  // would run from 30 back to 9 and is empty. Number 3 starts at 9, and number 4 has no offset.
  write_file("ZEM/SYSTEM/QUOB/CTLVERB.IDX", "0\n30\n9\n");
  state->sw.warnings = true;
  start();
  at(1);
  for (int n : {1, 2, 3, 4}) report_error(n, "");
  write_listing();
  std::string lis = read_file("WORK/PROG.LIS");
  size_t v = lis.find("Encountered");
  ASSERT_NE(v, std::string::npos);
  EXPECT_EQ(lis.substr(v, lis.find("Total") - v),
            "Encountered: "
            "\r\n*** ZEM740 WARNING #1\r\none\r\nmore\r\nthree\r\n\r\n"
            "\r\n*** ZEM740 WARNING #2\r\n\r\n"
            "\r\n*** ZEM740 WARNING #3\r\nthree\r\n\r\n"
            "\r\n*** ZEM740 WARNING #4\r\n\r\n");

  // Only a parser heading, no numbered report: the heading still ends its line.
  state->sw.warnings = false;
  start();
  yyerror("syntax error");
  write_listing();
  lis = read_file("WORK/PROG.LIS");
  EXPECT_NE(lis.find("Errors Encountered: \r\nTotal number of errors:    1\r\n"), std::string::npos) << lis;
}

TEST_F(errors, pages_wrap_and_wide_headings) {
  state->sw.listing = true;
  state->sw.page_width = 120;
  state->sw.page_length = 64;
  std::string source = std::string(250, 'w') + "\n";
  for (int i = 0; i < 100; ++i) source += "\tline\n";
  source += "\fnew page\n";
  write_file("WORK/PROG.VOR", source);
  start();
  write_listing();
  std::string lis = read_file("WORK/PROG.LIS");
  // b = (120 - 4 - 24) / 3 = 30
  std::string b(30, ' ');
  // The 11 leading characters are the form feed and five CRLF pairs.
  EXPECT_EQ(lis.substr(0, 11 + 4 + 30), "\f\r\n\r\n\r\n\r\n\r\nPROG" + b);
  EXPECT_NE(lis.find("PROG" + b + " 3/07/24" + b + "09:05:03" + b + "PAGE  1\r\n"), std::string::npos);
  // 250 characters from column 10: 110 on the first line, then 10-blank indents.
  EXPECT_NE(lis.find("    1     " + std::string(110, 'w') + "\r\n" + std::string(10, ' ') + std::string(110, 'w') +
                     "\r\n" + std::string(10, ' ') + std::string(30, 'w') + "\r\n"),
            std::string::npos);
  // The tab becomes eight blanks after the ten-column number field.
  EXPECT_NE(lis.find("    2             line\r\n"), std::string::npos);
  // 3 + 100 line ends fill page 1 and part of page 2, the form feed line opens
  // page 3, and the switches get a page of their own.
  EXPECT_EQ(count_of(lis, "\f"), 4);
  // The form feed starts the page and is dropped from the line's text. The number is 1 + 100 + 1:
  // wrapped pieces of the long line take no numbers.
  EXPECT_NE(lis.find("  102     new page\r\n"), std::string::npos);
  for (size_t p = 0, e; (e = lis.find("\r\n", p)) != std::string::npos; p = e + 2) EXPECT_LE(e - p, 120u);
}

TEST_F(errors, listing_include_depth_is_bounded) {
  state->sw.listing = true;
  write_file("WORK/PROG.VOR", "%INCLUDE a\n");
  write_file("WORK/A.VN", "%INCLUDE b\n");
  write_file("WORK/B.VN", "%INCLUDE c\n");
  write_file("WORK/C.VN", "%INCLUDE d\n");
  write_file("WORK/D.VN", "x\n");
  start();
  // PROG includes a, a includes b and b includes c, which is still accepted. The fourth level is
  // refused, and the box names d.
  EXPECT_EQ(fatal_of([] { write_listing(); }), fatal::INCLUDE_DEPTH);
  EXPECT_EQ(boxes.back(), fatal_box_text(fatal::INCLUDE_DEPTH, "d"));
  // Lines that only begin with "%" are source lines.
  write_file("WORK/PROG.VOR", "% INCLUDE a\n%x\n");
  start();
  write_listing();
  std::string lis = read_file("WORK/PROG.LIS");
  EXPECT_NE(lis.find("    2     %x\r\n"), std::string::npos);
  // No closing note of an include means that neither line was taken as one.
  EXPECT_EQ(lis.find("--done"), std::string::npos);
}

TEST_F(errors, lexer_reports_sit_under_the_listing_lines_of_includes) {
  install_symbols("QUOB", "1", "[CNST]\nPI | R | 3.14\n");
  state->sw.system_revision = "1";
  state->sw.listing = state->sw.include_listing = true;
  // The symbol files must be in place and read before the tables are built, and the lexer needs
  // those tables for its first token.
  read_all_symbol_files();
  init_internal_tbls();
  write_file("WORK/PROG.VOR", "A\n%INCLUDE inc\n!\n");
  write_file("WORK/INC.VN", "?\nB\n");
  start();
  ASSERT_TRUE(open_source_file("PROG"));
  while (get_next_token() != 0) {
  }
  close_source_files();
  close_error_file();
  write_listing();
  std::string lis = read_file("WORK/PROG.LIS");
  size_t inc = lis.find("    3     ?\r\n\r\n*** ZEM740 ERROR #163 in or just prior to listing line #3.\r\n");
  size_t main = lis.find("    5     !\r\n\r\n*** ZEM740 ERROR #163 in or just prior to listing line #5.\r\n");
  EXPECT_NE(inc, std::string::npos) << lis;
  EXPECT_NE(main, std::string::npos);
  EXPECT_NE(lis.find("--done with %INCLUDE inc.vn\r\n--resuming PROG.vor\r\n\r\n    5     !"), std::string::npos);
  EXPECT_NE(read_file("WORK/ERRORS.ERR").find("line #3 near \"?\""), std::string::npos);
}
