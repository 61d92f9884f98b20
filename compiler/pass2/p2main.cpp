// Module main of GRVORCM2: options, the main sequence, the summary and the
// fatal-error path.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "pass2.h"
#include "zem/dos.h"

// Drives the second pass: it parses the options, reads the intermediate code, lays out data,
// generates code, writes the object file and reports a summary. The steps pass their results
// through the global p2, so their order in pass2_main is fixed. Summary text collects in
// p2.summary as the steps finish. An error at any step goes through pass2_fatal, which shows the
// text and throws pass2_exit; pass2_main turns that into the exit code.
pass2_state p2;

namespace {

// Lines 0-12 make up the summary, 13 opens every fatal error, 13 + n is the
// text of fatal error n.
constexpr const char* message[] = {
    "Compile Completed Without Errors\n",
    "KPX COMPILER PASS 2 \n   Revision 2.00  \n   File: %s \n",
    "Program Name:\t%s \n\n",
    "Number of Symbols:   %5.0ld \n",
    "ZEM-760 Code Size:   %5.0ld bytes\n",
    "Program Steps:       %5.0ld \n",
    "Static Data Size:    %5.0ld bytes\n",
    "Debug Symbol Size:   %5.0ld bytes\n",
    "Total File Size:     %5.0ld bytes\n\n",
    "ZEM-740 Code Size:   %5.0ld bytes\n",
    "Path Data Size:      %5.0ld bytes\n",
    "ZEM-730 Code Size:   %5.0ld bytes\n",
    "ZEM-740X Code Size: %5.0ld bytes\n",
    "FATAL ERROR: \n",
    "Illegal option",
    "KPX file name needed",
    "Cannot Convert Hex Number",
    "Cannt open file",
    "Symbol size too big",
    "30 WHEN at most",
    "Data table size too large",
    "Reading table Error",
    "Icode size too big",
    "Reading icode Error",
    "Error in writing .QOB",
    "Error in backpatching",
    "Allocate memory failed",
    "Parameter releasing Error",
    "Illegal address register",
    "MC ADD error",
    "Run out of tmpid",
    "illegal dn",
    "Error in getting array address",
    "size too big for data register",
    "Cannt close file",
    "stack_long not modulo 4",
    "Cannt delete .icd",
    "Cannt re-read .QOB",
    "Illegal id type",
    "Illegal data type",
    "Register saving error",
    "No $sys_var arrays",
    "Temperary data left",
    "Cannt release unused temp",
    "MC ADDQ/SUBQ error",
    "Illegal position class",
    "MC MOVEQ error",
    "Illegal SYSID",
    "Wrong operator",
    "Array from data table only",
    "Dn needed",
    "Illegal operator",
    "Illegal logic_idx",
    "REF_SIZE too small",
};
constexpr int FATAL_LINE = 13;
constexpr int FATAL_COUNT = 40;
// Ties the table to the numbering: 14 + 40 entries. Fatal 11 reads message[24], so a text inserted
// in the middle shifts every later error number, and a new one at the end needs a higher
// FATAL_COUNT.
static_assert(sizeof message / sizeof message[0] == FATAL_LINE + 1 + FATAL_COUNT);

constexpr const char* OPTIONS = "inwvdlpc:";

int info_handle = 0;  // the window of step 3, 0 when not open

// "p2main.cpp" -> "main", "init.cpp" -> "init": the module named in a fatal error.
std::string module_name(const char* file) {
  // The directory goes first, because a dot in it, as in "../p2main.cpp", would otherwise end the
  // name too early.
  std::string_view f(file);
  if (auto slash = f.find_last_of("/\\"); slash != f.npos) f.remove_prefix(slash + 1);
  if (auto dot = f.find('.'); dot != f.npos) f = f.substr(0, dot);
  if (f.starts_with("p2")) f.remove_prefix(2);
  return std::string(f);
}

// Options: each a separate argument whose second character is the letter.
// An argument without '-' is the file base; "--" or an empty argument ends the scan.
void next_option(int argc, char** argv) {
  int i = 1;
  for (; i < argc; ++i) {
    const char* a = argv[i];
    // The index is not advanced, so an empty argument is still left over after the loop and ends
    // in fatal 2.
    if (a[0] == '\0') break;
    if (std::strcmp(a, "--") == 0) {
      ++i;
      break;
    }
    if (a[0] != '-') {
      // With several bases the last one wins, and each is cut to FILE_BASE_LENGTH characters.
      // Options may follow the base.
      p2.base.assign(a, strnlen(a, FILE_BASE_LENGTH));
      continue;
    }
    char letter = a[1];
    // strchr would also find the terminator and the colon, so a lone "-" and "-:" are excluded
    // beforehand. 'c' is in the list but is rejected here too.
    const char* known = letter != '\0' && letter != ':' ? std::strchr(OPTIONS, letter) : nullptr;
    if (known == nullptr || letter == 'c') pass2_fatal(1);
    if (letter == 'l') p2.append_listing = true;
    if (letter == 'p') p2.keep_icd = true;
    // -i -n -w -v -d belong to pass 1.
  }
  // Anything after "--" counts as left over, so the base must come before it.
  if (i < argc || p2.base.empty()) pass2_fatal(2);
}

// The listing keeps its bytes; the summary is added in DOS text form.
void append_listing() {
  std::string path = p2.base + ".lis";
  std::vector<uint8_t> bytes;
  // A missing listing is no error: the summary then starts a new file. An existing one that cannot
  // be read is fatal, so it is not replaced by the summary alone.
  if (dos::exists(path.c_str()) && dos::read_file(path.c_str(), bytes) != 0) pass2_fatal(4);
  for (char c : p2.summary) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(uint8_t(c));
  }
  if (dos::replace_file(path.c_str(), bytes) != 0) pass2_fatal(4);
}

