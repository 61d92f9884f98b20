// Shared state of compiler pass 2 (modules main, init, codegen, output, lbld,
// mach, mbld). One run compiles one i-code file; everything here lives for the
// whole run.
#pragma once
#include <bit>
#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

#include "icd_symbol.h"

// ---- capacities ---------------------------------------------------------------------
constexpr uint32_t NAME_POOL_SIZE = 13312;   // bytes of the i-code file's name pool
constexpr uint32_t MAX_SYMBOLS = 1024;       // 28-byte symbol records
constexpr uint32_t CODE_ARRAY_WORDS = 30000; // 60000 bytes of generated code
constexpr int ICD_HEADER_WORDS = 8;
constexpr int SYMBOL_RECORD_SIZE = ICD_SYMBOL_BYTES;
constexpr int PROG_SYM_SIZE = 24;
constexpr int PATH_RECORD_SIZE = 38;
constexpr int PROG_INFO_SIZE = 72;           // header of control type 3
constexpr int SHORT_HEADER_SIZE = 50;        // header of the other control types
constexpr int FILE_BASE_LENGTH = 8;
constexpr int ROUTINE_SCOPES = 256;          // scope numbers are one byte

// Symbol records (icd_symbol_record) are read from the i-code file; the layout
// writes storage_offset and storage_class, the debug tables write value (path number).

// Layout of one routine's frame (indexed by the routine's scope number).
// Both are magnitudes in bytes below the frame pointer A4.
struct routine_frame {
  int32_t long_size = 0;    // the 4-byte locals (a multiple of 4); D6 = long_size / 4
  int32_t frame_size = 0;   // all locals, even; slot base of the routine (2 when 0)
};

// Header values shared by both object header forms (PC order here; the
// object writer lays them out big-endian).
struct object_header {
  int16_t control_type = 0;     // i-code header word 0
  uint8_t axis_t = 0;           // word 1 (low byte)
  uint8_t axes = 0;             // word 3 (low byte)
  uint32_t axis_b = 0;          // word 2
  uint32_t axis_f = 0;          // word 4
  uint32_t axis_r = 0;          // word 5
  uint32_t debug = 0;           // word 6
  uint16_t revision = 0;        // word 7
  char program_name[13] = {};   // name of symbol 0, at most 12 characters
  uint32_t data_size = 0;       // Data_arr bytes (even)
  uint32_t prog_sym_size = 0;   // 24 x entries
  uint32_t path_table_size = 0; // 38 x path records
  uint32_t total_size = 0;      // set by the object writer
};

struct prog_sym_entry {
  char name[13] = {};
  char storage_class = 0;
  uint16_t array_size = 0;
  char kind = 0;
  char data_type = 0;
  int16_t offset = 0;     // routines: own symbol index; others: storage offset
  int16_t scope = 0;      // sign-extended scope byte
};

struct path_record {
  uint16_t checksum = 0;
  char program_name[12] = {};
  char name[12] = {};
  uint16_t number = 0;
  uint16_t node_size = 0;
  int16_t axis_mask = 0;
};

struct pass2_state {
  // command line
  std::string base;                 // file base, at most 8 characters
  bool append_listing = false;      // -l
  bool keep_icd = false;            // -p

  // i-code file
  int32_t control_type = 0;         // header word 0, sign-extended
  int32_t icd_header[ICD_HEADER_WORDS] = {};
  std::vector<char> pool;           // the name pool as read (size <= NAME_POOL_SIZE)
  std::vector<icd_symbol_record> symbols;
  std::vector<int32_t> icode;       // the i-code words; codegen marks labels in place

  // generated code
  uint16_t code[CODE_ARRAY_WORDS] = {};
  uint32_t code_count = 0;          // words in use; word 0 step-chain head, word 1 zero
  uint32_t step_count = 0;          // program steps emitted (summary line 5)

  // data layout
  uint32_t data_long_size = 0;      // the 4-byte area at the start of Data_arr
  routine_frame frames[ROUTINE_SCOPES];
  object_header header;
  std::vector<prog_sym_entry> prog_syms;
  std::vector<path_record> paths;

  // summary text shown at the end (or above a fatal error)
  std::string summary;
};

extern pass2_state p2;
// Back to the state of a fresh run (tests run several in one process).
void reset_pass2_state();

// Name of symbol i; the reader has checked that every name ends inside the pool.
const char* symbol_name(uint32_t i);

// ---- fatal errors ----------------------------------------------------------------------
// Thrown by pass2_fatal after the error box was shown; pass2_main turns it into
// the exit code.
struct pass2_exit {
  int code;
};
// Appends "FATAL ERROR: \n", "<module> : <line>\r\n" and the text of error n to the
// summary, shows it in the error box and ends the run with exit code 1.
[[noreturn]] void pass2_fatal(int n, std::source_location where = std::source_location::current());

// ---- code generation (modules codegen, lbld, mbld, mach) --------------------------------
// Registers the statement and expression operator handlers (once, at start).
void init_lbld_table();
void init_mbld_table();
// Clears the label and reference tables and marks the positions of statement labels.
void init_codegen();
// Walks p2.icode from the start, appending to p2.code after the two leading words
// that the driver emits, back-patches the labels, and counts p2.step_count.
void generate_code();

// ---- screen --------------------------------------------------------------------------
// The driver's few screen calls, kept behind one table so that the driver also
// runs without a terminal. The program installs the HI library's table
// (hi_pass2_screen); until then nothing is shown.
struct pass2_screen {
  void (*start)();                         // screen start-up without the status line
  int (*show_info)(const char* text);      // information window at row 5, column 54
  void (*close_info)(int handle);
  void (*show_summary)(const char* text);  // box at row 8, column 8; waits for a key
  void (*show_error)(const char* text);    // error box at row 8, column 8; waits for a key
  void (*finish)();                        // end of the program: the picture stays
};
extern pass2_screen p2_screen;
extern const pass2_screen hi_pass2_screen;

// ---- driver, reader and layout (modules main, init) --------------------------------------
int pass2_main(int argc, char** argv);
void read_icode_file();          // reads <base>.icd into p2
void layout_data();              // globals, locals, parameters
int32_t symbol_size(const icd_symbol_record& s);
int32_t element_size(const icd_symbol_record& s);
int32_t position_size(uint8_t mask);
void build_debug_tables();
void sort_prog_sym();
// Appends summary line n, formatted (C printf rules) with up to two values.
void add_message_line(int line, ...);

// ---- object file (module output) ---------------------------------------------------------
// The whole .qob image of the current state (total size and checksums included).
std::vector<uint8_t> build_object_image();
void write_object_file();        // saves <base>.qob
