// The KPX front end's state and its host.
//
// Every table, counter and buffer of the front end lives in one front_state
// record, so that the compiler's pass 1 and the editor's checker can run the same
// code: a build chooses its host record (screen, files, call-backs), never a fork
// of the source. Nothing survives a reset outside this record.
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "icd_symbol.h"

// A stream of the DOS layer, closed with it.
struct file_closer {
  void operator()(FILE* f) const;
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

// ---- the host: what the build binds ---------------------------------------------
// Every pointer may be null; a null entry means "the pass-1 default" (nothing
// shown for screen entries, the file for the source, the system clock).
struct front_host {
  void* ctx = nullptr;

  // Rebinding of the three error entries (the editor's checker). When set, the
  // front end calls these instead of its own recording.
  void (*report_error)(void* ctx, int number, const char* detail) = nullptr;
  void (*yyerror)(void* ctx, const char* text) = nullptr;
  // Returns true when the front end should carry on (the checker does so for
  // code 15 only); false, or no entry, ends the run (a front_fatal is thrown).
  bool (*fatal_error)(void* ctx, int code, const char* detail) = nullptr;

  // Main-source characters (the checker's next_program_char): -1 at the end.
  // When null the lexer reads the file opened by open_source_file.
  int (*next_program_char)(void* ctx) = nullptr;
  // The checker build: include files are opened without ensure_final_newline,
  // the unfilled "<include file>" directive is skipped without a report.
  bool checker_build = false;
  // Called when an include file opens (depth after the open) and closes.
  void (*include_opened)(void* ctx, int depth) = nullptr;
  void (*include_closed)(void* ctx, int depth) = nullptr;

  // Screen of the pass-1 build: the error windows and the boxes.
  // open_error_windows returns 0, or -1/-2/-3 for the window that failed.
  int (*open_error_windows)(void* ctx) = nullptr;
  void (*error_window_text)(void* ctx, const char* text) = nullptr;
  void (*close_error_windows)(void* ctx) = nullptr;
  // An error box waiting for a key (totals, fatal errors).
  void (*show_error_box)(void* ctx, const char* text) = nullptr;
  // Information boxes (banner, "Creating list file..."): a handle, or -1.
  int (*show_info_box)(void* ctx, const char* text) = nullptr;
  void (*remove_info_box)(void* ctx, int handle) = nullptr;
  // Called once a fatal error has been shown, before the run ends: remove the
  // banner and listing boxes.
  void (*fatal_cleanup)(void* ctx) = nullptr;

