// Error reports, ERRORS.ERR, the totals and fatal boxes.
#include "errors.h"

#include <cstring>
#include <new>
#include <string>
#include <zem/dos.h>

#include "lexer.h"

namespace {

// Reports, totals and the fatal ending all work on the err record of the current front-end state,
// looked up on each call, so set_front_state also switches counters, records and the open stream.
// A syntax error comes in two halves: yyerror writes and counts the heading, then report_error
// adds the message under it.
error_state& es() { return fe().err; }

constexpr int ERROR_LIMIT = 50, WARNING_LIMIT = 50;

void emit(const std::string& text) {
  front_host& h = fe().host;
  if (es().windows_open && h.error_window_text) h.error_window_text(h.ctx, text.c_str());
  // Each sink is optional. The flush after each text keeps ERRORS.ERR current up to the last
  // report, even when the run ends early.
  if (FILE* f = es().error_file.get()) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
  }
}

// The first report of a run opens the windows and creates ERRORS.ERR.
void first_report() {
  error_state& e = es();
  // The open stream, not windows_open, marks that the first report has been made.
  if (e.error_file) return;
  front_host& h = fe().host;
  // The windows open before the file, so that when the file fails, fatal_error finds windows_open
  // set and can close them.
  if (!e.windows_open && h.open_error_windows) {
    h.open_error_windows(h.ctx);
    e.windows_open = true;
  }
  FILE* f = dos::fopen("ERRORS.ERR", "w");
  if (!f) {
    fatal_error(fatal::OPEN, "ERRORS.ERR");
    return;
  }
  e.error_file.reset(f);
  std::string heading = fe().sw.warnings ? "\tSummary of errors/warnings for file: " : "\t\tSummary of errors for file: ";
  heading += fe().sw.file_base + "\n";
  std::fwrite(heading.data(), 1, heading.size(), f);
  std::fflush(f);
}

// Detail text as reported: cut at its first blank (or other line-breaking
// character after the first) and to 12 characters; a leading LF is "newline".
std::string shown_detail(const char* detail) {
  std::string d = detail ? detail : "";
  if (!d.empty() && d[0] == '\n') return "newline";
  size_t cut = d.find_first_of(" \t\n\r");
  if (cut != std::string::npos) d.resize(cut);
  // Twelve characters and the NUL just fill error_record::detail. "counter_value_1 x" is first cut
  // at the blank, then shortened to "counter_valu".
  if (d.size() > 12) d.resize(12);
  return d;
}

[[noreturn]] void end_run(int code) { throw front_fatal{code}; }

// Does not return, since fatal_error throws for MAX_ERRORS. The totals box comes before it and
// clears windows_open, so the windows are not closed twice.
void error_limit_reached() {
  if (fe().sw.listing) write_listing();
  show_totals_box();
  fatal_error(fatal::MAX_ERRORS, "");
}

}  // namespace

const char* fatal_text(int code) { return code >= 1 && code <= 19 ? message_table[code] : ""; }
// Error 1 is entry 21 and error 227 is entry 247, the last one; numbers outside that range give an
// empty text.
const char* error_text(int number) { return number >= 1 && number <= 227 ? message_table[number + 20] : ""; }

int error_kind(int number) {
  if (number <= 8) return 1;
  if (number <= 133) return 2;
  return 3;
}

const char* error_prefix(int control_type) {
  switch (control_type) {
    case 1: return "*** ZEM740 ERROR #";
    case 2: return "*** ZEM740X ERROR #";
    case 3: return "*** ZEM760 ERROR #";
    case 5: return "*** ZEM730 ERROR #";
    default: return "";
  }
}

const char* warning_prefix(int control_type) {
  switch (control_type) {
    case 1: return "*** ZEM740 WARNING #";
    case 2: return "*** ZEM740X WARNING #";
    case 3: return "*** ZEM760 WARNING #";
    case 5: return "*** ZEM730 WARNING #";
    default: return "";
  }
}

void init_error_handler() {
  error_state& e = es();
  // Closes a file left from an earlier run and makes the next report create ERRORS.ERR again.
  e.error_file.reset();
  e.errors = e.warnings = 0;
  e.parser_reported = false;
  e.limit_pending = false;
  std::memset(e.occurred, 0, sizeof e.occurred);
  // With warnings on there is room for both limits, 50 warnings and 50 errors.
  e.record_capacity = fe().sw.warnings ? 100 : 50;
  e.records.clear();
  try {
    // report_error stops storing at this capacity, so its push_back never has to reallocate; a
    // shortage of memory shows up here as fatal 14.
    e.records.reserve(e.record_capacity);
  } catch (const std::bad_alloc&) {
    fatal_error(fatal::ALLOCATION, "init_error_handler");
  }
  e.windows_open = false;
}

