// Errors of the front end: reports, ERRORS.ERR, the listing, totals and fatal boxes.
#pragma once
#include "front.h"

// Fatal error codes.
namespace fatal {
constexpr int INTERNAL = 1, BUFFER = 2, READ = 3, OPEN = 4, CLOSE = 5, ROUTINES = 6, MAX_ERRORS = 7,
              OPERATOR = 8, INVALID_SWITCH = 9, UNRECOGNIZED_SWITCH = 10, SECOND_BASE = 11, REWIND = 12,
              INCLUDE_DEPTH = 13, ALLOCATION = 14, INCLUDE_OPEN = 15, SOURCE_OPEN = 16, LIST_OPEN = 17,
              ICODE_OPEN = 18, AXIS_CONFIG = 19;
}

// The 248 texts: fatal error k is entry k, warning or error n is entry n + 20.
extern const char* const message_table[248];
const char* fatal_text(int code);
const char* error_text(int number);
// 1 warning (1-8), 2 semantic (9-133), 3 syntax (134 and above).
int error_kind(int number);
// Prefixes of the listing per control type ("" for others).
const char* error_prefix(int control_type);
const char* warning_prefix(int control_type);

void init_error_handler();
// Records one warning or error; the detail text is copied.
void report_error(int number, const char* detail);
// The parser's error entry ("syntax error", "yacc stack overflow", or "" from the lexer).
void yyerror(const char* text);
// Shows the fatal box and ends the run (throws front_fatal); returns only when
// the host's fatal entry asks to carry on.
void fatal_error(int code, const char* detail);
// After the parse: fires the error limit when a syntax heading reached it.
void check_error_limit();
// Totals box and error windows closed (when anything was reported).
void show_totals_box();
// Closes ERRORS.ERR.
void close_error_file();
int get_error_count();
int get_warning_count();

// Writes <base>.lis (with -l) from the source, the records and the step buffer.
void write_listing();
// The box text of the totals and of a fatal error.
std::string totals_box_text();
std::string fatal_box_text(int code, const char* detail);
