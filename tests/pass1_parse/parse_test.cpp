// The KPX grammar through the real lexer: an error-free corpus, the recovery
// places with their messages, the stack limit and the context markers.
#include <cstring>
#include <sstream>

#include "kpx_fixture.h"

// Declared outside the unnamed namespace on purpose: inside it, the name would mean a separate
// object local to this file, and the link to the generated tables would fail.
extern const parse_tables kpx_tables;

namespace {


// The line breaks are part of the test, because NEWLINE is a token of this grammar. "I = I +" goes
// on after an operator, "SUB1 (I," after a comma, "L1 ::" stands alone on its line, and IF, WHILE,
// REPEAT and FOR each appear with a body and empty on one line. Joining or splitting lines drops
// forms from the corpus.
const char* corpus_1 = R"(PROGRAM CORPUS
CONST
  N = 5
  M = -2.5
  Q = + N
VAR
  I, J,
     K : INTEGER
  R : REAL
  B : BOOLEAN
  P : POSITION
  A : ARRAY [N] OF INTEGER
  C : ARRAY [3] OF REAL
ROUTINE SUB1 (X : INTEGER; Y : REAL
              Z : ARRAY OF INTEGER)
VAR W : INTEGER
BEGIN
  W = X
  RETURN
END SUB1

ROUTINE F1 : INTEGER
CONST L = 1
BEGIN
  RETURN (L)
END F1

ROUTINE NOARGS
BEGIN
END NOARGS

BEGIN
  I = 1 ; J = 2

L1 ::
L2 :: I = 3
  IF B THEN
    I = 1
  ELSE
    I = 2
  ENDIF
  IF B THEN ENDIF
  IF B
  THEN
    J = 1
  ENDIF
  IF B THEN
    J = 1
  ELSE ENDIF
  WHILE B DO
    I = 2
  ENDWHILE
  WHILE B DO ENDWHILE
  REPEAT
    I = 3
  UNTIL B
  REPEAT UNTIL B
  FOR I = 1 TO 10 DO
    J = I
  ENDFOR
  FOR I = 10 DOWNTO 1 DO ENDFOR
  GOTO L1
  GO TO L2
  SUB1 (I, R, A)
  SUB1 (I,
        R, A)
  NOARGS
  BEEP
  I = F1
  I = I +
      1
  I = (I * 2 - J) DIV 3 MOD 2
  B = NOT B AND (I < J) OR I >= J
  B = I <> J
  B = I <= J
  R = -SQRT (R) / 2.0 + 1
  B = UNINIT (I)
  B = UNINIT (A [1])
  A [1] = 2
  $SPEED = 1.5
  $SPEED [1] = 1.5
  DELAY 10
  ABORT
  PAUSE
  CANCEL
  HOLD
  RESUME
  STOP
  UNHOLD
  MONITOR
  ENDMONITOR
  RATIO
  ENDRATIO AND CONTINUE
  ENDRATIO AND STOP
  SIGNAL EVENT [1]
  PURGE CONDITION [2]
  ENABLE CONDITION [1]
  DISABLE FIN [1] +
  WAIT FOR DIN [1] + AND I = 1
  WAIT FOR
     DIN [3] OR NOT DIN [2]
  WAIT FOR (I > -1) AND EVENT [2] OR ERROR [3] AND ABORT OR PAUSE
  CONDITION [1] :
    WHEN DIN [1] + DO I = 1, CANCEL
    WHEN I = 2 AND
         DIN [3] DO RESULT 4
  ENDCONDITION
  WHEN FIN [1] + DO
    I = 2
    NOPAUSE
    DISABLE CONDITION [2], SIGNAL EVENT [3] ; STOP
  ENDWHEN
  MOVE TO P
  MOVE BY {1.0}
  MOVE AT SPEED 10.0
  WITH $SPEED = 2.0, MOVE TO P NOWAIT
  WITH $SPEED = 2.0
       $SPEED = 3
  MOVE TO P
  MOVE TO P, ARM FIN [1] + ,
     WHEN DIN [1] + DO I = 1
     UNTIL DIN [2] - THEN STOP
  ENDMOVE
  MOVE TO P, UNTIL $SPEED > 1 ; ENDMOVE
  MOVE TO P, UNTIL I = 1 ENDMOVE
  MOVE TO P, ARM FIN [2] -
     ENDMOVE
END CORPUS

ROUTINE AFTER (V : BOOLEAN)
BEGIN
  IF V THEN RETURN ; ENDIF
END AFTER
)";