  // Local time for the listing heading (tests fix it).
  void (*local_time)(void* ctx, std::tm* out) = nullptr;
};

// Thrown by fatal_error when the run ends; the driver catches it and exits 1.
struct front_fatal {
  int code;
};

// ---- switches (the command line of pass 1, the editor's variables in the checker) --
struct front_switches {
  int16_t axes = 0;            // -a
  uint32_t configured = 0;     // -b
  int16_t control_type = 0;    // -c
  uint32_t default_object = 0; // -f
  uint32_t r_value = 0;        // -r
  int16_t t_value = 0;         // -t
  bool debug = false;          // -d
  bool warnings = false;       // -g
  bool include_listing = false;// -i
  bool listing = false;        // -l
  bool verbose = false;        // -v
  int page_width = 80;         // 80, or 120 with -w
  int page_length = 58;        // 58, or 64 with -n
  std::string file_base;       // without extension
  // Revision text (CONFIG.USR offset 253) and number (offset 260).
  std::string system_revision;
  int16_t revision_number = 0;
  // Axis mask of the default object: a*a - a + 1.
  uint32_t axis_mask() const { return axes > 0 ? uint32_t(axes * axes - axes + 1) : 0; }
};

// ---- system symbol files -------------------------------------------------------------
enum symbol_file_kind { SYM_PDEF = 0, SYM_SSYM, SYM_LSYM, SYM_ICBI, SYM_CNST, SYM_FILES };
constexpr int PDEF_RECORD = 16, SSYM_RECORD = 25, LSYM_RECORD = 30, ICBI_RECORD = 19, CNST_RECORD = 26;

struct symbol_file {
  std::vector<uint8_t> buffer;  // the record bytes, "*", NUL
  uint32_t count = 0;           // record bytes
  int records = 0;              // whole records
  int record_length = 0;
};

// Built-in queue: LSYM routines entered so far {data-table index, LSYM record}.
constexpr int BI_QUEUE = 100;
struct bi_entry {
  int16_t index;
  int16_t record;
};

// ---- symbol tables ---------------------------------------------------------------------
constexpr int DATA_TABLE = 1024, HASH_TABLE = 512, HASH_CHAINS = 97, NAME_POOL = 13312, UNDECLARED_Q = 256;

// One data-table entry, kept in the form of the 28-byte .icd record.
using data_entry = icd_symbol_record;
constexpr int DATA_RECORD = ICD_SYMBOL_BYTES;

struct hash_entry {
  uint16_t scope = 0;
  int16_t index = 0;           // data-table index
  uint16_t name = 0;           // offset of the name in the pool
  int16_t next = -1;           // next hash entry of the chain, -1 at the end
};

struct undeclared_entry {
  int16_t index;
  uint16_t name;
};

struct symtab_state {
  std::vector<data_entry> data;        // DATA_TABLE entries
  std::vector<hash_entry> hash;        // HASH_TABLE entries
  std::vector<char> pool;              // NAME_POOL bytes
  std::vector<undeclared_entry> queue; // UNDECLARED_Q places
  int16_t heads[HASH_CHAINS];
  int data_count = 0, hash_count = 0, pool_used = 0, queue_count = 0;
  int current_scope = 0, last_scope = 0, saved_hash_count = 0;
  int context = 4;             // look-up context 1-7
  bool defining = false;       // contexts 2, 3, 6: a name is being defined
  bool after_main = false;     // the main program has ended (set by the actions)
  int last_cnst_record = -1;   // CNST record the last look-up filled an entry from
};

// ---- lexer --------------------------------------------------------------------------------
constexpr int TOKEN_BUFFER = 200, INCLUDE_STREAMS = 4;

struct char_stream {
  file_ptr file;               // text-mode file, or null for the host's source
  bool from_host = false;
  std::string name;            // "<base>.vor" or "<name>.vn"
  std::vector<int> pushback;   // characters given back by the matcher
  int last = '\n';             // last character delivered (for the logical final LF)
  bool ended = false;
};

struct lexer_state {
  char_stream streams[INCLUDE_STREAMS];
  int depth = 0;               // open include files
  int line = 1;
  char token[TOKEN_BUFFER] = {};
  int token_length = 0;        // full length, may exceed the buffer
  int16_t value = 0;           // token value for the parser
  int open_blocks = 0;         // kept by the rule actions
  bool line_start = true;      // nothing but TABs since the last LF
  bool main_ended = false;     // token 0 was given at the end of the main source
};

// ---- errors and listing ----------------------------------------------------------------------
struct error_record {
  uint16_t line;
  uint16_t number;
  uint16_t kind;               // 1 warning, 2 semantic, 3 syntax
  char detail[13];
};

struct error_state {
  int errors = 0, warnings = 0;
  bool parser_reported = false;
  bool limit_pending = false;  // a syntax heading took the count to the limit
  bool occurred[256] = {};
  std::vector<error_record> records;
  size_t record_capacity = 50;
  bool windows_open = false;
  file_ptr error_file;         // ERRORS.ERR, from the first report
};

// ---- the whole front end ---------------------------------------------------------------------
struct front_state {
  front_host host;
  front_switches sw;
  symbol_file files[SYM_FILES];
  std::vector<bi_entry> bi_queue;
  symtab_state sym;
  lexer_state lex;
  error_state err;
  // Step buffer (-d): source lines that received a STEP mark; entry 0 holds 0.
  std::vector<uint16_t> step_buffer;
};

// The state every front-end function works on. A build makes its own record
// and makes it current; the default record serves pass 1.
front_state& fe();
void set_front_state(front_state* state);
