// Motion statements, local and global handlers, WAIT FOR, the port WHEN and
// the system statements: the decoded .icd against the i-code shapes, per
// control type, with the shipped system symbol tables; the errors and
// warnings of each control type.
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "icd_reader.h"
#include "kpx_fixture.h"
#include "pass2_run.h"

namespace {

// Compiles short motion programs in process and checks either the words of the written i-code
// against expected word lists or the report numbers against expected lists. In the i-code tests,
// use_control loads symbol tables and sets the switches, build compiles, writes and decodes
// WORK/T.ICD and cuts out the main body, and w with expect_body does the comparison. The order
// matters: w looks names up in the tables of the latest build, so it must run after build. The
// fixture's icd, base and body are replaced by each successful build, and tests that compile
// repeatedly clear `reports` in between.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Type 5 is the one the tests reach through the default; another number would silently get the
// same folder.
const char* control_dir(int type) {
  switch (type) {
    case 1: return "QUOB";
    case 2: return "KELVOR";
    case 3: return "ZEM760";
    default: return "HERON";
  }
}

// The shipped tables of a family: the common records, then the family's.
std::string family_table(int type) {
  std::string dir = KPX_SYMBOL_TABLES;
  // The newline between the two texts keeps the last record of common.tab from running into the
  // first record of the family when the common file has no line end of its own. read_text gives an
  // empty string for a file it cannot open, so a wrong folder shows up only later, as missing
  // symbols.
  return read_text(dir + "/common.tab") + "\n" + read_text(dir + "/" + control_dir(type) + ".tab");
}

class motion : public kpx_test {
 public:
  icd_file icd;
  size_t base = 0;              // index of the first word of the main body
  std::vector<int32_t> body;    // the main body, up to [program] END

  // Control type with the shipped files; on type 3 the default object has
  // `axes` axes (its mask also -f) and `configured` is -b.
  void use_control(int type, int axes = 2, uint32_t configured = 7, const std::string& table = "") {
    // An empty `table` means the shipped files; a test passes its own text to compile against
    // altered tables.
    install_symbols(control_dir(type), "1", table.empty() ? family_table(type) : table);
    state->sw.control_type = int16_t(type);
    state->sw.axes = int16_t(type == 3 ? axes : 0);
    state->sw.configured = type == 3 ? configured : 0;
    // Set last, because the mask is taken from the switches stored just above. With axes = 2 the
    // expected words below carry the mask 3, one bit for each axis.
    state->sw.default_object = type == 3 ? state->sw.axis_mask() : 0;
  }

  static std::string program(int type, const std::string& statements) {
    // A text that already starts with PROGRAM is a whole program and passes through unchanged;
    // cases that need a ROUTINE or their own variables rely on this.
    if (statements.rfind("PROGRAM", 0) == 0) return statements;
    // The declarations are shared by the tests, so statements may use I, J, R, B, P, Q and A
    // freely, but PTH only on type 3. The closing line begins with a line break, so the last
    // statement needs none.
    return std::string("PROGRAM T\nVAR I, J : INTEGER\n  R : REAL\n  B : BOOLEAN\n  P, Q : POSITION\n"
                       "  A : ARRAY [3] OF INTEGER\n") +
           (type == 3 ? "  PTH : PATH\n" : "") + "BEGIN\n" + statements + "\nEND T\n";
  }

  // Compiles, writes and decodes; the reports must be `expected`, every slot
  // filled and every reserved position taken back.
  void build(int type, const std::string& statements, const std::vector<int>& expected = {}) {
    compile(program(type, statements));
    // The expected list holds warnings as well as errors, in the order they were reported. A
    // failing ASSERT leaves build alone, not the calling test.
    ASSERT_EQ(numbers(), expected);
    EXPECT_EQ(cstate->ic.sp, 0);
    write_icode_file(cstate->ic, "T");
    // A test may build twice, so decoding starts from an empty object and no words or entries of
    // the earlier program remain.
    icd = icd_file{};
    ASSERT_TRUE(decode_icd_file(read_file("WORK/T.ICD"), icd));
    for (int32_t w : icd.words) ASSERT_NE(w, UNSET_SLOT);
    auto& x = icd.words;
    // Operators are stored as negated codes and operands as non-negative numbers, which is why the
    // search is for the minus value.
    auto begin = std::find(x.begin(), x.end(), -op::MAIN_BEGIN);
    ASSERT_NE(begin, x.end());
    // Skips the main-begin operator and the one word behind it. If the operator is at index 20,
    // the body starts at index 22.
    base = size_t(begin - x.begin()) + 2;
    // Guards the two accesses below: with at least base + 4 words, both size - 3 and end - 4 stay
    // at or behind the start of the body.
    ASSERT_GE(x.size(), base + 4);
    ASSERT_EQ(x[x.size() - 3], -op::END);
    // The last four words are the program operand, END and two more, so an empty main body gives
    // an empty vector.
    body.assign(x.begin() + long(base), x.end() - 4);
  }