// Holds the motion forms that corpus_1 leaves out: moves of a single axis, VIA and CENTER, moves
// along a PATH and its nodes, and COMOVE blocks with and without a mode word. It is compiled with
// control type 3, and here too the line breaks belong to the forms under test.
const char* corpus_3 = R"(PROGRAM CORP3
VAR
  PTH : PATH
  P, Q : POSITION
  I : INTEGER
BEGIN
  MOVE TO P VIA Q FULL
  MOVE TO P CENTER Q CW
  MOVE TO {1.0, 2.0} CENTER Q CCW FULL
  MOVE ALONG PTH
  MOVE AXIS1 TO P WAIT
  MOVE AXIS2 BY 1.0 NOWAIT
  MOVE AXIS3 AT SPEED 2
  MOVE ALONG PTH [1]
  MOVE ALONG PTH [1 .. 3] CBC_DISABLE, WHEN AT NODE [2] DO RESTORE
     WHEN (AT POSITION P + Q * 2) DO CANCEL ALL
     UNTIL PWR_RECOVERY ;
  ENDMOVE
  COMOVE
    MOVE AXIS1 TO P

    MOVE AXIS2 TO Q
  ENDCOMOVE
  COMOVE COORDINATED
    MOVE AXIS1 BY 1.0 ; MOVE AXIS2 BY 2.0
  ENDCOMOVE NOWAIT
  COMOVE INDEPENDENT
    MOVE AXIS1 BY 1.0
  ENDCOMOVE WAIT
  WAIT FOR ERROR [*]
  PTH [1] = P
  PTH [2] .POSITION = Q
  I = PTH [1] .TERMTYPE
  MONITOR AXIS1
  ENDMONITOR ALL
END CORP3
)";

// The corpora hold every form of the grammar, not well-typed programs: only
// syntax reports count against them.
TEST_F(kpx_test, ErrorFreeCorpusOfControlType1ParsesWithoutReports) {
  // The three checks look at different things: the count returned by the driver, whether the parse
  // reached its accepting end, and reports from 134 on that a rule's action may raise without the
  // driver seeing an error.
  EXPECT_EQ(compile(corpus_1), 0);
  EXPECT_TRUE(cstate->parser.accepted);
  EXPECT_EQ(syntax_reports(), std::vector<kpx_report>{});
}

// SetUp has already installed the symbols for QUOB and chosen control type 1. This test adds the
// same text under ZEM760 and then moves the switches over, all before compile() reads the symbol
// files.
TEST_F(kpx_test, ErrorFreeCorpusOfControlType3ParsesWithoutReports) {
  install_symbols("ZEM760", "1", kpx_symbols);
  state->sw.control_type = 3;
  state->sw.axes = 2;
  state->sw.configured = 7;
  EXPECT_EQ(compile(corpus_3), 0);
  EXPECT_TRUE(cstate->parser.accepted);
  EXPECT_EQ(syntax_reports(), std::vector<kpx_report>{});
}

// Statements go on line 5 of a small program.
std::string program(const std::string& statements) {
  return "PROGRAM T\nVAR I : INTEGER\n  B : BOOLEAN\nBEGIN\n" + statements + "\nEND T\n";
}

// The line is that of the first report, which is where the parser notices the fault; this can be
// one line below the place where a word is missing.
struct bad_case {
  std::string text;
  int number;
  int line;
};

