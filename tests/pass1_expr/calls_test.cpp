// Step marks, the built-in classes and call classes, the call limits and the
// final rewrite of the arguments, through the real front end.
#include <bit>
#include <cstring>
#include <fstream>
#include <sstream>

#include "expr_fixture.h"

namespace {

using V = std::vector<int>;

TEST_F(expr_test, StepMarksWithDebug) {
  state->sw.debug = true;
  compile("PROGRAM P\nVAR I : INTEGER\n B : BOOLEAN\nBEGIN\n"
          "  I = 1 ; I = 2\n"   // 5: one mark for the line
          "  I = 3\n"           // 6
          "  IF B THEN\n"       // 7
          "    DELAY 1\n"       // 8
          "  ENDIF\n"
          "  FOR I = 1 TO 2 DO\n"  // 10: the FOR line is its step number
          "  ENDFOR\n"
          "L :: GOTO L\n"       // 12
          "END P\n");
  ASSERT_EQ(numbers(), V{});
  EXPECT_EQ(fe().step_buffer, (std::vector<uint16_t>{0, 5, 6, 7, 8, 10, 12}));
  // A 505 in front of a mark is dropped.
  EXPECT_PRED2(matches, body(), seq({"=5", "564", "@1", "#I", "503", "505", "@2", "#I", "503",
                         "=6", "564", "@3", "#I", "503",
                         "=7", "564", "#B", "?", "539",
                         "=8", "564", "#DELAY", "558", "@1", "507", "509", "505",
                         "535", "@1", "#I", "503", "=10", "@2", "#I", "?", "566", "?", "536",
                         "=12", "564", "#L", "538"}));
  write_icode_file(cstate->ic, "T");
  EXPECT_EQ(zem::get_le32(reinterpret_cast<const uint8_t*>(read_file("WORK/T.ICD").data()) + 24), 1u);
  // Without -d: no marks, the FOR's step number is 0.
  state->sw.debug = false;
  compile("PROGRAM P\nVAR I : INTEGER\nBEGIN\n  I = 1\n  FOR I = 1 TO 2 DO\n  ENDFOR\nEND P\n");
  EXPECT_EQ(std::count(words().begin(), words().end(), -op::STEP), 0);
  EXPECT_TRUE(contains(seq({"535", "@1", "#I", "503", "=0", "@2"})));
}

TEST_F(expr_test, FamilyRoutineIsChosenByTheFirstArgument) {
  run("I = PICK (I, J)\nR = PICK (R, I)\nI = PICK (B, I)");
  EXPECT_EQ(numbers(), V{57});  // no PICK$B
  EXPECT_TRUE(contains(seq({"#PICK$I", "558", "#I", "511", "#J", "511", "508"})));
  EXPECT_TRUE(contains(seq({"#PICK$R", "558", "#R", "521", "#I", "511", "508"})));
}

TEST_F(expr_test, CallClassesOfBuiltIns) {
  // 'S': the object is the first argument; on control type 3 the -a mask follows.
  struct class_case {
    int control_type, axes;
    const char* statement;
    V errors;
  };
  const class_case cases[] = {
      {3, 1, "AXMOVE (1.0)", {}},
      {3, 1, "AXMOVE (1.0, 2.0)", {112}},
      {3, 2, "AXMOVE (1.0, 2.0)", {121}},
      {1, 0, "AXMOVE (1.0)", {121}},
      {1, 1, "AXMOVE (1.0)", {}},
      {3, 2, "R = SPAN (2.0)", {}},
      {3, 2, "R = SPAN (2.0, 1.0)", {56}},
      // 'S' with an optional object: a given object is not one of the per-axis arguments.
      {3, 1, "Q = CURPOS (AXIS1)", {}},
      {3, 1, "AXSET (AXIS1, 1.0)", {}},
      {3, 1, "AXSET (1.0)", {}},
      {3, 2, "AXSET (AXIS1, 1.0)", {112}},
      {3, 2, "AXSET (1.0)", {121, 112}},
  };
  for (const class_case& c : cases) {
    if (c.control_type == 3) type3(c.axes, 3);
    else {
      state->sw.control_type = 1;
      state->sw.axes = int16_t(c.axes);
    }
    run(c.statement);
    EXPECT_EQ(numbers(), c.errors) << c.control_type << " " << c.statement;
  }
  type3(1, 1);
  run("AXMOVE (1.0)");
  EXPECT_TRUE(contains(seq({"#AXMOVE", "558", "@1.0", "520", "@1", "518", "509"})));
  // 'D': the -f object goes first and counts as parameter 0, also in the rewrite.
  type3(2, 3);
  run("R = SPAN (I + 1)");
  ASSERT_EQ(numbers(), V{});
  EXPECT_TRUE(contains(seq({"#SPAN", "558", "@3", "552", "#I", "@1", "601", "507", "508"})));
  write_icode_file(cstate->ic, "T");
  std::vector<int32_t> file = icd_words(read_file("WORK/T.ICD"));
  const std::vector<int32_t> converted = {-op::ADD_INT, -op::ARG_TO_REAL};
  EXPECT_NE(std::search(file.begin(), file.end(), converted.begin(), converted.end()), file.end());
  // 'D' and 'U' count one more parameter than the record's greatest number.
  EXPECT_EQ(symbol_entry(entry("SPAN")).param_count, 2);
  // 'U' takes the default object first too, in a procedure call as well.
  run("SETPOS (Q)");
  ASSERT_EQ(numbers(), V{});
  EXPECT_TRUE(contains(seq({"#SETPOS", "558", "@3", "552", "#Q", "511", "509"})));
  EXPECT_EQ(symbol_entry(entry("SETPOS")).param_count, 2);
}

TEST_F(expr_test, FinalRewriteOfArguments) {
  run("S (R, R + 1.0, I + 1, I)\nR = SQRT ((I))",
      "ROUTINE S (X, Y, Z : REAL; N : INTEGER)\nBEGIN\nEND S\n");
  ASSERT_EQ(numbers(), V{});
  EXPECT_TRUE(contains(seq({"#S", "558", "#R", "521", "#R", "@1.0", "602", "520", "#I", "@1", "601", "507",
                            "#I", "511", "517"})));
  write_icode_file(cstate->ic, "T");
  std::vector<int32_t> file = icd_words(read_file("WORK/T.ICD"));
  // REAL by reference stays a reference, REAL by value needs no conversion, an
  // INTEGER value for a REAL is converted; the INTEGER parameter keeps 511.
  std::vector<int32_t> call = {-op::ARG_REFERENCE, entry("R"), entry("1.0"), -op::ADD_REAL, -op::ARG_VALUE,
                               entry("I"), entry("1"), -op::ADD_INT, -op::ARG_TO_REAL, entry("I"),
                               -op::ARG_REFERENCE, -op::CALL_USER_PROCEDURE};
  EXPECT_NE(std::search(file.begin(), file.end(), call.begin(), call.end()), file.end()) << show(file);
  for (int32_t w : file) {
    EXPECT_NE(w, -op::ARG_VALUE_REAL);
    EXPECT_NE(w, -op::ARG_REFERENCE_REAL);
  }
  // A built-in's REAL parameter takes a converted INTEGER too.
  std::vector<int32_t> sqrt_call = {entry("SQRT"), -op::ROUTINE_REF, entry("I"), -op::ARG_TO_REAL,
                                    -op::CALL_FUNCTION_END};
  EXPECT_NE(std::search(file.begin(), file.end(), sqrt_call.begin(), sqrt_call.end()), file.end());
}

TEST_F(expr_test, CallLimitsEndWithFatal2) {
  auto fatal_routine = [&](const std::string& text) {
    boxes.clear();
    int code = fatal_of([&] { compile(text); });
    return code == fatal::BUFFER && !boxes.empty() ? boxes.back() : std::string("code ") + std::to_string(code);
  };
  // 255 routines called before their definitions fit the routine queue; one more does not.
  auto forward = [](int n) {
    std::string s = "PROGRAM P\nBEGIN\n";
    for (int i = 0; i < n; ++i) s += "R" + std::to_string(i) + "\n";
    return s + "END P\n";
  };
  EXPECT_EQ(fatal_of([&] { compile(forward(255)); }), 0);
  EXPECT_NE(fatal_routine(forward(256)).find("load_rout_q_data"), std::string::npos);
  // 15 arguments fit a call context.
  std::string args = "1";
  for (int i = 1; i < 15; ++i) args += ", 1";
  reports.clear();
  EXPECT_EQ(fatal_of([&] { compile("PROGRAM P\nBEGIN\n BEEP (" + args + ")\nEND P\n"); }), 0);
  EXPECT_EQ(numbers(), V{56});
  EXPECT_NE(fatal_routine("PROGRAM P\nBEGIN\n BEEP (" + args + ", 1)\nEND P\n").find("load_call_args"),
            std::string::npos);
  // 31 open calls fit; the parser's stack bounds nesting first, so the
  // contexts are opened directly.
  run("");
  compile_state& S = *cstate;
  for (int i = 0; i < CALL_CONTEXTS; ++i) open_call_context(S, 0, false);
  boxes.clear();
  EXPECT_EQ(fatal_of([&] { open_call_context(S, 0, false); }), fatal::BUFFER);
  EXPECT_NE(boxes.back().find("open_call_context"), std::string::npos);
}

// Pass 2 pops 4 x the record's parameter count after a built-in procedure and
// a word more (the result) after a function; after POS, the axes of the last
// DEFAULT_OBJECT plus two. Every call that a shipped record accepts, in every
// argument count and on every control type, must push exactly that.
TEST_F(expr_test, ShippedBuiltInsPushWhatPassTwoPops) {
  auto text = [](const std::string& name) {
    std::ifstream in(std::string(KPX_TABLES) + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto trim = [](std::string f) {
    f.erase(0, f.find_first_not_of(' '));
    f.erase(f.find_last_not_of(' ') + 1);
    return f;
  };
  struct family {
    int type;
    const char* dir;
  } families[] = {{1, "QUOB"}, {2, "KELVOR"}, {3, "ZEM760"}, {5, "HERON"}};
  auto argument_of = [](char type) -> std::string {
    switch (type) {
      case 'R': return "R";
      case 'B': return "B";
      case 'P': return "Q";
      case 'A': return "PTH";
      case 'O': return "AXIS1";
      default: return "I";
    }
  };
  for (const family& f : families) {
    std::string tables = text("common.tab") + "\n" + text(std::string(f.dir) + ".tab");
    install_symbols(f.dir, "1", tables.c_str());
    std::istringstream lines(tables);
    std::string line, section;
    while (std::getline(lines, line)) {
      if (line.empty() || line[0] == '#') continue;
      if (line[0] == '[') {
        section = line;
        continue;
      }
      std::vector<std::string> r;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, '|');) r.push_back(trim(field));
      // Names with "$" are reached through families and ports, not typed.
      if (section != "[LSYM]" || r[0].find('$') != std::string::npos || r[5] == "V") continue;
      const std::string& name = r[0];
      bool function = r[2] == "Y", type3 = f.type == 3;
      int least = std::stoi(r[6]), greatest = std::stoi(r[7], nullptr, 16), accepted = 0;
      for (int axes : {1, 2}) {
        for (int n = least; n <= greatest; ++n) {
          SCOPED_TRACE(std::to_string(f.type) + " -a" + std::to_string(axes) + " " + name + " n=" + std::to_string(n));
          int skip = (r[5] == "F" && n < greatest) + ((r[4] == "D" || r[4] == "U") && type3);
          std::string args;
          for (int k = 0; k < n; ++k) {
            size_t p = 8 + size_t(k + skip);
            char letter = p < r.size() ? r[p][0] : 'X';
            args += (k ? ", " : "") + argument_of(letter);
          }
          std::string call = name + (n ? " (" + args + ")" : "");
          if (function) {
            call = argument_of(r[3][0]) + " = " + call;
          }
          if (type3) type3_set(axes);
          else {
            state->sw.control_type = int16_t(f.type);
            state->sw.axes = int16_t(axes);
          }
          run(call, type3 ? " PTH : PATH\n" : "");
          if (!numbers().empty()) continue;  // refused: nothing for pass 2
          ++accepted;
          const std::vector<int32_t>& w = words();
          int routine = entry(name), pushed = function, last_axes = 0;
          size_t k = 0;
          while (k + 1 < w.size() && !(w[k] == routine && w[k + 1] == -op::ROUTINE_REF)) ++k;
          ASSERT_LT(k + 1, w.size());
          for (k += 2; k < w.size() && w[k] != -op::CALL_PROCEDURE && w[k] != -op::CALL_FUNCTION_END; ++k) {
            for (int code : {op::ARG_VALUE, op::ARG_REFERENCE, op::ARG_VALUE_REAL, op::ARG_REFERENCE_REAL,
                             op::ARG_NODE, op::ARG_PATH, op::ARG_OBJECT, op::DEFAULT_OBJECT})
              pushed += w[k] == -code;
            if (w[k] == -op::DEFAULT_OBJECT) last_axes = std::popcount(uint32_t(get_id_value(w[k - 1])));
          }
          int popped = name == "POS" ? last_axes + 2 : symbol_entry(routine).param_count + function;
          EXPECT_EQ(pushed, popped) << call;
        }
      }
      // PATHs are of control type 3 only; any other record takes some call.
      if (type3 || line.find("| A") == std::string::npos) {
        EXPECT_GT(accepted, 0) << f.type << " " << name;
      }
    }
  }
}

}  // namespace
