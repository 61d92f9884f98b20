// KPX lexer: the KPX pattern set on the matching engine, include files, and the
// entries made for names and literals as they are scanned.
#include "lexer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <zem/dos.h>

#include "errors.h"
#include "match.h"
#include "symfile.h"
#include "symtab.h"

// Turns KPX source text into tokens for the parser. get_next_token asks yylook for the longest
// pattern match, then acts on the pattern number: it skips blanks and comments, opens and closes
// include files, enters names and literals in the data table, and returns a token code with its
// value left in the lexer state. Characters come from a stack of streams, the main source at depth
// 0 and the deepest include being the one read. The token functions share the one state behind
// lx(), so open_source_file must run before the first token is asked for.
const keyword keyword_table[84] = {
    {"ABORT", 267}, {"ALL", 268}, {"ALONG", 269}, {"AND", 352}, {"ARM", 270}, {"ARRAY", 271}, {"AT", 272},
    {"BEGIN", 273}, {"BOOLEAN", 274}, {"BY", 275}, {"CANCEL", 276}, {"CENTER", 278}, {"CBC_DISABLE", 277},
    {"CCW", 279}, {"COMOVE", 280}, {"CONDITION", 281}, {"CONST", 282}, {"CONTINUE", 283},
    {"COORDINATED", 284}, {"CW", 285}, {"DELAY", 286},
    {"DISABLE", 287}, {"DIV", 353}, {"DO", 288}, {"DOWNTO", 289}, {"ELSE", 290}, {"ENABLE", 291}, {"END", 292},
    {"ENDCOMOVE", 293}, {"ENDCONDITION", 294}, {"ENDFOR", 295}, {"ENDIF", 296}, {"ENDMONITOR", 298},
    {"ENDMOVE", 297}, {"ENDRATIO", 299}, {"ENDWHEN", 300}, {"ENDWHILE", 301}, {"ERROR", 302}, {"EVENT", 303},
    {"FOR", 304}, {"FULL", 305}, {"GO", 306},
    {"GOTO", 307}, {"HOLD", 308}, {"IF", 309}, {"INDEPENDENT", 310}, {"INTEGER", 311}, {"MOD", 354},
    {"MONITOR", 312}, {"MOVE", 313}, {"NODE", 314}, {"NOPAUSE", 315}, {"NOT", 355}, {"NOWAIT", 316},
    {"OF", 317}, {"OR", 351}, {"PATH", 318}, {"PAUSE", 319}, {"POSITION", 320}, {"PROGRAM", 321},
    {"PURGE", 322}, {"PWR_RECOVERY", 323}, {"RATIO", 324},
    {"REAL", 325}, {"REPEAT", 326}, {"RESTORE", 327}, {"RESULT", 328}, {"RESUME", 329}, {"RETURN", 330},
    {"ROUTINE", 331}, {"SIGNAL", 332}, {"SPEED", 333}, {"STOP", 334}, {"THEN", 335}, {"TO", 336},
    {"UNHOLD", 337}, {"UNINIT", 338}, {"UNTIL", 339}, {"VAR", 340}, {"VIA", 341}, {"WAIT", 342},
    {"WHEN", 343}, {"WHILE", 344}, {"WITH", 345},
};