void report_error(int number, const char* detail) {
  front_host& h = fe().host;
  // A host entry takes the report over completely: nothing is counted, written or checked against
  // the limit here.
  if (h.report_error) {
    h.report_error(h.ctx, number, detail ? detail : "");
    return;
  }
  error_state& e = es();
  const int kind = error_kind(number);
  // Dropped warnings leave before first_report, so they neither open the windows nor create the
  // file.
  if (kind == 1 && (!fe().sw.warnings || e.warnings >= WARNING_LIMIT)) return;
  first_report();

  const char* token = get_token_text();
  bool at_newline = (detail && detail[0] == '\n') || token[0] == '\n';
  int line = get_line_number() - (at_newline ? 1 : 0);
  std::string d = shown_detail(detail);

  std::string text;
  // yyerror has already written and counted this error, so just the message is added. Clearing the
  // flag gives the next syntax error its own heading.
  if (kind == 3 && e.parser_reported) {
    e.parser_reported = false;
  } else {
    text = kind == 1 ? "\nWarning in or prior to listing line #"
                     : kind == 2 ? "\nSemantic error in or prior to listing line #"
                                 : "\nSyntax error in or prior to listing line #";
    text += std::to_string(line);
    if (!d.empty()) text += " near \"" + d + "\"";
    text += ".\n";
    if (kind == 1)
      ++e.warnings;
    else
      ++e.errors;
  }
  text += error_text(number);
  text += "\n";
  emit(text);

  if (fe().sw.listing) {
    // Once the records are full, reports still reach the windows and the file, and their numbers
    // are still marked in occurred.
    if (e.records.size() < e.record_capacity) {
      error_record r{uint16_t(line), uint16_t(number), uint16_t(kind), {}};
      std::memcpy(r.detail, d.c_str(), d.size() + 1);
      e.records.push_back(r);
    }
    if (number > 0 && number < 256) e.occurred[number] = true;
  }
  // Tested last, so that the fiftieth error is shown and recorded before the listing is written.
  if (e.errors >= ERROR_LIMIT) error_limit_reached();
}

void yyerror(const char* text) {
  front_host& h = fe().host;
  if (h.yyerror) {
    h.yyerror(h.ctx, text ? text : "");
    return;
  }
  // The parser's stack overflow is recognised by its exact text and is fatal, not a counted error.
  if (text && std::strcmp(text, "yacc stack overflow") == 0) {
    fatal_error(fatal::INTERNAL, "yyerror");
    return;
  }
  error_state& e = es();
  // A heading that took the count to the limit had no report after it.
  if (e.errors >= ERROR_LIMIT) error_limit_reached();
  e.parser_reported = true;
  first_report();
  std::string token = get_token_text();
  int line = get_line_number();
  if (!token.empty() && token[0] == '\n') {
    token = "newline";
    --line;
  }
  if (token.size() > 255) token.resize(255);
  emit("\nSyntax error in or prior to listing line #" + std::to_string(line) + " near \"" + token + "\".\n");
  // The limit is not tested here, because the message for this heading is still to come;
  // report_error, the next yyerror or check_error_limit does it.
  ++e.errors;
}

void check_error_limit() {
  // With a host report entry the reports are counted elsewhere, so the limit does not apply.
  if (!fe().host.report_error && es().errors >= ERROR_LIMIT) error_limit_reached();
}

std::string totals_box_text() {
  char buf[64];
  std::string t = "\n";
  if (fe().sw.warnings) {
    std::snprintf(buf, sizeof buf, "Total number of warnings: %2d\n", es().warnings);
    t += buf;
  }
  std::snprintf(buf, sizeof buf, "Total number of errors:   %2d\n", es().errors);
  t += buf;
  return t;
}

void show_totals_box() {
  error_state& e = es();
  front_host& h = fe().host;
  if (e.errors == 0 && e.warnings == 0) return;
  if (h.show_error_box) h.show_error_box(h.ctx, totals_box_text().c_str());
  if (e.windows_open && h.close_error_windows) h.close_error_windows(h.ctx);
  e.windows_open = false;
}

std::string fatal_box_text(int code, const char* detail) {
  return std::string("\n") + fatal_text(code) + (detail ? detail : "") + "\n" + " Compilation aborted." + "\n";
}

void fatal_error(int code, const char* detail) {
  front_host& h = fe().host;
  if (h.fatal_error) {
    // Only the include file that cannot be opened lets the checker go on.
    if (h.fatal_error(h.ctx, code, detail ? detail : "") && code == fatal::INCLUDE_OPEN) return;
    end_run(code);
  }
  if (h.show_error_box) h.show_error_box(h.ctx, fatal_box_text(code, detail).c_str());
  error_state& e = es();
  if (e.windows_open && h.close_error_windows) h.close_error_windows(h.ctx);
  e.windows_open = false;
  if (h.fatal_cleanup) h.fatal_cleanup(h.ctx);
  // The throw below skips any later close_error_file, so the file is closed here.
  e.error_file.reset();
  end_run(code);
}

void close_error_file() {
  error_state& e = es();
  // release empties the pointer before the close, so the stream is not closed twice and a second
  // call does nothing. Call this after the last report: a later one would open ERRORS.ERR with "w"
  // again.
  if (FILE* f = e.error_file.release()) dos::fclose(f);
}

int get_error_count() { return es().errors; }
int get_warning_count() { return es().warnings; }