// Each program has one fault and must give exactly one message number, on the given line. One
// fixture object serves the whole table, so a case also shows that the parser starts afresh after
// the broken program before it. A new recovery place in the grammar wants a row here, with its
// line counted from the first line of the text.
TEST_F(kpx_test, EachRecoveryPlaceReportsItsMessageOnce) {
  const bad_case cases[] = {
      {"VAR I : INTEGER\nBEGIN\nEND T\n", 134, 1},
      {"PROGRAM 5\nBEGIN\nEND T\n", 192, 1},
      {"PROGRAM T X\nBEGIN\nEND T\n", 135, 1},
      {"PROGRAM T\nBEGIN\nEND T X\n", 135, 3},
      {"PROGRAM T\nI = 1\nBEGIN\nEND T\n", 165, 2},
      {"PROGRAM T\nROUTINE R\nROUTINE S\nBEGIN\nEND R\nBEGIN\nEND T\n", 166, 3},
      {"PROGRAM T\nCONST\n  5 = 1\nBEGIN\nEND T\n", 193, 3},
      {"PROGRAM T\nCONST C = ;\nBEGIN\nEND T\n", 167, 2},
      {"PROGRAM T\nCONST C = - ;\nBEGIN\nEND T\n", 168, 2},
      {"PROGRAM T\nCONST C 1\nBEGIN\nEND T\n", 136, 2},
      {"PROGRAM T\nVAR\n  5 : INTEGER\nBEGIN\nEND T\n", 194, 3},
      {"PROGRAM T\nVAR X Y : INTEGER\nBEGIN\nEND T\n", 137, 2},
      {"PROGRAM T\nVAR X, 5 : INTEGER\nBEGIN\nEND T\n", 195, 2},
      {"PROGRAM T\nVAR X : FOO\nBEGIN\nEND T\n", 169, 2},
      {"PROGRAM T\nVAR X : ARRAY [3] INTEGER\nBEGIN\nEND T\n", 139, 2},
      {"PROGRAM T\nVAR X : ARRAY [3] OF POSITION\nBEGIN\nEND T\n", 140, 2},
      {"PROGRAM T\nVAR X : ARRAY [-3] OF REAL\nBEGIN\nEND T\n", 138, 2},
      {"PROGRAM T\nROUTINE R\nBEGIN\nEND R\nVAR X : INTEGER\nBEGIN\nEND T\n", 170, 5},
      {"PROGRAM T\nBEGIN\nEND T\nVAR X : INTEGER\n", 171, 4},
      {"PROGRAM T\nROUTINE 5\nBEGIN\nEND R\nBEGIN\nEND T\n", 196, 2},
      {"PROGRAM T\nROUTINE R [\nBEGIN\nEND R\nBEGIN\nEND T\n", 147, 2},
      {"PROGRAM T\nROUTINE R (X : INTEGER Y)\nBEGIN\nEND R\nBEGIN\nEND T\n", 204, 2},
      {"PROGRAM T\nROUTINE R (5 : INTEGER)\nBEGIN\nEND R\nBEGIN\nEND T\n", 197, 2},
      {"PROGRAM T\nROUTINE R (X INTEGER)\nBEGIN\nEND R\nBEGIN\nEND T\n", 202, 2},
      {"PROGRAM T\nROUTINE R (X : FOO)\nBEGIN\nEND R\nBEGIN\nEND T\n", 172, 2},
      {"PROGRAM T\nROUTINE R : FOO\nBEGIN\nEND R\nBEGIN\nEND T\n", 173, 2},
      {"PROGRAM T\nBEGIN\nEND 5\n", 198, 3},
      {program(":: I = 1"), 174, 5},
      {program("I I"), 177, 5},
      {program(") I = 1"), 162, 5},
      {program("DISABLE 5"), 186, 5},
      {program("GOTO 5"), 199, 5},
      {program("GO L1"), 159, 5},
      {program("ENDRATIO STOP"), 188, 5},
      {program("FOR 5 = 1 TO 2 DO\nENDFOR"), 200, 5},
      {program("FOR I = 1 , 5 DO\nENDFOR"), 161, 5},
      {program("FOR I = 1 TO 5 THEN\nENDFOR"), 155, 5},
      {program("IF B\n  I = 1\nENDIF"), 157, 6},
      {program("WHILE B\n  I = 1\nENDWHILE"), 155, 6},
      {program("MOVE 5"), 216, 5},
      {program("MOVE AXIS1 FOO"), 158, 5},
      {program("MOVE AT FOO"), 182, 5},
      {program("WAIT I"), 149, 5},
      {program("PURGE EVENT [1]"), 151, 5},
      {program("SIGNAL CONDITION [1]"), 150, 5},
      {program("SIGNAL EVENT 1"), 145, 5},
      {program("SIGNAL EVENT [1"), 146, 5},
      {program("I = I + )"), 207, 5},
      {program("I = NOT )"), 142, 5},
      {program("WAIT FOR I 5"), 208, 5},
      {program("WAIT FOR I = )"), 152, 5},
      {program("WAIT FOR NOT 5"), 206, 5},
      {program("WAIT FOR B AND )"), 176, 5},
      {program("CONDITION [1] :\n  I = 1\nENDCONDITION"), 154, 6},
      {program("CONDITION [1] 5"), 156, 5},
      {program("WHEN 5"), 185, 5},
      {program("DISABLE FIN [1] 5"), 187, 5},
      {program("I = UNINIT 5"), 220, 5},
      {program("I = UNINIT (5)"), 222, 5},
      {program("SUB (I ]"), 141, 5},
      {program("I = (I ]"), 148, 5},
      {program("COMOVE FOO\nENDCOMOVE"), 219, 5},
      {"PROGRAM T\nCONST C = 1 2\nBEGIN\nEND T\n", 135, 2},
      {"PROGRAM T\nVAR X INTEGER\nBEGIN\n  X = 1\nEND T\n", 201, 2},
      {"PROGRAM T\nROUTINE R INTEGER\nBEGIN\n  RETURN (1)\nEND R\nBEGIN\nEND T\n", 203, 2},
      {program("I = I I"), 143, 5},
      {program("$SPEED = 1 2"), 143, 5},
      {program("I = SQRT (I ]"), 141, 5},
      {program("UNINIT (I ]"), 141, 5},
      // Conditions: an operand that is not BOOLEAN still wants its
      // comparison; after a complete condition AND or OR is missing.
      {program("WAIT FOR B I"), 180, 5},
      {program("WAIT FOR DIN [1] + 5"), 180, 5},
      {program("CONDITION [1] :\n  WHEN DIN [1] + STOP\nENDCONDITION"), 180, 6},
      {program("CONDITION [1] :\n  WHEN I STOP\nENDCONDITION"), 208, 6},
      {program("CONDITION [1] :\n  WHEN DIN [1] +\n  I\nENDCONDITION"), 155, 7},
      {program("MOVE BY 1, WHEN DIN [1] + 5 DO STOP\nENDMOVE"), 179, 5},
      {program("MOVE BY 1, UNTIL DIN [1] + 5 THEN STOP\nENDMOVE"), 179, 5},
      {program("MOVE BY 1, WHEN I 5 DO STOP\nENDMOVE"), 208, 5},
      {program("MOVE BY 1, UNTIL I 5 THEN STOP\nENDMOVE"), 208, 5},
      {program("MOVE BY 1, WHEN DIN [1] + STOP\nENDMOVE"), 179, 5},
      {program("MOVE BY 1, UNTIL DIN [1] +\n  5\nENDMOVE"), 181, 6},
      {program("MOVE BY 1, WHEN DIN [1] + DO STOP\n  5\nENDMOVE"), 153, 6},
      {program("MOVE BY 1, UNTIL DIN [1] + THEN STOP\n  5\nENDMOVE"), 153, 6},
      {program("MOVE BY 1, WHEN 5 DO STOP\nENDMOVE"), 175, 5},
      {program("MOVE BY 1, WHEN AT 5 DO STOP\nENDMOVE"), 183, 5},
      // MOVE: the position, qualifiers, local part, path, COMOVE.
      {program("MOVE AT SPEED\nI = 1"), 207, 5},
      {program("MOVE TO"), 207, 5},
      {program("MOVE BY 1 FOO"), 178, 5},
      {program("MOVE BY 1 NOWAIT FOO"), 218, 5},
      {program("MOVE BY 1, 5\nENDMOVE"), 189, 5},
      {program("MOVE BY 1, ARM FIN [1] +\n  I = 1"), 190, 6},
      {program("MOVE BY 1, ARM FIN [1] + 5\nENDMOVE"), 205, 5},
      {program("MOVE ALONG 5"), 213, 5},
      {program("MOVE ALONG I [5"), 217, 5},
      {program("MOVE ALONG I [1 .. 5"), 146, 5},
      {program("MOVE TO {1.0, 2.0"), 221, 5},
      {program("COMOVE\n  5\nENDCOMOVE"), 214, 6},
      {program("COMOVE\n  MOVE BY 1\nENDCOMOVE FOO"), 215, 7},
      // A fault in the WITH clause skips the rest of the line.
      {program("WITH 5"), 160, 5},
      {program("WITH $SPEED = 1 5\nMOVE BY 1"), 160, 5},
      // Actions, and a broken head of a complete port interrupt.
      {program("WHEN FIN [1] + DO 5\nENDWHEN"), 153, 5},
      {program("WHEN FIN [1] + DO STOP 5\nENDWHEN"), 191, 5},
      {program("WHEN FIN [1] + DO DISABLE 5\nENDWHEN"), 186, 5},
      {program("MOVE BY 1, ARM 5\nENDMOVE"), 185, 5},
      {program("WAIT FOR ERROR 1"), 145, 5},
      {program("WHEN FIN [1] 5 DO\n  I = 1\nENDWHEN"), 187, 5},
  };
  for (const bad_case& c : cases) {
    // Without this, the reports of earlier cases would still be in the list, and the search below
    // would find the first of them again.
    reports.clear();
    // The program text is added to any failure message inside this scope, which tells the rows
    // apart.
    SCOPED_TRACE(c.text);
    compile(c.text);
    // The first syntax report: the driver's heading, or a rule's own report
    // where the grammar takes the form as written.
    kpx_report first{-1, 0};
    for (auto& r : reports)
      if (r.number == 0 || (r.number >= 134 && r.number != 211)) {
        first = r;
        break;
      }
    // Both forms are accepted because a heading arrives through yyerror with number 0 before the
    // numbered message, while a rule that takes the wrong form reports its own number directly.
    EXPECT_TRUE(first.number == 0 || first.number == c.number) << first;
    EXPECT_EQ(first.line, c.line);
    // The control-type checks of the actions (211, 212, 224-227) share
    // the numbering of the syntax errors but are no recovery messages.
    std::vector<int> syntax;
    for (int n : numbers())
      if (n >= 134 && n != 211 && n != 212 && !(n >= 224 && n <= 227)) syntax.push_back(n);
    // Comparing whole lists checks for one report and not just for the right one: a message given
    // twice yields {134, 134} and fails, as does a second message caused by poor recovery.
    EXPECT_EQ(syntax, std::vector<int>{c.number});
  }
}