namespace {

struct object_name {
  const char* name;
  // One bit for each object: AXIS3 gives 4. get_next_token stores it as the entry's value.
  uint32_t mask;
};
constexpr object_name objects[] = {{"AXIS1", 1}, {"AXIS2", 2}, {"AXIS3", 4}};

struct path_specifier {
  const char* name;
  char type;
  int number;
};
// Names are upper case because get_next_token compares them after upcase_string. POSITION is a
// keyword as well; the leading dot makes pattern 37 the longer match, so ".POSITION" gives
// specifier 8 and "POSITION" gives code 320.
constexpr path_specifier path_specifiers[] = {{"TERMTYPE", 'I', 1}, {"SPEED_OVR", 'I', 2}, {"UPLANE", 'I', 3},
                                              {"DIRECTION", 'I', 4}, {"ARC", 'I', 5}, {"CIRCLE", 'I', 6},
                                              {"MOTYPE", 'I', 7}, {"POSITION", 'P', 8}};

#define NAME "[A-Za-z0-9_]"
#define EXP "([Ee][+\\-]?[0-9]+)"
// The KPX patterns in priority order; their numbers are those yylook returns.
const match_rule kpx_rules[40] = {
    {"[!\"#%'?@\\\\^`|~_$\\x80-\\xff]"},     // 1 any other printable character
    {"&[^\\n][^\\n]*\\n"},                     // 2 text after "&"
    {"--[^\\n]*"},                             // 3 comment
    {"&\\n"},                                  // 4 continuation
    {"[ \\t\\f]"},                             // 5 blank, TAB, form feed (one at a time)
    {"\\n"},                                   // 6
    {"\\("}, {"\\)"}, {"\\*"}, {"\\+"}, {"\\."}, {","}, {"\\-"}, {"/"}, {":"}, {";"}, {"<"}, {"="}, {">"},
    {"\\{"}, {"\\}"}, {"\\["}, {"\\]"},       // 7-23
    {"::"}, {"<="}, {"<>"}, {">="}, {"\\.\\."},  // 24-28
    {":="},                                    // 29
    {"[0-9]+\\.[0-9]+" EXP "?"},               // 30
    {"\\.[0-9]+" EXP "?"},                     // 31
    {"[0-9]+\\." EXP "?|[0-9]+" EXP},          // 32
    {"[0-9]+"},                                // 33
    {"[0-9]+\\.\\.", false, 2},                // 34 digits before ".."
    {"\\$" NAME "+"},                          // 35 system variable
    {"[A-Za-z]" NAME "*"},                     // 36 name
    {"\\. *[A-Za-z]" NAME "*"},                // 37 path specifier
    {"\\. *\\$" NAME "+"},                     // 38 system variable of an object
    {"%INCLUDE <include file>", true},         // 39 unfilled include
    {" *%INCLUDE[ \\t]+" NAME "+", true},      // 40 include directive
};
#undef NAME
#undef EXP

// The patterns are compiled on the first call and kept, so later tokens pay nothing for it.
const match_program& kpx_program() {
  static const match_program program = compile_match_rules(kpx_rules, 40);
  return program;
}

lexer_state& lx() { return fe().lex; }

char_stream& current_stream() { return lx().streams[lx().depth]; }

// Pushed-back characters come first, last in first out, so the matcher must return its lookahead
// in reverse order of reading. They belong to the stream: an includer's unread characters wait
// there while the include is read.
int stream_get(char_stream& s) {
  if (!s.pushback.empty()) {
    int c = s.pushback.back();
    s.pushback.pop_back();
    return c;
  }
  if (s.ended) return -1;
  int c = -1;
  if (s.from_host) {
    front_host& h = fe().host;
    // A host must give bytes as 0 to 255, since a negative value is taken as the end of the text.
    c = h.next_program_char ? h.next_program_char(h.ctx) : -1;
  } else if (s.file) {
    c = std::fgetc(s.file.get());
    if (c == EOF) c = -1;
  }
  if (c < 0) {
    // A text whose last line lacks its LF (Ctrl-Z, read-only file) gets one here.
    if (s.last != '\n') {
      s.last = '\n';
      return '\n';
    }
    // Once set, the source is not asked again; only pushed-back characters can still come out of
    // this stream.
    s.ended = true;
    return -1;
  }
  s.last = c;
  return c & 0xff;
}

int lexer_get(void*) {
  int c = stream_get(current_stream());
  if (c == '\n') ++lx().line;
  return c;
}

// Takes back the count made by lexer_get, so lookahead across an LF leaves the line number where
// the token ends.
void lexer_unget(void*, int c) {
  if (c == '\n') --lx().line;
  current_stream().pushback.push_back(c);
}

// Assigning a fresh stream drops the file, the pushback and the flags together, so nothing of the
// old text leaks into the next one opened at this depth.
void close_stream(char_stream& s) { s = char_stream{}; }

// Twelve characters pass and thirteen do not. A "$" counts, as callers pass system variable names
// with it.
bool too_long(const char* name) { return std::strlen(name) > 12; }

// Lexical syntax errors: the heading through yyerror, then the message.
void lexical_error(int number, const char* text) {
  yyerror("");
  report_error(number, text);
}

// The entry's data type picks the conversion, so the entry must exist with its type before this is
// called.
void convert_cnst_value(int index, int record) {
  char value[12];
  get_cnst_value_string(record, value);
  if (get_id_data_type(index) == 'R')
    set_id_real_value(index, std::strtod(value, nullptr));
  else
    set_id_value(index, int32_t(std::strtol(value, nullptr, 10)));
}

// Decimal value of a digit text, held at 2147483647 when it is larger. The
// actions make up signed literals (-1 for ERROR[*] and ALL).
int32_t integer_value(const char* text, bool* overflow) {
  uint64_t v = 0;
  *overflow = false;
  const char* p = text;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + uint64_t(*p - '0');
    // Clamping after each digit also keeps v from wrapping on a long text: the next step starts
    // from 2147483647 again and is clamped again. "2147483648" gives 2147483647 with overflow set.
    if (v > 2147483647u) {
      *overflow = true;
      v = 2147483647u;
    }
  }
  return negative ? -int32_t(v) : int32_t(v);
}

