// The listing <base>.lis: the source with line numbers and step marks, the
// reports under their lines, switches, summaries, explanations and totals.
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <zem/dos.h>

#include "errors.h"
#include "lexer.h"
#include "symfile.h"

namespace {

// Writes the listing by reading the source again from disk and joining it with the reports and
// step lines held in the shared front-end state. write_listing follows the main file and its
// includes with a stack of open files, numbers lines the way the lexer does, and prints under each
// line the reports recorded for it. The listing type does the layout: it counts lines and columns,
// breaks pages and wraps source text. Switches, summaries, optional explanations and totals come
// after the source.
struct summary_line {
  int line, number;
};

struct listing {
  FILE* f = nullptr;
  int width = 80, length = 58;
  int lines = 0, column = 0, page = 0;
  std::string heading;

  // Writes without counting, so the caller must keep lines and column right itself.
  void raw(const std::string& s) { std::fwrite(s.data(), 1, s.size(), f); }
  void raw_char(char c) { std::fputc(uint8_t(c), f); }
  void new_page() {
    ++page;
    raw("\f\n\n\n\n\n");
    raw(heading + " " + std::to_string(page) + "\n");
    raw("\n\n\n");
    // The count for a page that holds only its heading; write_listing compares against 7 to see
    // whether anything follows it.
    lines = 7;
    column = 0;
  }
  void line_end() {
    raw_char('\n');
    column = 0;
    // Breaks as soon as the page is full. With length 58 the count runs from 7 to 59, which gives
    // 52 lines under each heading.
    if (++lines > length) new_page();
  }
  // Counts each byte as one column and does not wrap; s must hold no LF, or both counts go wrong.
  void text(const std::string& s) {
    raw(s);
    column += int(s.size());
  }
  void text_line(const std::string& s) {
    text(s);
    line_end();
  }
  // Source text wraps at the page width with a 10-blank indent.
  void source_char(char c) {
    // At width 80 the number field takes 10 columns, so 70 source characters fit and the 71st
    // opens a continuation line.
    if (column >= width) {
      line_end();
      raw(std::string(10, ' '));
      column = 10;
    }
    raw_char(c);
    ++column;
  }
};

// Closes the file on leaving the scope. Code that closes it earlier must set f to null, or it
// would be closed twice.
struct file_guard {
  FILE* f = nullptr;
  ~file_guard() {
    if (f) dos::fclose(f);
  }
};

// One text line without its LF; false at the end of the file.
bool read_line(FILE* f, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') return true;
    line += char(c);
  }
  // A last line without an LF is still returned once: "a\nb" gives "a", "b", then false. The lexer
  // supplies an LF in that case, so both count the same lines.
  return any;
}

std::string page_heading(const std::string& base, int width) {
  std::tm t{};
  const front_host& h = fe().host;
  if (h.local_time) {
    h.local_time(h.ctx, &t);
  } else {
    std::time_t now = std::time(nullptr);
    if (std::tm* lt = std::localtime(&now)) t = *lt;
  }
  // Three equal gaps spread the heading over the page. A base of 8 characters at width 80 gives
  // (80 - 8 - 24) / 3 = 16 blanks each; a long base gives none.
  int b = (width - int(base.size()) - 24) / 3;
  if (b < 0) b = 0;
  char date[16], time[16];
  std::snprintf(date, sizeof date, "%2d/%02d/%02d", (t.tm_mon + 1) % 100, t.tm_mday % 100, t.tm_year % 100);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
  std::string blanks(size_t(b), ' ');
  return base + blanks + date + blanks + time + blanks + "PAGE ";
}

std::string on_off(bool on) { return on ? "ON" : "OFF"; }

std::string summary_row(int line, int number) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%5d%s %3d", "   ", line, "            ", number);
  return buf;
}