  // Returns the first entry of that name. A name that is not in the table gives -1, which cannot
  // equal an operand, so a misspelt or missing entry shows as a mismatch in expect_body.
  int index_of(const std::string& name) const {
    for (size_t i = 0; i < icd.records.size(); ++i)
      if (std::string(icd.pool.c_str() + icd.records[i].name_offset) == name) return int(i);
    return -1;
  }
  // The pool holds names ended by a zero byte, and a record keeps only the offset of its name. An
  // index outside the table gives an empty name instead of a read past the records.
  std::string name_at(int32_t i) const {
    return i >= 0 && size_t(i) < icd.records.size() ? icd.pool.c_str() + icd.records[size_t(i)].name_offset : "";
  }

  // Words by name: "#X" the entry X, "@v" the INTEGER literal v, "&k" the
  // position of body word k, "?" any operand, a number the operator.
  static constexpr int32_t ANY = INT32_MIN + 1;
  // Turns the notation into raw words. With base 22, {"#P", "&8", "572"} becomes the index of P,
  // 30 and -572. "#" and "@" do the same lookup, since a literal's entry is named by its text:
  // "@-1" finds the entry "-1". Positions get base added because they count from the first word of
  // the file, not of the body.
  std::vector<int32_t> w(std::initializer_list<std::string> names) const {
    std::vector<int32_t> out;
    for (const std::string& s : names) {
      if (s[0] == '#') out.push_back(index_of(s.substr(1)));
      else if (s[0] == '@') out.push_back(index_of(s.substr(1)));
      else if (s[0] == '&') out.push_back(int32_t(base) + std::stoi(s.substr(1)));
      else if (s == "?") out.push_back(ANY);
      else out.push_back(-std::stoi(s));
    }
    return out;
  }
  void expect_body(const std::vector<int32_t>& expected) const {
    std::vector<int32_t> got = body;
    // The wildcard covers operands only: an operator in that place keeps its negative value and
    // fails the comparison. The loop stops at the shorter list, and the comparison of whole
    // vectors then catches a difference in length.
    for (size_t i = 0; i < got.size() && i < expected.size(); ++i)
      if (expected[i] == ANY && got[i] >= 0) got[i] = ANY;
    EXPECT_EQ(got, expected);
  }
};

// Every statement and action of the motion actions legal on a control type.
std::string every_statement(int type) {
  // Type 5 is neither t3 nor ratio, so it gets just the statements common to the control types.
  bool t3 = type == 3, ratio = type == 1 || type == 2;
  // On type 3 the plain forms of CANCEL, HOLD, RESUME, STOP and UNHOLD each raise a warning (1 to
  // 5), while elsewhere ALL is refused with 212. The suffix lets one text compile without reports
  // on each type.
  std::string all = t3 ? " ALL" : "";
  std::string s = "  ABORT\n  PAUSE\n  DELAY 5\n  SIGNAL EVENT [1]\n  ENABLE CONDITION [1]\n"
                  "  DISABLE CONDITION [1]\n  PURGE CONDITION [1]\n  ENABLE FIN [1] +\n"
                  "  ENABLE FOUT [1] +\n  DISABLE FIN [1] -\n  DISABLE FOUT [1] -\n";
  for (const char* k : {"CANCEL", "HOLD", "RESUME", "STOP", "UNHOLD", "MONITOR", "ENDMONITOR"})
    s += std::string("  ") + k + all + "\n";
  if (ratio) s += "  RATIO\n  ENDRATIO AND STOP\n";
  // One MOVE gathers both ARM forms, the condition functions and the local actions, so each of
  // their routines is called at least once. The routine test below compares the set of called
  // routines exactly, so a statement added or dropped here may need a change in its list.
  s += "  WITH $SPEED = 1.0 MOVE TO P, ARM FIN [1] +, ARM FOUT [1] -\n"
       "    WHEN ERROR [1] OR EVENT [2] OR ABORT OR PAUSE DO CANCEL" + all + ", NOPAUSE, RESULT 1\n"
       "    WHEN AT POSITION P DO HOLD" + all + "\n"
       "    UNTIL DIN [1] THEN STOP" + all + "\n  ENDMOVE\n"
       "  MOVE BY Q NOWAIT, ARM FIN [2] -\n  ENDMOVE\n"
       "  WHEN FIN [1] + DO I = 1, SIGNAL EVENT [1]\n  ENDWHEN\n"
       "  CONDITION [1] :\n    WHEN DIN [1] AND I > 2 DO DISABLE CONDITION [1]\n"
       "    WHEN NOT DOUT [2] OR DIN [1] - DO ENABLE FIN [1] +\n  ENDCONDITION\n"
       "  WAIT FOR DIN [1] + OR R >= -1.5\n";
  // AT NODE has to sit on a MOVE ALONG, or 87 is reported, and the two moves of the COMOVE must
  // use different axes, or 98 is reported.
  if (t3)
    s += "  MOVE ALONG PTH, WHEN AT NODE [1] OR PWR_RECOVERY OR ERROR [*] DO RESTORE\n  ENDMOVE\n"
         "  MOVE TO P VIA Q CBC_DISABLE, WHEN DIN [1] + DO NOPAUSE\n  WHEN DIN [2] + DO NOPAUSE\n  ENDMOVE\n"
         "  MOVE TO P CENTER Q CW NOWAIT\n"
         "  COMOVE\n    MOVE AXIS1 TO P\n    WITH AXIS2.$SPEED = 2.0 MOVE AXIS2 BY Q\n  ENDCOMOVE NOWAIT\n";
  return s;
}

// ---- MOVE -------------------------------------------------------------------------------

TEST_F(motion, MovesOfTheDefaultObjectWithoutObjects) {
  // Off type 3 there is no object mask: each MOVE starts with a call of ASN$WITH$DEF that takes no
  // argument.
  use_control(1);
  build(1,
        "  MOVE TO P\n"
        "  WITH $SPEED = 2.5, $TERMTYPE = I MOVE BY P NOWAIT\n"
        "  MOVE AT SPEED P WAIT");
  // The moves TO, BY and AT SPEED differ in 544, 547 and 548, and NOWAIT gives 551 where a waiting
  // move has 570. WITH assignments come after the call and before the position, each as value,
  // variable, 576. The word 505 stands between statements, so the last one has none.
  expect_body(w({"#ASN$WITH$DEF", "558", "509", "#P", "544", "570", "527", "505",
                 "#ASN$WITH$DEF", "558", "509", "#2.5", "#$SPEED", "576", "#I", "#$TERMTYPE", "576",
                 "#P", "547", "551", "527", "505",
                 "#ASN$WITH$DEF", "558", "509", "#P", "548", "570", "527"}));
}

// Each move starts with a SETUP$PMB call whose argument is the mask of its axes: 3 for the default
// object of two axes, 1 for AXIS1, 2 for AXIS2.
TEST_F(motion, SetupCallTakesTheObjectOfEveryMotionOnControlType3) {
  use_control(3);  // -a2 -b7 -f3
  build(3,
        "  MOVE TO P\n"
        "  MOVE AXIS2 BY Q NOWAIT\n"
        "  MOVE TO P VIA Q FULL\n"
        "  MOVE TO P CENTER Q CCW\n"
        "  MOVE TO P CENTER Q CW FULL\n"
        "  WITH AXIS1.$SPEED = 1.0 MOVE AT SPEED P");
  auto setup = [&](const char* mask) {
    return std::vector<std::string>{"#SETUP$PMB", "558", mask, "552", "509"};
  };
  // The expected names are collected piece by piece because the setup call repeats with different
  // masks. VIA carries one literal, 1 for FULL; CENTER carries two, 0 and 0 for CCW without FULL,
  // 1 and 1 for CW with FULL.
  std::vector<std::string> e;
  auto add = [&](std::vector<std::string> v) { e.insert(e.end(), v.begin(), v.end()); };
  add(setup("@3")), add({"#P", "544", "570", "527", "505"});
  add(setup("@2")), add({"#Q", "547", "551", "527", "505"});
  add(setup("@3")), add({"#P", "#Q", "@1", "546", "570", "527", "505"});
  add(setup("@3")), add({"#P", "#Q", "@0", "@0", "545", "570", "527", "505"});
  add(setup("@3")), add({"#P", "#Q", "@1", "@1", "545", "570", "527", "505"});
  // A WITH clause that names an object makes it the object of the move.
  add(setup("@1")), add({"#1.0", "?", "576", "#P", "548", "570", "527"});
  std::vector<int32_t> expected;
  // w takes an initializer list, so the names collected at run time are translated one at a time;
  // each name yields exactly one word.
  for (auto& s : e) expected.push_back(w({s})[0]);
  expect_body(expected);
}

// The form of the path selects the operator: 541 for the whole path, 542 with one node, 543 with a
// range. Node operands come before the path, and the mask follows a WITH clause that names an
// axis, here AXIS2.
TEST_F(motion, MoveAlongWithAndWithoutNodeOrRange) {
  use_control(3);
  build(3,
        "  MOVE ALONG PTH\n"
        "  MOVE ALONG PTH [I]\n"
        "  MOVE ALONG PTH [I .. J] NOWAIT\n"
        "  WITH AXIS2.$SPEED = 1.0 MOVE ALONG PTH");
  expect_body(w({"#SETUP$PMB", "558", "@3", "552", "509", "#PTH", "541", "570", "527", "505",
                 "#SETUP$PMB", "558", "@3", "552", "509", "#I", "#PTH", "542", "570", "527", "505",
                 "#SETUP$PMB", "558", "@3", "552", "509", "#I", "#J", "#PTH", "543", "551", "527", "505",
                 "#SETUP$PMB", "558", "@2", "552", "509", "#1.0", "?", "576", "#PTH", "541", "570", "527"}));
}

TEST_F(motion, LocalHandlersAndAnArmOnlyLocalPart) {
  use_control(3);
  build(3,
        "  MOVE TO P CBC_DISABLE, ARM FIN [1] +,\n"
        "    WHEN DIN [2] + DO I = 1\n"
        "    UNTIL DIN [3] - THEN STOP ALL\n"
        "  ENDMOVE\n"
        "  MOVE TO Q, ARM FOUT [2] -\n"
        "  ENDMOVE");
  // Positions lead past the part they guard. &30 is the word after the WHEN handler, where the
  // UNTIL test begins; &47 is the 526 behind the UNTIL actions, and &48 the 527 behind that. The
  // pair &30, 563 comes from CBC_DISABLE and precedes the WHEN only, not the UNTIL. UNTIL calls
  // L$CANCEL with the move's mask before its own action, and STOP ALL passes -1.
  expect_body(w({"#SETUP$PMB", "558", "@3", "552", "509", "#P", "544", "570",          // 0-7
                 "#ARM$FIN", "558", "@1", "507", "@1", "507", "509", "505",            // 8-15
                 "&48", "560", "&30", "563",                                          // 16-19
                 "@2", "@1", "#DIN$I", "512", "&30", "571", "@1", "#I", "503", "529",  // 20-29
                 "@3", "@2", "#DIN$I", "512", "&47", "567",                            // 30-35
                 "#L$CANCEL", "558", "@3", "552", "509",                               // 36-40
                 "#STOP", "558", "@-1", "552", "509", "531", "526", "527", "505",      // 41-49
                 // ARM clauses only: no handler to enter or leave.
                 "#SETUP$PMB", "558", "@3", "552", "509", "#Q", "544", "570",
                 "#ARM$FOUT", "558", "@2", "507", "@2", "507", "509", "505", "527"}));
}

// Without CBC_DISABLE the WHEN has no 563 in front of it, unlike the test above.
TEST_F(motion, AtNodeAndAtPositionTakeTheMovesObject) {
  use_control(3);
  build(3,
        "  MOVE ALONG PTH, WHEN AT NODE [2] DO RESTORE\n"
        "    UNTIL AT POSITION P\n"
        "  ENDMOVE");
  // Both condition functions get the mask 3 of the move ahead of their own argument. A false AT
  // NODE goes to &23, the start of the UNTIL condition; a false AT POSITION goes to &38, the 526.
  // UNTIL without THEN still calls L$CANCEL.
  expect_body(w({"#SETUP$PMB", "558", "@3", "552", "509", "#PTH", "541", "570",  // 0-7
                 "&39", "560",                                                 // 8-9
                 "#AT$NODE", "558", "@3", "552", "@2", "549", "508", "&23", "571",
                 "#RESTORE", "558", "509", "529",                              // 19-22
                 "#AT$POSITION", "558", "@3", "552", "#P", "511", "508", "&38", "567",
                 "#L$CANCEL", "558", "@3", "552", "509", "531", "526", "527"}));
}

TEST_F(motion, ComoveMovesWriteNoWaitAndTheSlotTakesTheWaitLiteral) {
  use_control(3);
  build(3,
        "  COMOVE\n"
        "    MOVE AXIS1 TO P NOWAIT\n"
        "    MOVE AXIS2 BY Q\n"
        "  ENDCOMOVE NOWAIT\n"
        "  COMOVE COORDINATED\n"
        "    MOVE AXIS1 TO P\n"
        "  ENDCOMOVE");
  // NOWAIT is read only at ENDCOMOVE, after the moves are written, so the second literal before
  // 519 is filled in late: 1 with NOWAIT, 0 without. The moves inside carry neither 570 nor 551,
  // even when one says NOWAIT itself, and each ends with 505, the last one too, because 524
  // follows.
  expect_body(w({"@1", "@1", "519",
                 "#SETUP$PMB", "558", "@1", "552", "509", "#P", "544", "527", "505",
                 "#SETUP$PMB", "558", "@2", "552", "509", "#Q", "547", "527", "505", "524", "505",
                 "@1", "@0", "519",
                 "#SETUP$PMB", "558", "@1", "552", "509", "#P", "544", "527", "505", "524"}));
}

TEST_F(motion, StepMarksOutsideHandlersOnly) {
  use_control(1);
  // Must be set after use_control and before the compile, as the marks are written into the i-code
  // during pass 1.
  state->sw.debug = true;
  build(1,
        "  MOVE TO P, WHEN DIN [1] + DO I = 1, CANCEL\n"
        "  ENDMOVE\n"
        "  WHEN FIN [1] + DO I = 2\n"
        "  ENDWHEN");
  // One mark for the MOVE, one for the WHEN statement; none for the actions.
  EXPECT_EQ(std::count(body.begin(), body.end(), -op::STEP), 2);
  EXPECT_EQ(body[1], -op::STEP);
}

// ---- port WHEN, WAIT FOR, CONDITION, system statements ----------------------------------------

TEST_F(motion, PortWhenWaitForAndConditionHandler) {
  use_control(1);
  build(1,
        "  WHEN FIN [1] + DO I = 2\n"
        "  ENDWHEN\n"
        "  WHEN FOUT [2] -\n"
        "  DO NOPAUSE\n"
        "  ENDWHEN\n"
        "  WAIT FOR DIN [3] +\n"
        "  WAIT FOR NOT DIN [4] AND ERROR [2] OR ABORT\n"
        "  CONDITION [1] :\n"
        "    WHEN DIN [1] - DO CANCEL\n"
        "  ENDCONDITION");
  // The port WHENs jump past their own actions: &8 and &16 are the first words behind them. A WAIT
  // FOR goes back to the start of its condition, just behind the 568: &17 for the first, &25 for
  // the second. In the second, AND (501) is written before OR (553), so it binds tighter, and a
  // DIN without a sign passes transition 0. In the CONDITION, &56 is the closing 525 and &57 the
  // word after the body.
  expect_body(w({"@1", "@1", "&8", "572", "@2", "#I", "503", "530",                    // 0-7
                 "@2", "@2", "&16", "573", "#NOPAUSE", "558", "509", "530",             // 8-15
                 "568", "@3", "@1", "#DIN$I", "512", "&17", "569", "505",               // 16-23
                 "568", "@4", "@0", "#DIN$I", "512", "550",                             // 24-29
                 "#ERROR", "558", "@2", "507", "508", "501", "#F$ABORT", "558", "508", "553",
                 "&25", "569", "505",                                                   // 40-42
                 "@1", "&57", "559", "@1", "@2", "#DIN$I", "512", "&56", "571",          // 43-51
                 "#CANCEL", "558", "509", "529", "525"}));
  // Transitions are the INTEGER literals 1 and 2, never character codes.
  for (int t : {1, 2}) {
    int i = index_of(std::to_string(t));
    ASSERT_GE(i, 0);
    EXPECT_EQ(icd.records[size_t(i)].data_type, 'I');
    EXPECT_EQ(int32_t(uint32_t(icd.records[size_t(i)].value)), t);
  }
}

TEST_F(motion, SystemStatementsPerControlType) {
  use_control(1);
  build(1,
        "  ABORT\n  PAUSE\n  RATIO\n  ENDRATIO AND CONTINUE\n  SIGNAL EVENT [2]\n"
        "  PURGE CONDITION [1]\n  ENABLE CONDITION [3]\n  DISABLE CONDITION [3]\n"
        "  ENABLE FIN [2] +\n  DISABLE FOUT [1] -\n  CANCEL\n  MONITOR\n  HOLD");
  // Port actions pass the number and then the transition, so FIN [2] + gives 2, 1 and FOUT [1] -
  // gives 1, 2. ENDRATIO AND CONTINUE passes 1.
  expect_body(w({"#P$ABORT", "558", "509", "505", "#P$PAUSE", "558", "509", "505",
                 "#RATIO", "558", "509", "505", "#ENDRATIO", "558", "@1", "507", "509", "505",
                 "#SIGNAL$EVENT", "558", "@2", "507", "509", "505",
                 "#PURGE$COND", "558", "@1", "507", "509", "505",
                 "#ENABLE$COND", "558", "@3", "507", "509", "505",
                 "#DISABL$COND", "558", "@3", "507", "509", "505",
                 "#ENABLE$FIN", "558", "@2", "507", "@1", "507", "509", "505",
                 "#DISABLE$FOUT", "558", "@1", "507", "@2", "507", "509", "505",
                 "#CANCEL", "558", "509", "505", "#MONITOR", "558", "509", "505", "#HOLD", "558", "509"}));

  reports.clear();
  use_control(3);
  // Report 4 is a warning about the plain STOP, so the i-code is still written. That STOP carries
  // the default mask 3, while the ALL forms pass -1 and AXIS2 passes 2.
  build(3, "  CANCEL ALL\n  STOP\n  MONITOR AXIS2\n  ENDMONITOR ALL\n  UNHOLD ALL", {4});
  expect_body(w({"#CANCEL", "558", "@-1", "552", "509", "505", "#STOP", "558", "@3", "552", "509", "505",
                 "#MONITOR", "558", "@2", "552", "509", "505", "#ENDMONITOR", "558", "@-1", "552", "509", "505",
                 "#UNHOLD", "558", "@-1", "552", "509"}));
}

// Every statement routine each control's files must hold, and the arguments
// pushed before each call end agree with the parameter count pass 2 pops.
TEST_F(motion, ShippedFilesHoldEveryStatementRoutineWithMatchingCounts) {
  const std::set<std::string> common = {
      "P$ABORT", "P$PAUSE", "DELAY", "SIGNAL$EVENT", "ENABLE$COND", "DISABL$COND", "PURGE$COND",
      "ENABLE$FIN", "ENABLE$FOUT", "DISABLE$FIN", "DISABLE$FOUT", "CANCEL", "L$CANCEL", "HOLD",
      "RESUME", "STOP", "UNHOLD", "MONITOR", "ENDMONITOR", "ARM$FIN", "ARM$FOUT", "NOPAUSE",
      "RESULT", "ERROR", "EVENT", "F$ABORT", "F$PAUSE", "AT$POSITION"};
  for (int type : {1, 2, 3, 5}) {
    SCOPED_TRACE(type);
    reports.clear();
    use_control(type);
    bool t3 = type == 3, ratio = type == 1 || type == 2;
    build(type, every_statement(type));
    std::set<std::string> want = common;
    if (ratio) want.insert({"RATIO", "ENDRATIO"});
    if (t3) want.insert({"SETUP$PMB", "RESTORE", "PWR$RECOVERY", "AT$NODE"});
    else want.insert("ASN$WITH$DEF");

    std::set<std::string> called;
    struct open_call {
      int32_t routine;
      int args;
    };
    // A stack, so that a call inside another call's arguments is counted by itself and the outer
    // count goes on afterwards.
    std::vector<open_call> calls;
    const auto& x = icd.words;
    // Runs over the whole file, not just the main body. Negating an operand gives zero or less, so
    // operands cannot be taken for operator codes.
    for (size_t i = 0; i < x.size(); ++i) {
      int code = -x[i];
      // The routine's entry index is the word just before the reference operator.
      if (code == op::ROUTINE_REF && i > 0) {
        calls.push_back({x[i - 1], 0});
      } else if (!calls.empty() && (code == op::ARG_VALUE || code == op::ARG_TO_REAL || code == op::ARG_REFERENCE ||
                                    code == op::ARG_NODE || code == op::ARG_OBJECT || code == op::ARG_PATH ||
                                    code == op::DEFAULT_OBJECT)) {
        ++calls.back().args;
      } else if (!calls.empty() && (code == op::CALL_PROCEDURE || code == op::CALL_FUNCTION_END)) {
        open_call c = calls.back();
        calls.pop_back();
        std::string name = name_at(c.routine);
        called.insert(name);
        EXPECT_EQ(int(icd.records[size_t(c.routine)].param_count), c.args) << name;
      }
    }
    EXPECT_TRUE(calls.empty());
    // An exact match: a called routine missing from the list fails just as a listed one that is
    // not called.
    EXPECT_EQ(called, want);
  }
}

// Pass 2 takes the motion i-code of every control type: its selectors, WITH
// numbers, slots and pops agree with what pass 1 wrote.
TEST_F(motion, PassTwoCompilesTheMotionCodeOfEveryControlType) {
  for (int type : {1, 2, 3, 5}) {
    SCOPED_TRACE(type);
    reports.clear();
    use_control(type);
    std::string s = every_statement(type) + "  MOVE TO P CBC_DISABLE,\n";
    // Thirty is the largest number of WHENs a MOVE with CBC_DISABLE takes without report 86, so
    // pass 2 sees the fullest legal handler list.
    for (int k = 0; k < (type == 3 ? 30 : 0); ++k) s += "    WHEN DIN [1] + DO NOPAUSE\n";
    s += type == 3 ? "  ENDMOVE" : "  WHEN DIN [1] + DO NOPAUSE\n  ENDMOVE";
    // CBC_DISABLE is refused with 227 off type 3, so those types get a plain MOVE with one handler
    // instead.
    if (type != 3) s = every_statement(type) + "  MOVE TO P, WHEN DIN [1] + DO NOPAUSE\n  ENDMOVE";
    build(type, s);
    std::string error;
    // build has just written WORK/T.ICD, which pass 2 reads by its base name; the text of its
    // error box is shown if the exit code is not 0.
    EXPECT_EQ(run_pass2("T", error), 0) << error;
    EXPECT_TRUE(exists("WORK/T.QOB") || exists("WORK/T.qob"));
  }
}

// The source never names SETUP$PMB; pass 1 looks it up by itself for the MOVE. A table without it
// is therefore an internal error that ends the compile, not a numbered report about the program.
TEST_F(motion, MadeUpRoutineMissingFromTheFilesIsFatalOne) {
  std::string table = family_table(3);
  size_t at = table.find("SETUP$PMB");
  ASSERT_NE(at, std::string::npos);
  // Cuts from the name to the end of its line and leaves the line break, so the records after it
  // keep their own lines.
  table.erase(at, table.find('\n', at) - at);
  use_control(3, 2, 7, table);
  EXPECT_EQ(fatal_of([&] { compile(program(3, "  MOVE TO P")); }), fatal::INTERNAL);
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("Internal error;  Routine: SETUP$PMB"), std::string::npos);
}