// Skips "." and blanks before the name of patterns 37 and 38.
const char* after_dot(const char* text) {
  const char* p = text + 1;
  while (*p == ' ') ++p;
  return p;
}

// Makes the include the current stream. Both failures are found before depth and line change, so
// the includer stays current with its line count intact.
bool open_include(const std::string& name) {
  lexer_state& l = lx();
  if (l.depth >= INCLUDE_STREAMS - 1) {
    fatal_error(fatal::INCLUDE_DEPTH, name.c_str());
    return false;
  }
  const front_host& h = fe().host;
  // Done before the file is opened for reading, so that the reader sees the added LF. A checker
  // build leaves the file untouched.
  if (!h.checker_build) ensure_final_newline(name.c_str(), ".vn");
  std::string path = name + ".vn";
  FILE* f = dos::fopen(path.c_str(), "r");
  if (!f) {
    fatal_error(fatal::INCLUDE_OPEN, name.c_str());
    return false;
  }
  ++l.depth;
  char_stream& s = l.streams[l.depth];
  s = char_stream{};
  s.file.reset(f);
  s.name = path;
  // Include lines are numbered as the listing prints them: the directive's LF
  // has not been read yet.
  ++l.line;
  // Lets a directive on the first line of the include be accepted.
  l.line_start = true;
  if (h.include_opened) h.include_opened(h.ctx, l.depth);
  return true;
}

}  // namespace

void init_lexer() {
  lexer_state& l = lx();
  for (char_stream& s : l.streams) close_stream(s);
  l.depth = 0;
  l.line = 1;
  l.token[0] = '\0';
  l.token_length = 0;
  l.value = 0;
  l.open_blocks = 0;
  // The first line has no LF before it, yet a directive there must count as standing at the line
  // start.
  l.line_start = true;
  l.main_ended = false;
}

bool open_source_file(const char* base) {
  // Must come first: it clears all streams, including the name and source set below.
  init_lexer();
  char_stream& s = lx().streams[0];
  s.name = std::string(base) + ".vor";
  if (fe().host.next_program_char) {
    s.from_host = true;
    return true;
  }
  ensure_final_newline(base, ".vor");
  s.file.reset(dos::fopen(s.name.c_str(), "r"));
  return s.file != nullptr;
}

void close_source_files() {
  for (char_stream& s : lx().streams) close_stream(s);
  lx().depth = 0;
}

// Changes the text in place and touches ASCII letters only; bytes from 0x80 up stay as they are.
void upcase_string(char* text) {
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = char(*text - 'a' + 'A');
}

// The word must be upper case already. The scan stops at the first entry with a greater initial,
// so the groups must stay in letter order, while order inside a group is free (CENTER stands
// before CBC_DISABLE). "AXIS1" fails on reaching BEGIN.
const keyword* find_keyword(const char* word) {
  for (const keyword& k : keyword_table) {
    if (k.text[0] > word[0]) return nullptr;
    if (std::strcmp(k.text, word) == 0) return &k;
  }
  return nullptr;
}

int install_integer_literal(const char* text) {
  int i = 0;
  get__data_tbl_index(ENTRY_LITERAL, text, &i);
  bool overflow;
  // The overflow flag is dropped here; get_next_token makes its own check to report error 36, and
  // the clamped value is stored either way.
  int32_t v = integer_value(text, &overflow);
  set_id_data_type(i, 'I');
  set_id_kind(i, 'C');
  set_id_access(i, 'R');
  set_id_value(i, v);
  return i;
}

// Reads bytes 13 to 23 of the record and stops early at a blank or NUL. Eleven characters and the
// closing NUL fill the 12 bytes that out must have.
void get_cnst_value_string(int record, char* out) {
  const uint8_t* r = symbol_record(SYM_CNST, record);
  int n = 0;
  while (n < 11 && r[13 + n] != ' ' && r[13 + n] != '\0') {
    out[n] = char(r[13 + n]);
    ++n;
  }
  out[n] = '\0';
}

// Drops every include but leaves the main stream open and the line count as it stands.
void reset_include_depth() {
  lexer_state& l = lx();
  for (int d = 1; d < INCLUDE_STREAMS; ++d) close_stream(l.streams[d]);
  l.depth = 0;
}

int get_include_depth() { return lx().depth; }

void end_of_input() {
  if (lx().open_blocks != 0) report_error(209, "");
}