// Eighty open parentheses are pending when the 1 is reached, more than the parser stack can hold.
// The overflow must end the compilation with a fatal error and not pass through recovery like a
// syntax error.
TEST_F(kpx_test, NestingBeyondTheStackEndsWithFatalOne) {
  // compile() looks at this flag when it sets the handlers, so it has to change first. With it
  // off, the box text checked below comes from the real yyerror entry and not from the fixture's
  // own handler.
  capture = false;
  std::string deep = "I = " + std::string(80, '(') + "1" + std::string(80, ')');
  EXPECT_EQ(fatal_of([&] { compile(program(deep)); }), fatal::INTERNAL);
  // An ASSERT is needed because back() on an empty vector is undefined.
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("Internal error;  Routine: yyerror"), std::string::npos);
}

// A yacc list rule that recurses on the left reduces after each element and keeps the stack flat,
// while one that recurses on the right holds the whole list until its end. These 50 declarations,
// 15 parameters, 500 statements and 15 arguments would expose a list rule turned the wrong way
// round.
TEST_F(kpx_test, LongListsStayFarFromTheStackLimit) {
  std::ostringstream src;
  src << "PROGRAM T\nVAR\n";
  for (int i = 0; i < 50; ++i) src << "  V" << i << " : INTEGER\n";
  src << "ROUTINE R (";
  // The separator is left out before the first name only, giving "A0, A1" up to "A14".
  for (int i = 0; i < 15; ++i) src << (i ? ", " : "") << "A" << i;
  src << " : INTEGER)\nBEGIN\nEND R\nBEGIN\n";
  // The remainders keep each statement on a declared variable and a small constant: i = 123 writes
  // "V23 = 3".
  for (int i = 0; i < 500; ++i) src << "  V" << i % 50 << " = " << i % 20 << "\n";
  src << "  R (";
  for (int i = 0; i < 15; ++i) src << (i ? ", " : "") << "V" << i;
  src << ")\nEND T\n";
  // The value -1 survives if a fatal error leaves compile() before it returns, so the check for 0
  // below cannot pass by accident.
  int errors = -1;
  EXPECT_EQ(fatal_of([&] { errors = compile(src.str()); }), 0) << (boxes.empty() ? "" : boxes.back());
  EXPECT_EQ(errors, 0);
  EXPECT_TRUE(cstate->parser.accepted);
  // Stricter than the corpus tests: this program is well typed as well, so no report of any number
  // is allowed.
  EXPECT_EQ(reports, std::vector<kpx_report>{});
}