// ---- errors and warnings -------------------------------------------------------------------

TEST_F(motion, WhenHandlersWithCbcDisableAreCountedUpToThirty) {
  use_control(3);
  // 30 is the last accepted count and 31 the first one refused.
  for (int n : {30, 31}) {
    reports.clear();
    std::string s = "  MOVE TO P CBC_DISABLE,\n";
    for (int k = 0; k < n; ++k) s += "    WHEN DIN [1] + DO NOPAUSE\n";
    // The second MOVE has as many handlers but no CBC_DISABLE. With 31 in each, one report 86 is
    // expected, not two.
    s += "  ENDMOVE\n  MOVE TO P,\n";
    for (int k = 0; k < n; ++k) s += "    WHEN DIN [1] + DO NOPAUSE\n";
    s += "  ENDMOVE";
    compile(program(3, s));
    // Only the first MOVE counts; the count starts again at each MOVE.
    EXPECT_EQ(numbers(), n == 30 ? std::vector<int>{} : std::vector<int>{86});
  }
  reports.clear();
  build(3, "  MOVE TO P CBC_DISABLE, WHEN DIN [1] + DO NOPAUSE\n  WHEN DIN [2] + DO NOPAUSE\n  ENDMOVE");
  EXPECT_EQ(std::count(body.begin(), body.end(), -op::WHEN_CLAUSE_BEGIN), 2);
}