void ensure_final_newline(const char* base, const char* ext) {
  std::string path = std::string(base) + ext;
  // Binary mode, so that the last byte is seen as stored, whether LF, CR or Ctrl-Z.
  FILE* f = dos::fopen(path.c_str(), "r+b");
  if (!f) return;  // missing or not writable: the lexer supplies the LF
  std::vector<uint8_t> bytes;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  // A Ctrl-Z anywhere ends the text for a text-mode reader, so an LF appended after it would never
  // be read.
  bool text_ends_at_ctrl_z = std::memchr(bytes.data(), 0x1a, bytes.size()) != nullptr;
  if (!bytes.empty() && !text_ends_at_ctrl_z && bytes.back() != '\n' && bytes.back() != '\r') {
    // C requires a seek between reading and writing on the same stream, even when the position is
    // already the end.
    std::fseek(f, 0, SEEK_END);
    std::fputc('\n', f);
  }
  dos::fclose(f);
}

// "%include part1.x" gives "part1", as the name stops at the first character that cannot belong to
// it. A leading blank gives "", which agrees with error 210 in get_next_token. Lexer and listing
// must agree here, or their line numbers drift apart.
std::string include_directive_name(const char* line) {
  const char* p = line;
  while (*p == '\t') ++p;
  static constexpr char word[] = "%INCLUDE";
  for (int i = 0; word[i]; ++i, ++p)
    if (std::toupper(uint8_t(*p)) != word[i]) return "";
  if (*p != ' ' && *p != '\t') return "";
  while (*p == ' ' || *p == '\t') ++p;
  std::string name;
  while (std::isalnum(uint8_t(*p)) || *p == '_') name += *p++;
  if (name.size() > 64) name.resize(64);
  return name;
}

int yylook() {
  lexer_state& l = lx();
  match_input in{nullptr, lexer_get, lexer_unget};
  for (;;) {
    // A negative result means that no pattern fits; the loop then tries again with the characters
    // that follow.
    int rule = match_longest(kpx_program(), in, l.token, TOKEN_BUFFER, &l.token_length);
    if (rule > 0) return rule;
    if (rule == 0) return 0;
    // Control characters match no pattern and are skipped; an LF cannot be one.
    l.line_start = false;
  }
}

