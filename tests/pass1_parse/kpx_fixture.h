// A compilation through the real lexer, parser and actions, in a fresh PC.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "../pass1_front/fixture.h"
#include "actions.h"
#include "errors.h"
#include "lexer.h"
#include "symfile.h"
#include "symtab.h"

// The test programs use names such as BEEP, SQRT, $SPEED, DIN and FIN without declaring them, so a
// row taken out here changes what those programs report.
inline const char* kpx_symbols = R"(
[PDEF]
DIN  | B | M | R
FIN  | B | F | R
[SSYM]
$SPEED     | Y | Y | X | R | W |    | 010 | 01
[LSYM]
POS          | 001 | Y | P | D | N | 1 | 3 | RV | RV | RV
UNINIT       | 002 | Y | B | N | V | 1 | 1 | XR
UNINIT$I     | 003 | Y | B | N | N | 1 | 1 | IR
UNINIT$R     | 004 | Y | B | N | N | 1 | 1 | RR
SQRT         | 010 | Y | R | N | N | 1 | 1 | RX
CLAMP        | 011 | Y | I | N | N | 2 | 3 | IX | IX | IX
BEEP         | 012 | N | 0 | N | N | 0 | 1 | IX
CURPOS       | 026 | Y | P | S | F | 0 | 1 | OV
SETVAL       | 027 | N | 0 | N | N | 2 | 2 | RR | RX
DIN$I        | 030 | Y | B | N | N | 1 | 1 | IV
FIN$I        | 031 | Y | B | N | N | 1 | 1 | IV
[ICBI]
DELAY        | 107 | N | 0 | 1
P$ABORT      | 108 | N | 0 | 0
P$PAUSE      | 109 | N | 0 | 0
RATIO        | 110 | N | 0 | 0
ENDRATIO     | 111 | N | 0 | 1
SIGNAL$EVENT | 112 | N | 0 | 1
ENABLE$COND  | 113 | N | 0 | 1
DISABL$COND  | 114 | N | 0 | 1
PURGE$COND   | 115 | N | 0 | 1
ENABLE$FIN   | 116 | N | 0 | 2
ENABLE$FOUT  | 117 | N | 0 | 2
DISABLE$FIN  | 118 | N | 0 | 2
DISABLE$FOUT | 119 | N | 0 | 2
ARM$FIN      | 120 | N | 0 | 2
ARM$FOUT     | 121 | N | 0 | 2
SETUP$PMB    | 122 | N | 0 | 1
ASN$WITH$DEF | 123 | N | 0 | 0
CANCEL       | 124 | N | 0 | 1
L$CANCEL     | 125 | N | 0 | 1
HOLD         | 126 | N | 0 | 1
RESUME       | 127 | N | 0 | 1
STOP         | 128 | N | 0 | 1
UNHOLD       | 129 | N | 0 | 1
MONITOR      | 130 | N | 0 | 1
ENDMONITOR   | 131 | N | 0 | 1
NOPAUSE      | 132 | N | 0 | 0
RESTORE      | 133 | N | 0 | 0
RESULT       | 134 | N | 0 | 1
ERROR        | 135 | Y | B | 1
EVENT        | 136 | Y | B | 1
F$ABORT      | 137 | Y | B | 0
F$PAUSE      | 138 | Y | B | 0
PWR$RECOVERY | 139 | Y | B | 0
AT$NODE      | 140 | Y | B | 2
AT$POSITION  | 141 | Y | B | 2
[CNST]
PI         | R | 3.14159265
LIMIT      | I | 10
)";

// A report as the error entries receive it (yyerror calls show as number 0).
struct kpx_report {
  int number;
  int line;
  bool operator==(const kpx_report&) const = default;
};
// GoogleTest prints values through this operator, so a failed comparison of report lists shows
// pairs such as {134,1} in place of raw bytes.
inline std::ostream& operator<<(std::ostream& o, const kpx_report& r) {
  return o << "{" << r.number << "," << r.line << "}";
}

class kpx_test : public front_test {
 public:
  // compile() hands the raw pointer to set_compile_state, so the object must outlive the run;
  // TearDown withdraws the pointer before this member is destroyed. Several compile() calls in one
  // test share the object.
  std::unique_ptr<compile_state> cstate = std::make_unique<compile_state>();
  // compile() appends and does not clear, so a test that compiles more than once empties this list
  // itself.
  std::vector<kpx_report> reports;
  bool capture = true;  // false: the real error entries (ERRORS.ERR, counts)

  static int report_line() {
    int line = get_line_number();
    const char* t = get_token_text();
    return t[0] == '\n' ? line - 1 : line;
  }

  // The base runs first because the switches are written into the state it prepares. A test may
  // still change them before it calls compile().
  void SetUp() override {
    front_test::SetUp();
    install_symbols("QUOB", "1", kpx_symbols);
    state->sw.control_type = 1;
    state->sw.system_revision = "1";
    state->sw.file_base = "T";
  }
  void TearDown() override {
    close_source_files();  // left open when a fatal error ended the compilation
    set_compile_state(nullptr);
    front_test::TearDown();
  }

  // Compiles text as T.VOR; the driver's error count.
  int compile(const std::string& text) {
    write_file("WORK/T.VOR", text);
    if (capture) {
      state->host.report_error = [](void* ctx, int n, const char*) {
        static_cast<kpx_test*>(ctx)->reports.push_back({n, report_line()});
      };
      state->host.yyerror = [](void* ctx, const char* t) {
        // Overflow stays fatal in capture mode too; recorded with number 0 it would look like an
        // ordinary syntax error.
        if (std::string(t) == "yacc stack overflow") fatal_error(fatal::INTERNAL, "yyerror");
        static_cast<kpx_test*>(ctx)->reports.push_back({0, report_line()});
      };
    }
    read_all_symbol_files();
    init_error_handler();
    init_bi_q();
    init_internal_tbls();
    init_lexer();
    if (state->sw.debug) init_step_buffer();
    init_i_code(cstate->ic);
    set_compile_state(cstate.get());
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns int.
    EXPECT_TRUE(open_source_file("T"));
    int n = parse_program(*cstate);
    close_source_files();
    return n;
  }
  // Syntax reports only (headings and numbers from 134 on).
  std::vector<kpx_report> syntax_reports() const {
    // From {0,5}, {12,5} and {134,5} this keeps the first and the last, while numbers() keeps 12
    // and 134.
    std::vector<kpx_report> out;
    for (auto& r : reports)
      if (r.number == 0 || r.number >= 134) out.push_back(r);
    return out;
  }
  // The numbers reported, syntax headings left out.
  std::vector<int> numbers() const {
    std::vector<int> out;
    for (auto& r : reports)
      if (r.number) out.push_back(r.number);
    return out;
  }
};