// The text ends inside an open parenthesis, so there is no later token to resume at. The parse has
// to stop without acceptance and without a fatal error, and what was reported until then must be
// in the error file.
TEST_F(kpx_test, ErrorWithoutRecoveryEndsTheParseAndTheReportsStand) {
  capture = false;
  EXPECT_EQ(fatal_of([&] { compile("PROGRAM T\nBEGIN\n  I = (\n"); }), 0);
  EXPECT_FALSE(cstate->parser.accepted);
  EXPECT_GE(get_error_count(), 1);
  // The file is closed before it is read back, since text still buffered by an open file could be
  // missing.
  close_error_file();
  std::string errors = read_file("WORK/ERRORS.ERR");
  EXPECT_NE(errors.find("Syntax error in or prior to listing line #"), std::string::npos);
}

// Context markers must reduce before the next token is scanned: no state in
// which one reduces may shift anything (an explicit row needs a lookahead).
TEST(KpxTables, ContextMarkersReduceWithoutALookahead) {
  // Walks the packed Bison tables. For each rule whose left side starts with "ctx_" it looks for
  // states that reduce by that rule, either as the default or by an explicit entry, and demands
  // that such a state has no row of its own. With a row, the parser would fetch a token before
  // reducing, and the lexer would scan it before the marker's action had run.
  const parse_tables& t = kpx_tables;
  int markers = 0;
  // Counting starts at 1 because Bison leaves rule 0 unused.
  for (int rule = 1; rule < t.nrules; ++rule) {
    const char* lhs = t.tname[t.r1[rule]];
    if (std::strncmp(lhs, "ctx_", 4) != 0) continue;
    ++markers;
    for (int s = 0; s < t.nstates; ++s) {
      // The default reduction is the usual case; the loop below adds reductions listed for single
      // tokens, which would need a lookahead.
      bool reduces = t.defact[s] == rule;
      for (int sym = 0; t.pact[s] != t.pact_ninf && sym < t.ntokens; ++sym) {
        // Rows overlap in one array, so an entry belongs to this state only if check holds the
        // symbol. With pact 10 and symbol 3 the slot is 13, and it counts when check[13] is 3. A
        // negative table value means reduce by that rule.
        int i = t.pact[s] + sym;
        if (i >= 0 && i <= t.last && t.check[i] == sym && t.table[i] == -rule) reduces = true;
      }
      if (reduces) {
        // pact_ninf marks a state without a row, where the parser takes the default action and
        // asks for no token.
        EXPECT_EQ(t.pact[s], t.pact_ninf) << lhs << " in state " << s;
      }
    }
  }
  // Guards against an empty test: if the markers were renamed, the loop would skip each rule and
  // report nothing.
  EXPECT_GE(markers, 8);
}

// The grammar's token codes are the lexer's.
TEST(KpxTables, TokenCodesAreTheLexersCodes) {
  // The lexer's codes and the grammar's numbering are written down separately. translate turns an
  // external code into the internal symbol and tname gives its name, so a token inserted on one
  // side only shows up as a wrong name. The list is a sample of named and single-character tokens,
  // not the full set.
  const parse_tables& t = kpx_tables;
  struct { int code; const char* name; } codes[] = {
      {tok::ID, "ID"}, {tok::NEWLINE, "NEWLINE"}, {tok::ABORT, "ABORT"}, {tok::ERROR_KW, "ERROR_KW"},
      {tok::WITH, "WITH"}, {tok::NE, "NE"}, {tok::GE, "GE"}, {tok::OR, "OR"}, {tok::NOT, "NOT"},
      {';', "';'"}, {'{', "'{'"}};
  for (auto& c : codes) EXPECT_STREQ(t.tname[t.translate[c.code]], c.name) << c.code;
}

}  // namespace