// Loops until a pattern yields a token; "continue" drops the current text. Reported errors mostly
// do not stop the scan, so one call may report several before it returns.
int get_next_token() {
  lexer_state& l = lx();
  for (;;) {
    // Further calls after the end keep giving 0 without lowering the line or reporting open blocks
    // a second time.
    if (l.main_ended) return 0;
    // Saved now because line_start is updated for this token before the include case needs the old
    // value.
    bool at_line_start = l.line_start;
    int rule = yylook();
    if (rule == 0) {
      if (l.depth > 0) {
        close_stream(l.streams[l.depth]);
        --l.depth;
        --l.line;
        l.line_start = false;  // the rest of the directive line follows
        const front_host& h = fe().host;
        if (h.include_closed) h.include_closed(h.ctx, l.depth);
        continue;
      }
      // The last LF has moved the count one past the final line; stepping back first puts a report
      // from end_of_input on that line.
      --l.line;
      l.main_ended = true;
      end_of_input();
      l.token[0] = '\0';
      return 0;
    }
    char* text = l.token;
    // These three patterns end with an LF. A TAB keeps the state, so TABs may precede a directive;
    // a blank clears it.
    if (rule == 2 || rule == 4 || rule == 6)
      l.line_start = true;
    else if (!(rule == 5 && text[0] == '\t'))
      l.line_start = false;

    switch (rule) {
      case 1: lexical_error(163, text); continue;
      case 2: lexical_error(164, text); continue;
      case 3: case 4: case 5: continue;
      case 6: l.value = tok::NEWLINE; return tok::NEWLINE;
      case 24: l.value = tok::LABEL_MARK; return tok::LABEL_MARK;
      case 25: l.value = tok::LE; return tok::LE;
      case 26: l.value = tok::NE; return tok::NE;
      case 27: l.value = tok::GE; return tok::GE;
      case 28: l.value = tok::RANGE; return tok::RANGE;
      case 29:
        // After the report the parser gets "=", so it can carry on as if that had been written.
        lexical_error(136, text);
        l.value = '=';
        return '=';
      case 30: case 31: case 32: {
        // The text is the key of the entry, so "1e5" and "1E5" must be spelled alike to share one.
        upcase_string(text);
        double v = std::strtod(text, nullptr);
        // Zero passes, as does anything between these bounds. "1E39" is reported as error 35 but
        // still entered and returned as a real literal.
        if (!(v == 0.0 || (v > 1.175494E-38 && v < 3.4028236E+38))) report_error(35, text);
        int i = 0;
        get__data_tbl_index(ENTRY_LITERAL, text, &i);
        set_id_data_type(i, 'R');
        set_id_kind(i, 'C');
        set_id_access(i, 'R');
        set_id_real_value(i, v);
        l.value = int16_t(i);
        return tok::REAL_LITERAL;
      }
      // In "1..5" pattern 34 matches more than the "1." of pattern 32, so the 1 is an integer and
      // not a real. integer_value stops at the first character that is not a digit.
      case 33: case 34: {
        bool overflow;
        integer_value(text, &overflow);
        if (overflow) report_error(36, text);
        l.value = int16_t(install_integer_literal(text));
        return tok::INTEGER_LITERAL;
      }
      case 35: {
        if (too_long(text)) report_error(37, text);
        upcase_string(text);
        int i = 0;
        get__data_tbl_index(ENTRY_SYSVAR, text, &i);
        l.value = int16_t(i);
        return tok::SYSVAR;
      }
      case 36: {
        if (too_long(text)) report_error(37, text);
        upcase_string(text);
        // Keywords are tried first, so a keyword can never become an identifier.
        if (const keyword* k = find_keyword(text)) {
          l.value = int16_t(k->code);
          return k->code;
        }
        int i = 0;
        // A CNST name is looked up before the objects, so a constant named AXIS1 hides the object
        // of that name.
        if (find_cnst_id(text) < 0) {
          for (const object_name& o : objects) {
            if (std::strcmp(o.name, text) != 0) continue;
            get__data_tbl_index(ENTRY_OBJECT, text, &i);
            set_id_kind(i, 'J');
            set_id_data_type(i, 'O');
            set_id_value(i, int32_t(o.mask));
            set_id_axis_mask(i, 1);
            l.value = int16_t(i);
            return tok::OBJECT;
          }
        }
        get__data_tbl_index(ENTRY_NAME, text, &i);
        // Needs the index from the call above, since the value is stored in that entry.
        if (fe().sym.last_cnst_record >= 0) convert_cnst_value(i, fe().sym.last_cnst_record);
        l.value = int16_t(i);
        return tok::ID;
      }
      case 37: {
        const char* name = after_dot(text);
        if (too_long(name)) report_error(37, name);
        upcase_string(text);
        name = after_dot(text);
        const path_specifier* spec = nullptr;
        for (const path_specifier& p : path_specifiers)
          if (std::strcmp(p.name, name) == 0) spec = &p;
        // An unknown name is reported and dropped, dot included; the parser sees neither.
        if (!spec) {
          lexical_error(223, text);
          continue;
        }
        // Entered under ".NAME", apart from any identifier of the same name.
        std::string entry = std::string(".") + spec->name;
        int i = 0;
        get__data_tbl_index(ENTRY_LITERAL, entry.c_str(), &i);
        set_id_kind(i, 'T');
        set_id_data_type(i, spec->type);
        set_id_access(i, 'R');
        set_id_value(i, spec->number);
        l.value = int16_t(i);
        return tok::PATH_SPECIFIER;
      }
      case 38: {
        upcase_string(text);
        std::string name = after_dot(text);
        if (too_long(name.c_str())) report_error(37, name.c_str());
        int i = 0;
        // Entered without the dot and blanks, under the same kind and spelling as pattern 35 uses;
        // only the token code tells the two uses apart.
        get__data_tbl_index(ENTRY_SYSVAR, name.c_str(), &i);
        l.value = int16_t(i);
        return tok::OBJECT_SYSVAR;
      }
      case 39:
        if (fe().host.checker_build) continue;
        // The editor's unfilled placeholder names no file: never opened.
        fatal_error(fatal::INCLUDE_OPEN, "<include file>");
        continue;
      case 40: {
        // text[0] is tested as well because the pattern itself takes leading blanks, so a match
        // can begin at the line start and still be indented.
        if (!at_line_start || text[0] == ' ') {
          report_error(210, "");
          continue;
        }
        std::string name = include_directive_name(text);
        // The loop then reads from the include; the rest of the directive line waits in the
        // includer's stream.
        open_include(name);
        continue;
      }
      default:  // 7-23: the character itself
        l.value = int16_t(uint8_t(text[0]));
        return uint8_t(text[0]);
    }
  }
}

int16_t token_value() { return lx().value; }
const char* get_token_text() { return lx().token; }
int get_line_number() { return lx().line; }