// In pass 1 these three statements give 108, 109 and 110, as the table below shows. With
// checker_build set, the missing and the doubled direction go unreported and only CW without
// CENTER remains.
TEST_F(motion, CenterDirectionIsLeftToPassOneByTheChecker) {
  use_control(3);
  state->host.checker_build = true;
  compile(program(3, "  MOVE TO P CENTER Q\n  MOVE TO P CENTER Q CW CCW\n  MOVE TO P CW"));
  EXPECT_EQ(numbers(), std::vector<int>{110});
}

// An empty list means the text must compile with neither errors nor warnings. The last two fields
// matter on type 3 only, since use_control sets them to 0 elsewhere.
struct bad_case {
  int type;
  const char* text;
  std::vector<int> numbers;
  int axes = 2;
  uint32_t configured = 7;
};

// Rows pair a refused text with its accepted neighbour, or one text with several control types.
// Axis checks follow from masks: MONITOR AXIS2 with configured = 1 gives 117 because axis 2 is bit
// 2, and AXIS3 (bit 4) is likewise outside 3. In a COMOVE, a plain MOVE uses the default mask 3
// and so overlaps AXIS2, giving 98; a WITH clause on AXIS1 narrows it to 1 and the overlap is
// gone.
TEST_F(motion, ErrorsAndWarningsOnTheRightControlTypes) {
  const bad_case cases[] = {
      // System statements.
      {1, "RATIO", {}}, {2, "ENDRATIO AND STOP", {}}, {3, "RATIO", {224}}, {5, "ENDRATIO AND CONTINUE", {224}},
      {1, "CANCEL ALL", {212}}, {1, "CANCEL", {}}, {3, "CANCEL", {1}}, {3, "HOLD", {2}}, {3, "RESUME", {3}},
      {3, "STOP", {4}}, {3, "UNHOLD", {5}}, {3, "UNHOLD ALL", {}},
      {2, "MONITOR ALL", {212}}, {1, "ENDMONITOR AXIS1", {211}}, {3, "MONITOR AXIS2", {117}, 2, 1},
      {1, "SIGNAL EVENT [R]", {32}}, {1, "PURGE CONDITION [B]", {32}}, {1, "DISABLE CONDITION [R]", {32}},
      {1, "ENABLE DIN [1] +", {70}}, {1, "WHEN DOUT [1] + DO NOPAUSE\nENDWHEN", {70}},
      {1, "MOVE TO P, ARM DIN [1] +\nENDMOVE", {70}},
      {1, "WHEN FIN [1] + DO RESTORE\nENDWHEN", {226}}, {3, "WHEN FIN [1] + DO RESTORE\nENDWHEN", {}},
      {1, "CONDITION [R] :\nWHEN DIN [1] + DO NOPAUSE\nENDCONDITION", {32}},
      // WITH clauses.
      {1, "WITH $TIMER = 1 MOVE TO P", {46}}, {1, "WITH $SPEED = B MOVE TO P", {45}},
      {1, "WITH $TERMTYPE = 1.5 MOVE TO P", {45}}, {1, "WITH $SPEED = 1 MOVE TO P", {}},
      {3, "WITH AXIS1.$SPEED = 1.0, AXIS2.$ACCEL = 2.0 MOVE TO P", {120}},
      {3, "WITH AXIS1.$SPEED = 1.0 MOVE AXIS2 TO P", {113}}, {3, "WITH AXIS2.$SPEED = 1.0 MOVE AXIS2 TO P", {}},
      {3, "WITH $OFFSET = Q MOVE AXIS1 TO P", {114}}, {3, "WITH $OFFSET = 1.0 MOVE AXIS1 TO P", {}, 1},
      {3, "WITH $VECSPEED = 1.0 MOVE TO P", {116}, 1}, {3, "WITH $VECSPEED = 1.0 MOVE TO P", {}},
      // Motions and qualifiers.
      {1, "MOVE ALONG P", {95, 92}}, {3, "MOVE ALONG P", {92}}, {1, "MOVE TO P VIA Q", {95}},
      {5, "MOVE TO P CENTER Q CW", {95}},
      {3, "MOVE TO P CENTER Q CW", {94}, 1}, {3, "MOVE TO P CENTER Q", {108}},
      {3, "MOVE TO P CENTER Q CW CCW", {109}}, {3, "MOVE TO P CW", {110}}, {1, "MOVE BY P CCW", {110}},
      {3, "MOVE TO P FULL", {111}}, {3, "MOVE TO P VIA Q FULL", {}},
      {1, "MOVE TO P CBC_DISABLE", {227}}, {3, "MOVE TO P CBC_DISABLE", {7}},
      {3, "MOVE TO P CBC_DISABLE, ARM FIN [1] +\nENDMOVE", {}},
      {3, "MOVE TO P CBC_DISABLE, WHEN DIN [1] + DO NOPAUSE\nENDMOVE", {}},
      {1, "MOVE AXIS1 TO P", {211}}, {3, "MOVE AXIS3 TO P", {117}, 2, 3},
      {3, "MOVE TO P, WHEN AT NODE [1] DO NOPAUSE\nENDMOVE", {87}},
      {1, "MOVE TO P, WHEN AT NODE [1] DO NOPAUSE\nENDMOVE", {225}},
      {3, "MOVE ALONG PTH, WHEN AT NODE [1] DO NOPAUSE\nENDMOVE", {}},
      // COMOVE.
      {1, "COMOVE\nMOVE TO P\nENDCOMOVE", {95}}, {3, "COMOVE\nENDCOMOVE", {96}},
      {3, "COMOVE\nMOVE ALONG PTH\nENDCOMOVE", {97}}, {3, "COMOVE\nMOVE AXIS1 TO P\nMOVE AXIS1 BY Q\nENDCOMOVE", {98}},
      {3, "COMOVE\nMOVE TO P\nMOVE AXIS2 BY Q\nENDCOMOVE", {98}},
      {3, "COMOVE\nWITH AXIS1.$SPEED = 1.0 MOVE TO P\nMOVE AXIS2 BY Q\nENDCOMOVE", {}},
      {3, "COMOVE INDEPENDENT\nMOVE AXIS1 TO P\nENDCOMOVE", {6}},
      // Off control type 3 a COMOVE is refused alone: no 96, no warning 6.
      {5, "COMOVE\nENDCOMOVE", {95}}, {2, "COMOVE INDEPENDENT\nMOVE TO P\nENDCOMOVE", {95}},
      // The flags of one MOVE never reach the next one of the COMOVE.
      {3, "COMOVE\nMOVE AXIS1 TO P CW\nMOVE AXIS2 TO Q\nENDCOMOVE", {110}},
      // Conditions.
      {1, "WAIT FOR B", {48}}, {1, "WAIT FOR NOT DIN [3] +", {47}}, {1, "WAIT FOR DIN", {44}},
      {1, "WAIT FOR P", {84}}, {1, "WAIT FOR A = 1", {85}}, {1, "WAIT FOR MAXINT = 1", {49}},
      {1, "WAIT FOR B = DIN [1]", {50}}, {1, "WAIT FOR I = MAXINT AND A [1] = -1", {}},
      {1, "WAIT FOR DIN [1] + = B", {144}}, {1, "WAIT FOR ERROR [*]", {225}}, {3, "WAIT FOR ERROR [*]", {}},
      {1, "WAIT FOR PWR_RECOVERY", {225}}, {3, "WAIT FOR PWR_RECOVERY", {}},
      {1, "PROGRAM T\nROUTINE S (X : INTEGER)\nBEGIN\n  WAIT FOR X = 1\nEND S\nBEGIN\nEND T\n", {40}},
      // A routine's array element: reported once in a handler and once in WAIT FOR.
      {1,
       "PROGRAM T\nVAR P : POSITION\nROUTINE S\nVAR L : ARRAY [2] OF INTEGER\nBEGIN\n"
       "  MOVE TO P, WHEN L [1] = 1 DO NOPAUSE\n  ENDMOVE\n  WAIT FOR L [2] = 1\nEND S\nBEGIN\nEND T\n",
       {40, 40}},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + ": " + c.text);
    // Cleared for each row, so the numbers compared belong to this text alone.
    reports.clear();
    use_control(c.type, c.axes, c.configured);
    compile(program(c.type, c.text));
    EXPECT_EQ(numbers(), c.numbers);
  }
}

}  // namespace
