// KPX lexer: tokens, keywords, include files.
#pragma once
#include <cstdint>
#include "front.h"

// Token codes (yacc numbering; single characters are their own codes, 0 is the
// end of input, 256 the parser's error token).
namespace tok {
constexpr int END_OF_INPUT = 0, ERROR = 256;
constexpr int ID = 257, OBJECT_SYSVAR = 258, SYSVAR = 259, OBJECT = 260, PATH_SPECIFIER = 261,
              REAL_LITERAL = 262, INTEGER_LITERAL = 263, LABEL_MARK = 264, NEWLINE = 265, RANGE = 266;
constexpr int ABORT = 267, ALL = 268, ALONG = 269, ARM = 270, ARRAY = 271, AT = 272, BEGIN = 273,
              BOOLEAN = 274, BY = 275, CANCEL = 276, CBC_DISABLE = 277, CENTER = 278, CCW = 279,
              COMOVE = 280, CONDITION = 281, CONST = 282, CONTINUE = 283, COORDINATED = 284, CW = 285,
              DELAY = 286, DISABLE = 287, DO = 288, DOWNTO = 289, ELSE = 290, ENABLE = 291, END = 292,
              ENDCOMOVE = 293, ENDCONDITION = 294, ENDFOR = 295, ENDIF = 296, ENDMOVE = 297,
              ENDMONITOR = 298, ENDRATIO = 299, ENDWHEN = 300, ENDWHILE = 301, ERROR_KW = 302,
              EVENT = 303, FOR = 304, FULL = 305, GO = 306, GOTO = 307, HOLD = 308, IF = 309,
              INDEPENDENT = 310, INTEGER = 311, MONITOR = 312, MOVE = 313, NODE = 314, NOPAUSE = 315,
              NOWAIT = 316, OF = 317, PATH = 318, PAUSE = 319, POSITION = 320, PROGRAM = 321, PURGE = 322,
              PWR_RECOVERY = 323, RATIO = 324, REAL = 325, REPEAT = 326, RESTORE = 327, RESULT = 328,
              RESUME = 329, RETURN = 330, ROUTINE = 331, SIGNAL = 332, SPEED = 333, STOP = 334,
              THEN = 335, TO = 336, UNHOLD = 337, UNINIT = 338, UNTIL = 339, VAR = 340, VIA = 341,
              WAIT = 342, WHEN = 343, WHILE = 344, WITH = 345;
constexpr int NE = 346, LE = 347, GE = 348;  // 349 and 350 are reserved
constexpr int OR = 351, AND = 352, DIV = 353, MOD = 354, NOT = 355;
}  // namespace tok

struct keyword {
  const char* text;
  int code;
};
// The 84 keywords, grouped by first letter.
extern const keyword keyword_table[84];

// Opens <base>.vor as the main source (after ensure_final_newline); false when it
// cannot be opened. With a host character source the host feeds the text instead.
bool open_source_file(const char* base);
void close_source_files();

// The parser's token function: the next token code, 0 at the end of the main
// source. The token value is left in token_value().
int get_next_token();
int16_t token_value();
// The pattern matcher: the number of the pattern matched (1-40), 0 at the end of
// input; the text is left in the token buffer.
int yylook();
const char* get_token_text();
int get_line_number();

void upcase_string(char* text);
// The keyword entry of an upper-cased word, or null.
const keyword* find_keyword(const char* word);
// Enters or finds the INTEGER literal of a decimal text; its data-table index.
int install_integer_literal(const char* text);
// The value text of a CNST record (up to 11 characters, to the first blank).
void get_cnst_value_string(int record, char* out /* at least 12 bytes */);
void reset_include_depth();
int get_include_depth();
void end_of_input();
// Appends a LF to <base><ext> when its last byte is neither LF nor CR. The file
// is opened read-write and never created; a text ending in Ctrl-Z, or a file that
// cannot be opened for writing, is left as it is (the lexer supplies the LF).
void ensure_final_newline(const char* base, const char* ext);

// The include directive test shared by the lexer and the listing: a line that
// holds nothing but TABs before "%INCLUDE" (any case), blanks or TABs and a name
// of name characters. Gives the name (at most 64 characters) or "".
std::string include_directive_name(const char* line);

// Resets the lexer (line 1, no streams, depth 0).
void init_lexer();