// The explanation of number n: the raw bytes from its offset to the next one,
// line ends normalised; nothing for a missing or decreasing range.
std::string explanation(const std::vector<uint8_t>& msg, const std::vector<long>& offsets, int n) {
  // Numbers start at 1. With offsets 0, 40 and 95, number 2 takes bytes 40 to 94 and number 3 runs
  // from 95 to the end. An offset of -1 blanks its own number and also the one before, whose end
  // it would be.
  if (n < 1 || size_t(n) > offsets.size()) return "";
  long start = offsets[size_t(n) - 1];
  long end = size_t(n) < offsets.size() ? offsets[size_t(n)] : long(msg.size());
  if (end > long(msg.size())) end = long(msg.size());  // the text ends with the file
  if (start < 0 || end < start) return "";
  std::string out;
  for (long i = start; i < end; ++i) {
    char c = char(msg[size_t(i)]);
    if (c == '\r') {
      out += '\n';
      if (i + 1 < end && msg[size_t(i) + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// Line k of the index belongs to number k. A line that does not start with a digit still adds an
// entry, -1, so that later numbers keep their places.
std::vector<long> index_offsets(const std::string& text) {
  std::vector<long> offsets;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    long v = -1;
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') v = std::strtol(line.c_str(), nullptr, 10);
    offsets.push_back(v);
    if (eol == std::string::npos) break;
    pos = eol + 1;
  }
  return offsets;
}

void write_explanations(listing& out) {
  const front_switches& sw = fe().sw;
  // Each explanation opens with the line end that closes the line before it,
  // the heading's first.
  out.text(sw.warnings ? "Errors/Warnings Encountered: " : "Errors Encountered: ");
  std::string dir = std::string("\\ZEM\\SYSTEM\\") + control_directory(sw.control_type) + "\\";
  std::string msg_path = dir + "CTLVERB.msg", idx_path = dir + "CTLVERB.idx";
  // Kept as raw bytes because the index holds byte offsets into it; converting line ends first
  // would shift them.
  std::vector<uint8_t> msg;
  std::string idx;
  if (dos::read_file(msg_path.c_str(), msg) != 0) fatal_error(fatal::READ, msg_path.c_str());
  if (dos::read_text_file(idx_path.c_str(), idx) != 0) fatal_error(fatal::READ, idx_path.c_str());
  std::vector<long> offsets = index_offsets(idx);
  bool any = false;
  for (int n = 1; n < 256; ++n) {
    if (!fe().err.occurred[n]) continue;
    any = true;
    out.line_end();
    // Numbers 1 to 8 carry the warning prefix, 9 and up the error prefix.
    out.text_line(std::string(n < 9 ? warning_prefix(sw.control_type) : error_prefix(sw.control_type)) +
                  std::to_string(n));
    for (char c : explanation(msg, offsets, n)) {
      if (c == '\n')
        out.line_end();
      else
        out.text(std::string(1, c));
    }
    out.line_end();
  }
  if (!any) out.line_end();  // only parser headings: the totals start a line of their own
}

struct source_level {
  FILE* f;
  std::string name;
};

}  // namespace

void write_listing() {
  const front_switches& sw = fe().sw;
  const error_state& err = fe().err;
  const std::string& base = sw.file_base;

  file_guard src;
  // The source is read afresh from the file, even when a host fed the text to the lexer.
  src.f = dos::fopen((base + ".vor").c_str(), "r");
  if (!src.f) fatal_error(fatal::REWIND, base.c_str());

  std::string lis_path = base + ".lis";
  FILE* lf = dos::fopen(lis_path.c_str(), "w");
  if (!lf) fatal_error(fatal::LIST_OPEN, base.c_str());
  file_guard lis;
  lis.f = lf;

  listing out;
  out.f = lf;
  out.width = sw.page_width;
  out.length = sw.page_length;
  out.heading = page_heading(base, sw.page_width);
  out.new_page();

  std::vector<summary_line> error_summary, warning_summary;
  std::vector<source_level> levels{{src.f, base + ".vor"}};
  // Slot k owns the file of levels[k]. Slot 0 stays empty, as src owns the main file.
  std::vector<file_guard> include_files(INCLUDE_STREAMS);
  const std::vector<uint16_t>& steps = fe().step_buffer;
  // Entry 0 of the step buffer is not used; the scan relies on the lines after it being in
  // ascending order.
  size_t step = 1;
  int line_number = 0;
  std::string line;

  while (!levels.empty()) {
    if (!read_line(levels.back().f, line)) {
      if (levels.size() == 1) break;
      std::string done = levels.back().name;
      dos::fclose(levels.back().f);
      // The file was closed just above, so the guard must let go of it.
      include_files[levels.size() - 1].f = nullptr;
      levels.pop_back();
      // These lines are not source lines and leave line_number alone, which keeps it in step with
      // the lexer.
      out.text_line("--done with %INCLUDE " + done);
      out.text_line("--resuming " + levels.back().name);
      out.line_end();
      continue;
    }
    // Include lines are counted even when they are not printed, so reports still find their line
    // and the numbers in the listing jump.
    ++line_number;
    if (!line.empty() && line[0] == '\f') out.new_page();
    bool printed = levels.size() == 1 || sw.include_listing;
    // Entries below this line belong to include lines that were not printed.
    while (step < steps.size() && steps[step] < line_number) ++step;
    bool marked = false;
    if (sw.debug && step < steps.size() && steps[step] == line_number) {
      marked = true;
      ++step;
    }
    if (printed) {
      char number[16];
      std::snprintf(number, sizeof number, "%5d", line_number);
      out.text(std::string(number) + (marked ? "*    " : "     "));
      for (char c : line) {
        if (c == '\t') {
          // Tab stops lie every 8 columns after the 10-column number field: at column 13 the TAB
          // becomes 8 - 3 = 5 blanks.
          int n = 8 - (out.column - 10) % 8;
          for (int k = 0; k < n; ++k) out.source_char(' ');
        } else if (c != '\f' && c != '\n') {
          out.source_char(c);
        }
      }
      out.line_end();
    }
    // Runs for unprinted include lines too, so their reports appear although the source line does
    // not.
    for (const error_record& r : err.records) {
      if (r.line != line_number) continue;
      const char* prefix = r.kind == 1 ? warning_prefix(sw.control_type) : error_prefix(sw.control_type);
      out.line_end();
      out.text(std::string(prefix) + std::to_string(r.number) + " in or just prior to listing line #" +
               std::to_string(r.line) + ".");
      out.line_end();
      // Keeps the message text and its "Near:" line on the same page.
      if (out.length - out.lines <= 1) out.new_page();
      out.text_line(error_text(r.number));
      if (r.detail[0]) out.text_line(std::string("Near: ") + r.detail);
      out.line_end();
      auto& table = r.kind == 1 ? warning_summary : error_summary;
      // Each summary holds the first 50 entries; later reports are still printed under their
      // lines.
      if (table.size() < 50) table.push_back({r.line, r.number});
    }
    std::string include = include_directive_name(line.c_str());
    if (!include.empty()) {
      // levels counts the main file, so this is the same limit that open_include applies to its
      // depth.
      if (levels.size() >= size_t(INCLUDE_STREAMS)) fatal_error(fatal::INCLUDE_DEPTH, include.c_str());
      std::string name = include + ".vn";
      FILE* f = dos::fopen(name.c_str(), "r");
      if (!f) fatal_error(fatal::INCLUDE_OPEN, include.c_str());
      include_files[levels.size()].f = f;
      levels.push_back({f, name});
    }
  }

  // Avoids an empty page when the source ended exactly at a page break.
  if (out.lines > 7) out.new_page();
  out.text_line("Status Of Switches:     Listing     = ON");
  out.text_line("                        Page Width  = " + std::to_string(sw.page_width));
  out.text_line("                        Page Length = " + std::to_string(sw.page_length));
  out.text_line("                        Verbose     = " + on_off(sw.verbose));
  out.text_line("                        Include     = " + on_off(sw.include_listing));
  out.text_line("                        Warning     = " + on_off(sw.warnings));
  out.text_line("                        Debug       = " + on_off(sw.debug));
  out.line_end();
  out.line_end();

  if (!warning_summary.empty()) {
    out.text_line("       WARNING SUMMARY");
    out.text_line("       --------------");
    out.line_end();
    out.text_line("LINE NUMBER     WARNING NUMBER");
    out.text_line("-----------     --------------");
    for (const summary_line& s : warning_summary) out.text_line(summary_row(s.line, s.number));
  }
  if (!error_summary.empty()) {
    out.text_line("       ERROR SUMMARY");
    out.text_line("       -------------");
    out.line_end();
    out.text_line("LINE NUMBER     ERROR NUMBER");
    out.text_line("-----------     ------------");
    for (const summary_line& s : error_summary) out.text_line(summary_row(s.line, s.number));
  }

  if (sw.verbose && (err.errors > 0 || err.warnings > 0)) write_explanations(out);

  char buf[64];
  if (sw.warnings) {
    std::snprintf(buf, sizeof buf, "Total number of warnings: %2d", err.warnings);
    out.text_line(buf);
  }
  std::snprintf(buf, sizeof buf, "Total number of errors:   %2d", err.errors);
  out.text_line(buf);
  if (err.errors >= 50) {
    std::snprintf(buf, sizeof buf, "%s  %s", "Maximum number of errors exceeded.", "Compilation aborted.");
    out.text_line(buf);
  }
  if (err.warnings >= 50) out.text_line("Maximum number of warnings exceeded.");

  // The error flag must be read before the close, which ends the stream. The close writes out what
  // is still buffered, so its own result counts as well.
  bool failed = std::ferror(lf) != 0;
  lis.f = nullptr;
  if (dos::fclose(lf) != 0 || failed) fatal_error(fatal::LIST_OPEN, base.c_str());
}