void delete_icd_file() {
  std::string path = p2.base + ".icd";
  if (dos::remove(path.c_str()) != 0) pass2_fatal(23);
}

void add_size_lines() {
  const object_header& h = p2.header;
  int code_line;
  switch (p2.control_type) {
    case 3: code_line = 4; break;
    case 1: code_line = 9; break;
    case 2: code_line = 12; break;
    case 5: code_line = 11; break;
    // Other control types get no size lines at all.
    default: return;
  }
  // code_count is in 16-bit words, so 100 words are reported as 200 bytes, without the file
  // header.
  add_message_line(code_line, long(2 * p2.code_count));
  add_message_line(6, long(h.data_size));
  add_message_line(7, long(h.prog_sym_size));
  if (p2.control_type == 3) add_message_line(10, long(h.path_table_size));
}

}  // namespace

// No screen until the program installs one (main.cpp installs the HI library's).
pass2_screen p2_screen{[] {}, [](const char*) { return 0; }, [](int) {}, [](const char*) {}, [](const char*) {},
                       [] {}};

// Lets pass2_main run more than once in a process; info_handle lives outside p2 and needs its own
// reset.
void reset_pass2_state() {
  p2 = pass2_state{};
  info_handle = 0;
}

// The arguments must match the format of the chosen line; the %ld lines need a long, hence the
// casts at the callers. Text beyond 159 characters is cut.
void add_message_line(int line, ...) {
  char text[160];
  va_list ap;
  va_start(ap, line);
  std::vsnprintf(text, sizeof text, message[line], ap);
  va_end(ap);
  p2.summary += text;
}

// Does not return, and callers rely on that to stop. The error is added to whatever summary has
// been collected so far, and an n outside 1 to 40 leaves out the descriptive text. It must run
// inside the try block of pass2_main, which catches the exception.
void pass2_fatal(int n, std::source_location where) {
  p2.summary += message[FATAL_LINE];
  char place[96];
  std::snprintf(place, sizeof place, "%s : %d\r\n", module_name(where.file_name()).c_str(), int(where.line()));
  p2.summary += place;
  if (n >= 1 && n <= FATAL_COUNT) p2.summary += message[FATAL_LINE + n];
  p2_screen.show_error(p2.summary.c_str());
  if (info_handle != 0) p2_screen.close_info(info_handle);
  info_handle = 0;
  throw pass2_exit{1};
}

int pass2_main(int argc, char** argv) {
  reset_pass2_state();
  int code = 0;
  try {
    p2_screen.start();
    init_lbld_table();
    init_mbld_table();
    next_option(argc, argv);

    add_message_line(1, p2.base.c_str());
    info_handle = p2_screen.show_info(p2.summary.c_str());
    // The banner is for the info window only; clearing it keeps it out of the listing and the
    // final summary.
    p2.summary.clear();

    read_icode_file();
    // Symbol 0 supplies the program name. Clearing the field and copying one byte less than its
    // size guarantees a terminator, whatever the name's length.
    std::memset(p2.header.program_name, 0, sizeof p2.header.program_name);
    std::strncpy(p2.header.program_name, symbol_name(0), sizeof p2.header.program_name - 1);

    layout_data();
    build_debug_tables();
    sort_prog_sym();

    init_codegen();
    p2.code[0] = 0;  // head of the program-step chain
    p2.code[1] = 0;
    // Generated code is therefore placed from word 2 on, behind the two zero words of the chain
    // head.
    p2.code_count = 2;
    generate_code();

    add_message_line(2, p2.header.program_name);
    add_message_line(3, long(p2.prog_syms.size()));
    add_message_line(5, long(p2.step_count));
    add_size_lines();

    write_object_file();
    // The total size is known only once write_object_file has built the image.
    add_message_line(8, long(p2.header.total_size));
    add_message_line(0);

    if (p2.append_listing) append_listing();
    p2_screen.show_summary(p2.summary.c_str());
    if (info_handle != 0) p2_screen.close_info(info_handle);
    info_handle = 0;

    // Comes last, so a fatal error in an earlier step leaves the .icd file in place. A failed
    // delete still gives exit code 1, although the object file is already written.
    if (!p2.keep_icd) delete_icd_file();
  } catch (const pass2_exit& e) {
    code = e.code;
  }
  // Outside the try block, so the screen is closed down after a fatal error as well.
  p2_screen.finish();
  return code;
}
