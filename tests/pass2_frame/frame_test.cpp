// The frame of pass 2: i-code reader, storage layout, debug tables, object
// file, summary and command line. The i-code files carry no words, so the code
// array holds only its two leading words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "icd_builder.h"
#include "pass2.h"
#include "zem/dos.h"
#include "zem/endian.h"

namespace fs = std::filesystem;

namespace {

// What the driver put on the screen.
struct screen_record {
  // The screen is reached through handlers without a context argument, so the record has to be a
  // global. Tests that run the pass several times reset it before each run, or the counts and
  // texts of earlier runs would add up.
  std::vector<std::string> infos, summaries, errors;
  int opened = 0, closed = 0;
} shown;

// The entries are matched by position to the members of pass2_screen, so a change of order there
// must be repeated here. Opening an information box returns the running count as its handle, 1 for
// the first, and closing one just counts.
const pass2_screen recording_screen{
    [] {},
    [](const char* t) {
      shown.infos.push_back(t);
      return ++shown.opened;
    },
    [](int) { ++shown.closed; },
    [](const char* t) { shown.summaries.push_back(t); },
    [](const char* t) { shown.errors.push_back(t); },
    [] {},
};

// Adds the bytes from "from" up to but not including "to", modulo 2 to the power 32. The object
// file's checksums are compared against this sum.
uint32_t sum_bytes(const std::vector<uint8_t>& b, size_t from, size_t to) {
  uint32_t s = 0;
  for (size_t i = from; i < to; ++i) s += b[i];
  return s;
}

// Gives each test an empty disk of its own and a recording screen, then runs the whole pass
// through its main function. Tests look at the files left behind, at the shown record and at the
// global p2.
struct frame : ::testing::Test {
  fs::path root;

  void SetUp() override {
    // mkdtemp writes the chosen name into its argument, so this has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/p2frameXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    fs::create_directories(root / "C" / "WORK");
    // ZEMPC names the directory that stands for the PC's disks, with drive C as its subdirectory
    // C. Both must exist before the change to C:\WORK can succeed.
    setenv("ZEMPC", root.c_str(), 1);
    ASSERT_EQ(dos::chdir("C:\\WORK"), 0);
    dos::clear_faults();
    shown = {};
    p2_screen = recording_screen;
  }
  void TearDown() override {
    // A fault that was armed but never hit would otherwise go off in the next test.
    dos::clear_faults();
    // With an error code, remove_all does not throw if the clean-up fails.
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void put(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(dos::replace_file(name.c_str(), bytes), 0);
  }
  // Files are written here as .icd and looked up elsewhere as .ICD; the tests depend on the dos
  // layer treating the two as one name.
  void put_icd(const icd_builder& b, const std::string& base = "PROG") { put(base + ".icd", b.bytes()); }
  bool has(const std::string& name) { return dos::exists(name.c_str()); }
  std::vector<uint8_t> get(const std::string& name) {
    std::vector<uint8_t> b;
    EXPECT_EQ(dos::read_file(name.c_str(), b), 0) << name;
    return b;
  }
  // The program name is put in front before any pointer is taken, because growing the vector could
  // move the strings. As for a real main, a null pointer ends argv and is not counted in argc.
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), "GRVORCM2");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return pass2_main(int(args.size()), argv.data());
  }
  // The run ends with the fatal error's text, raised from the named module, and
  // writes no object.
  void expect_fatal(const std::string& text, const std::string& module, const std::string& before = "") {
    // The text is checked in two pieces: the head up to the module name and the message after the
    // first CR LF. What stands between them is left unchecked. The parameter "before" holds
    // summary text that was already collected when the error came.
    ASSERT_EQ(shown.errors.size(), 1u);
    const std::string& e = shown.errors[0];
    std::string head = before + "FATAL ERROR: \n" + module + " : ";
    EXPECT_EQ(e.substr(0, head.size()), head) << e;
    // Without a CR LF, find returns npos and the addition of 2 wraps round to 1, so the comparison
    // below would start at the second character.
    EXPECT_NE(e.find("\r\n"), std::string::npos);
    EXPECT_EQ(e.substr(e.find("\r\n") + 2), text) << e;
    EXPECT_TRUE(shown.summaries.empty());
    // Any information box that was opened must be closed again on the way out of a fatal error.
    EXPECT_EQ(shown.opened, shown.closed);
  }
};

// A program with every kind of global, a PATH variable, a literal, and a
// procedure with a parameter and locals; two symbols share the name X.
icd_builder full_program(int control_type) {
  // The header words have distinct bytes, so a field stored at the wrong place or in the wrong
  // byte order shows up in the comparison. The builder supplies PROG as symbol 0; with the eleven
  // added here there are twelve, and without the literal 7 the object lists eleven.
  icd_builder b(control_type);
  b.header[1] = 0x102;        // t: low byte only
  b.header[2] = 0x11223344;   // b
  b.header[3] = 3;            // a
  b.header[4] = 0x55667788;   // f
  b.header[5] = -1;           // r
  b.header[6] = 1;            // debug
  b.header[7] = 0x1234;       // revision
  b.add({.name = "ZETA", .kind = 'V', .type = 'I'});
  b.add({.name = "ARR", .kind = 'A', .type = 'E', .array_size = 2});
  b.add({.name = "POS", .kind = 'V', .type = 'P', .axis_mask = 0x05});
  b.add({.name = "FLAG", .kind = 'V', .type = 'B'});
  b.add({.name = "BITS", .kind = 'A', .type = 'L', .array_size = 2});
  b.add({.name = "PTH", .kind = 'V', .type = 'A', .axis_mask = 0x03});
  b.add({.name = "7", .kind = 'C', .type = 'I', .value = 7});
  b.add({.name = "SUB", .kind = 'P', .type = '0', .own_scope = 1, .param_count = 1});
  b.add({.name = "X", .kind = 'M', .type = 'I', .scope = 1});
  b.add({.name = "X", .kind = 'V', .type = 'I', .scope = 1});
  b.add({.name = "B1", .kind = 'V', .type = 'B', .scope = 1});
  return b;
}

// Lays out one 24-byte entry with big-endian numbers. The name fills at most 12 bytes and byte 12
// stays zero, so a name of full length still ends in a NUL. Negative offsets are stored in two's
// complement: -5 becomes FF FB.
void add_prog_sym(std::vector<uint8_t>& f, const char* name, char cls, uint16_t size, char kind, char type,
                  int16_t offset, int16_t scope) {
  uint8_t r[24] = {};
  std::strncpy(reinterpret_cast<char*>(r), name, 12);
  r[13] = uint8_t(cls);
  zem::put_be16(r + 14, size);
  r[16] = uint8_t(kind);
  r[17] = uint8_t(type);
  zem::put_be16(r + 20, uint16_t(offset));
  zem::put_be16(r + 22, uint16_t(scope));
  f.insert(f.end(), r, r + 24);
}

// Prog_sym of full_program, sorted by name (the parameter X before the local X).
void add_full_prog_sym(std::vector<uint8_t>& f) {
  // H marks globals, U parameters and T locals. ZETA takes 0 to 3, ARR 16 bytes from 4, POS 12
  // from 20 and FLAG one byte at 32; a pad byte then brings BITS to the even offset 34. PTH has no
  // bytes in the data area.
  add_prog_sym(f, "ARR", 'H', 2, 'A', 'E', 4, 0);
  // The local X occupies -4 to -1, so the one-byte B1 comes directly below it at -5.
  add_prog_sym(f, "B1", 'T', 0, 'V', 'B', -5, 1);
  add_prog_sym(f, "BITS", 'H', 2, 'A', 'L', 34, 0);
  add_prog_sym(f, "FLAG", 'H', 0, 'V', 'B', 32, 0);
  add_prog_sym(f, "POS", 'H', 0, 'V', 'P', 20, 0);
  add_prog_sym(f, "PROG", 'H', 0, 'O', '0', 0, 0);
  add_prog_sym(f, "PTH", 'H', 0, 'V', 'A', 0, 0);
  add_prog_sym(f, "SUB", 'H', 0, 'P', '0', 8, 0);
  add_prog_sym(f, "X", 'U', 0, 'M', 'I', 8, 1);
  add_prog_sym(f, "X", 'T', 0, 'V', 'I', -4, 1);
  add_prog_sym(f, "ZETA", 'H', 0, 'V', 'I', 0, 0);
}

std::vector<uint8_t> path_record(uint16_t node_size, uint16_t mask) {
  uint8_t r[38] = {};
  r[2] = '&';
  std::memcpy(r + 4, "PROG", 4);
  std::memcpy(r + 16, "PTH", 3);
  zem::put_be16(r + 28, 1);
  zem::put_be16(r + 30, node_size);
  zem::put_be16(r + 32, mask);
  // The sum is taken while its own two bytes are still zero and before byte 36 is set, so neither
  // counts. Moving the next line above this one would change the expected checksum by 255.
  zem::put_be16(r + 0, uint16_t(sum_bytes(std::vector<uint8_t>(r, r + 38), 0, 38)));
  r[36] = 0xFF;
  return std::vector<uint8_t>(r, r + 38);
}

void add_unit(std::vector<uint8_t>& f, uint32_t v) { zem::add_be32(f, v); }

// Builds the expected file by hand and compares it whole. The sections follow each other as
// header, code, data, symbols and path table: 72 + 4 + 42 + 264 + 38 = 420 bytes. Size and
// checksums are filled in last, when the contents they depend on are complete.
TEST_F(frame, control_type_3_object_byte_for_byte) {
  put_icd(full_program(3));
  ASSERT_EQ(run({"PROG"}), 0);
  ASSERT_TRUE(shown.errors.empty()) << shown.errors[0];
  std::vector<uint8_t> got = get("PROG.QOB");

  // Bytes not written below are expected to be zero in the object too.
  std::vector<uint8_t> want(72, 0);
  zem::put_be16(&want[0], 3);
  want[2] = 0x02;
  want[3] = 3;
  zem::put_be32(&want[4], 0x11223344);
  zem::put_be32(&want[8], 0x55667788);
  zem::put_be32(&want[12], 0xFFFFFFFF);
  zem::put_be16(&want[16], 0x1234);
  std::memcpy(&want[30], ".qob", 4);
  std::memcpy(&want[34], "PROG", 4);
  // Start of the data area: 72 bytes of header and two code words of two bytes each. The next
  // three fields are the lengths of data, symbols and path table.
  zem::put_be32(&want[48], 76);
  zem::put_be32(&want[52], 42);
  zem::put_be32(&want[56], 11 * 24);
  zem::put_be32(&want[60], 38);
  zem::put_be32(&want[64], 1);
  want.insert(want.end(), {0, 0, 0, 0});  // the two leading code words
  // Data_arr: ZETA, ARR (count 2 + 1024), POS (mask 5, two axes), FLAG, pad, BITS (count 2), pad
  add_unit(want, 0x80000000);
  add_unit(want, 1026);
  // An array of size 2 has three element slots after its count, so ARR takes 4 + 3 x 4 = 16 bytes.
  for (int i = 0; i < 3; ++i) add_unit(want, 0x80000000);
  add_unit(want, 5);
  for (int i = 0; i < 2; ++i) add_unit(want, 0x80000000);
  want.insert(want.end(), {0x80, 0x80});
  add_unit(want, 2);
  want.insert(want.end(), {0x80, 0x80, 0x80, 0x80});
  const size_t prog_sym_at = want.size();
  // Checks the hand-built data before anything is placed behind it; a slip there would otherwise
  // show up as a puzzling difference in the symbols.
  ASSERT_EQ(prog_sym_at, 76u + 42u);
  add_full_prog_sym(want);
  const size_t path_at = want.size();
  std::vector<uint8_t> path = path_record(12, 3);
  want.insert(want.end(), path.begin(), path.end());
  // The file size lies inside the range that both checksums cover, so it has to be stored before
  // either is computed.
  zem::put_be32(&want[18], uint32_t(want.size()));
  // Second checksum: header, Code_arr and Prog_sym; global: all before path_table.
  uint32_t second = sum_bytes(want, 0, 76) + sum_bytes(want, prog_sym_at, path_at);
  zem::put_be32(&want[26], second);
  // This sum includes the second checksum at 26, so it must come after it, while its own four
  // bytes are still zero.
  zem::put_be32(&want[22], sum_bytes(want, 0, path_at));

  EXPECT_EQ(got.size(), 420u);
  EXPECT_EQ(got, want);
  EXPECT_EQ(shown.summaries[0],
            "Program Name:\tPROG \n\n"
            "Number of Symbols:      11 \n"
            "Program Steps:             \n"
            "ZEM-760 Code Size:       4 bytes\n"
            "Static Data Size:       42 bytes\n"
            "Debug Symbol Size:     264 bytes\n"
            "Path Data Size:         38 bytes\n"
            "Total File Size:       420 bytes\n\n"
            "Compile Completed Without Errors\n");
  EXPECT_EQ(shown.infos, std::vector<std::string>{"KPX COMPILER PASS 2 \n   Revision 2.00  \n   File: PROG \n"});
  EXPECT_EQ(shown.closed, 1);
  // A successful run deletes its input unless -p is given.
  EXPECT_FALSE(has("PROG.ICD"));
}

TEST_F(frame, short_header_object_byte_for_byte) {
  // Control type 1: POSITION is one unit without a mask word, the debug flag
  // is in PC order, the path table follows without a size in the header.
  put_icd(full_program(1));
  ASSERT_EQ(run({"PROG"}), 0);
  std::vector<uint8_t> got = get("PROG.QOB");

  // The short header has 50 bytes and keeps the revision at 2, where the long one has it at 16.
  std::vector<uint8_t> want(50, 0);
  zem::put_be16(&want[0], 1);
  zem::put_be16(&want[2], 0x1234);
  std::memcpy(&want[12], ".qob", 4);
  std::memcpy(&want[16], "PROG", 4);
  zem::put_be32(&want[30], 54);
  // POS shrinks from 12 bytes to 4, which takes the data area from 42 down to 34.
  zem::put_be32(&want[34], 34);
  zem::put_be32(&want[38], 11 * 24);
  want[42] = 1;  // 01 00 00 00
  want.insert(want.end(), {0, 0, 0, 0});
  // ZETA 0, ARR 4 (16 bytes), POS 20 (4 bytes), FLAG 24, pad, BITS 26 (7 bytes), pad
  add_unit(want, 0x80000000);
  add_unit(want, 1026);
  // Three of these units are the slots of ARR and the fourth is POS.
  for (int i = 0; i < 4; ++i) add_unit(want, 0x80000000);
  want.insert(want.end(), {0x80, 0x80});
  add_unit(want, 2);
  want.insert(want.end(), {0x80, 0x80, 0x80, 0x80});
  std::vector<uint8_t> syms;
  add_full_prog_sym(syms);
  // Offsets of the type-1 layout.
  auto patch = [&](int entry, int16_t offset) { zem::put_be16(&syms[size_t(entry) * 24 + 20], uint16_t(offset)); };
  // Entries count from 0 in name order, so BITS is 2 and FLAG is 3. Both move down by the 8 bytes
  // that POS no longer needs; symbols before POS in the data area keep their offsets.
  patch(2, 26);  // BITS
  patch(3, 24);  // FLAG
  want.insert(want.end(), syms.begin(), syms.end());
  std::vector<uint8_t> path = path_record(12, 3);
  want.insert(want.end(), path.begin(), path.end());
  zem::put_be32(&want[4], uint32_t(want.size()));
  // There is one checksum here and it covers the whole file, path table included, whereas control
  // type 3 stops before that table. Its own bytes are zero while it is computed.
  zem::put_be32(&want[8], sum_bytes(want, 0, want.size()));

  EXPECT_EQ(got, want);
}

TEST_F(frame, summary_lines_by_control_type) {
  // A null code line stands for a control type whose summary goes straight from the steps to the
  // total, without the lines for code, data and symbols.
  struct { int type; size_t header; const char* code_line; } cases[] = {
      {1, 50, "ZEM-740 Code Size:       4 bytes\n"},
      {2, 50, "ZEM-740X Code Size:     4 bytes\n"},
      {3, 72, "ZEM-760 Code Size:       4 bytes\n"},
      {5, 50, "ZEM-730 Code Size:       4 bytes\n"},
      {4, 50, nullptr},
      {0, 50, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    shown = {};
    icd_builder b(c.type);
    b.add({.name = "N", .kind = 'V', .type = 'I'});
    put_icd(b);
    ASSERT_EQ(run({"PROG"}), 0);
    std::vector<uint8_t> obj = get("PROG.QOB");
    // Header, two code words, the four bytes of N, and entries for PROG and N of 24 bytes each:
    // 106 bytes with the short header and 128 with the long one.
    EXPECT_EQ(obj.size(), c.header + 4 + 4 + 48);
    std::string want = "Program Name:\tPROG \n\nNumber of Symbols:       2 \nProgram Steps:             \n";
    if (c.code_line) {
      want += c.code_line;
      want += "Static Data Size:        4 bytes\nDebug Symbol Size:      48 bytes\n";
      // A size of zero is shown as blanks, not as a 0.
      if (c.type == 3) want += "Path Data Size:            bytes\n";
    }
    char total[64];
    std::snprintf(total, sizeof total, "Total File Size:     %5zu bytes\n\n", obj.size());
    want += total;
    want += "Compile Completed Without Errors\n";
    ASSERT_EQ(shown.summaries.size(), 1u);
    EXPECT_EQ(shown.summaries[0], want);
  }
}

// Symbol numbers start at PROG as 0, so F is 1 and its first parameter is 2. Parameters rise from
// the last one to the first. Locals fall from zero in two passes: first those made of 4-byte
// units, then the BOOLEAN ones, whatever order they were declared in.
TEST_F(frame, locals_parameters_and_frames) {
  icd_builder b(3);
  b.add({.name = "F", .kind = 'F', .type = 'I', .own_scope = 1, .param_count = 2});
  b.add({.name = "M1", .kind = 'M', .type = 'I', .scope = 1});
  b.add({.name = "M2", .kind = 'M', .type = 'R', .scope = 1});
  b.add({.name = "L1", .kind = 'V', .type = 'I', .scope = 1});
  b.add({.name = "BA", .kind = 'A', .type = 'L', .array_size = 1, .scope = 1});
  b.add({.name = "LP", .kind = 'V', .type = 'P', .scope = 1, .axis_mask = 0x01});
  b.add({.name = "B1", .kind = 'V', .type = 'B', .scope = 1});
  b.add({.name = "LA", .kind = 'A', .type = 'N', .array_size = 3, .scope = 1});
  b.add({.name = "P", .kind = 'P', .type = '0', .own_scope = 2, .param_count = 1});
  b.add({.name = "Q", .kind = 'M', .type = 'I', .scope = 2});
  b.add({.name = "G", .kind = 'V', .type = 'B'});
  put_icd(b);
  // The results are read from the global p2, which still holds the tables of the last run.
  ASSERT_EQ(run({"-p", "PROG"}), 0);
  struct { int sym; int16_t offset; char cls; } want[] = {
      {2, 16, 'U'},  {3, 12, 'U'},   // function: the last parameter at 12
      {4, -4, 'T'},  {6, -12, 'T'},  {8, -32, 'T'},  // 4-byte locals going down
      {5, -38, 'T'}, {7, -39, 'T'},  // BA: -32 - 6 = -38; B1 after it
      {10, 8, 'U'},  // procedure: at 8
      {11, 0, 'H'},  // global BOOLEAN
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.sym);
    EXPECT_EQ(p2.symbols[size_t(w.sym)].storage_offset, w.offset);
    EXPECT_EQ(p2.symbols[size_t(w.sym)].storage_class, w.cls);
  }
  // L1 takes 4 bytes, LP a mask and one axis in 8, and LA a count and four slots in 20: together
  // 32. The BOOLEAN locals below them are not part of this size.
  EXPECT_EQ(p2.frames[1].long_size, 32);
  EXPECT_EQ(p2.frames[1].frame_size, 40);  // -39 rounded away from zero
  EXPECT_EQ(p2.frames[2].long_size, 0);
  EXPECT_EQ(p2.frames[2].frame_size, 0);
  // The single BOOLEAN global takes one byte and is padded to an even size.
  EXPECT_EQ(p2.header.data_size, 2u);
  EXPECT_TRUE(has("PROG.ICD"));
}

// 31 REAL arrays of 255 elements (1028 bytes each) and one more array of n elements.
icd_builder big_data(uint8_t scope, uint16_t last_size) {
  icd_builder b(1);
  // A nonzero scope makes the arrays locals of the procedure R, which must exist as the owner of
  // that scope; with 0 they are globals.
  if (scope) b.add({.name = "R", .kind = 'P', .type = '0', .own_scope = scope});
  for (int i = 0; i < 31; ++i)
    b.add({.name = "A" + std::to_string(i), .kind = 'A', .type = 'E', .array_size = 255, .scope = scope});
  // The first 31 arrays fill 31 x 1028 = 31868 bytes. A last size of 222 adds 4 + 223 x 4 = 896
  // and ends at 32764, while 255 adds 1028 and ends at 32896.
  b.add({.name = "LAST", .kind = 'A', .type = 'E', .array_size = last_size, .scope = scope});
  return b;
}

// The limit applies to where a symbol starts, not to where it ends: an array from 31868 to 32895
// is accepted, but nothing may start beyond 32767. Locals count downwards and may reach -32768,
// one step further than globals.
TEST_F(frame, storage_offsets_within_a_displacement) {
  struct { const char* what; icd_builder b; bool ok; } cases[] = {
      // 31 x 1028 + 4 x 222 + 8 = 32764: four bytes at 32764..32767 fit.
      {"booleans up to 32767", big_data(0, 222), true},
      {"boolean at 32768", big_data(0, 222), false},
      {"array ending beyond 32767", big_data(0, 255), true},
      {"array starting at 32896", big_data(0, 255), false},
      {"local at -32768", big_data(1, 222), true},
      {"local at -32772", big_data(1, 222), false},
      {"boolean local at -32769", big_data(1, 222), false},
  };
  // Four BOOLEANs occupy 32764 to 32767. The fifth one in the next case would start at 32768 and
  // is refused.
  for (int i = 0; i < 4; ++i) cases[0].b.add({.name = "F" + std::to_string(i), .kind = 'V', .type = 'B'});
  for (int i = 0; i < 5; ++i) cases[1].b.add({.name = "F" + std::to_string(i), .kind = 'V', .type = 'B'});
  cases[3].b.add({.name = "MORE", .kind = 'A', .type = 'E', .array_size = 1});
  // The arrays end at -32764, so one INTEGER lands exactly on -32768. The next case adds a second
  // one at -32772, the last a BOOLEAN at -32769.
  cases[4].b.add({.name = "I", .kind = 'V', .type = 'I', .scope = 1});
  cases[5].b.add({.name = "I", .kind = 'V', .type = 'I', .scope = 1});
  cases[5].b.add({.name = "J", .kind = 'V', .type = 'I', .scope = 1});
  cases[6].b.add({.name = "I", .kind = 'V', .type = 'I', .scope = 1});
  cases[6].b.add({.name = "B", .kind = 'V', .type = 'B', .scope = 1});
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    shown = {};
    // An object left by an earlier case would make a refused program look as if it had been
    // written.
    dos::remove("PROG.QOB");
    put_icd(c.b);
    EXPECT_EQ(run({"PROG"}), c.ok ? 0 : 1);
    EXPECT_EQ(has("PROG.QOB"), c.ok);
    if (!c.ok) expect_fatal("Data table size too large", "init");
  }
}

TEST_F(frame, malformed_icd_refused) {
  icd_builder b(3);
  b.add({.name = "N", .kind = 'V', .type = 'I'});
  b.words = {1, 2, 3};
  // The complete file has a 32-byte header, the pool size at 32, the pool at 36, the symbol count
  // at 43, two 28-byte records at 47, the word count at 103 and three words, 119 bytes in all.
  // Each case spoils one spot of it, and the offsets below must follow any change to the symbols
  // above.
  const std::vector<uint8_t> whole = b.bytes();
  const size_t pool = 7;                    // "PROG\0N\0"
  const size_t count_at = 36 + pool;
  const size_t records_at = count_at + 4;
  const size_t words_at = records_at + 2 * 28;
  auto cut = [&](size_t n) { return std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)); };
  auto with = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> f = whole;
    zem::put_le32(&f[at], v);
    return f;
  };
  // Changes the first field of the second record, the name offset of N. The pool has 7 bytes, so
  // offset 7 is the first one outside it.
  auto name_offset = [&](uint16_t v) {
    std::vector<uint8_t> f = whole;
    zem::put_le16(&f[records_at + 28], v);
    return f;
  };
  std::vector<uint8_t> no_nul = whole;
  no_nul[36 + pool - 1] = 'X';              // the last name runs off the pool

  // The counts 1025 and 13313 are one above the sizes that largest_tables_accepted lets through.
  // The huge count is chosen for its product: 0x80000000 x 28 is 0 in 32 bits, so a reader that
  // multiplied before testing the limit would take the table for empty.
  struct { const char* what; std::vector<uint8_t> file; const char* text; } cases[] = {
      {"empty file", {}, "Reading table Error"},
      {"short header", cut(31), "Reading table Error"},
      {"no pool size", cut(34), "Reading table Error"},
      {"short pool", cut(36 + pool - 1), "Reading table Error"},
      {"no symbol count", cut(count_at + 2), "Reading table Error"},
      {"short records", cut(records_at + 28 + 27), "Reading table Error"},
      {"no word count", cut(words_at + 3), "Reading icode Error"},
      {"short words", cut(whole.size() - 1), "Reading icode Error"},
      {"word count beyond the file", with(words_at, 0xFFFFFFFF), "Reading icode Error"},
      {"symbol count 0", with(count_at, 0), "Reading table Error"},
      {"symbol count 1025", with(count_at, 1025), "Data table size too large"},
      {"huge symbol count", with(count_at, 0x80000000), "Data table size too large"},
      {"pool of 13313 bytes", with(32, 13313), "Symbol size too big"},
      {"huge pool size", with(32, 0xFFFFFFF0), "Symbol size too big"},
      {"name offset at pool end", name_offset(uint16_t(pool)), "Reading table Error"},
      {"name without NUL", no_nul, "Reading table Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shown = {};
    put("PROG.icd", c.file);
    EXPECT_EQ(run({"PROG"}), 1);
    expect_fatal(c.text, "init");
    EXPECT_FALSE(has("PROG.QOB"));
    // The input stays in place after a failure, even without -p.
    EXPECT_TRUE(has("PROG.ICD"));
  }
  shown = {};
  EXPECT_EQ(run({"NONE"}), 1);
  expect_fatal("Cannt open file", "init");
}

TEST_F(frame, largest_tables_accepted) {
  // 1024 symbols and a pool of exactly 13312 bytes.
  icd_builder b(1);
  // Starts with the 5 bytes of "PROG" and its NUL, the name of symbol 0; with the 1023 names added
  // here the table is full.
  size_t pool = 5;
  for (int i = 1; i < 1024; ++i) {
    std::string name = "V" + std::to_string(i);
    b.add({.name = name, .kind = 'C', .type = 'I'});
    pool += name.size() + 1;
  }
  // The generated names bring the pool to 5036 bytes, so the last one is lengthened by 8276
  // characters to hit the limit exactly.
  b.symbols.back().name += std::string(13312 - pool, 'Z');
  put_icd(b);
  ASSERT_EQ(b.pool().size(), 13312u);
  EXPECT_EQ(run({"PROG"}), 0);
  EXPECT_TRUE(shown.errors.empty());
  EXPECT_EQ(p2.symbols.size(), 1024u);
}

TEST_F(frame, command_line) {
  // A double hyphen ends the scan: PROG after it is not seen, while PROG before it has already
  // been taken. Of several names the last one counts, which is why an empty last argument is
  // refused, and why OTHER, which has no file, does no harm.
  struct { std::vector<std::string> args; int exit; const char* fatal; } cases[] = {
      {{"-c3", "PROG"}, 1, "Illegal option"},
      {{"-x", "PROG"}, 1, "Illegal option"},
      {{"-", "PROG"}, 1, "Illegal option"},
      {{"-l"}, 1, "KPX file name needed"},
      {{}, 1, "KPX file name needed"},
      {{"--", "PROG"}, 1, "KPX file name needed"},
      {{"PROG", ""}, 1, "KPX file name needed"},
      {{"-i", "-nx", "-w", "-v", "-d", "OTHER", "PROG"}, 0, nullptr},
      {{"PROG", "--"}, 0, nullptr},
      {{"PROGRAMXYZ"}, 0, nullptr},   // the base is its first 8 characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    shown = {};
    icd_builder b(1);
    // Both inputs are written anew for each case, since a successful run deletes the one it used.
    put_icd(b);
    put_icd(b, "PROGRAMX");
    EXPECT_EQ(run(c.args), c.exit);
    if (c.fatal) {
      expect_fatal(c.fatal, "main");
      // A bad command line is refused before any information box opens.
      EXPECT_EQ(shown.opened, 0);
      EXPECT_TRUE(has("PROG.ICD"));
    } else {
      EXPECT_TRUE(shown.errors.empty());
      EXPECT_TRUE(has("PROG.QOB") || has("PROGRAMX.QOB"));
      // At least one input must be gone, which shows that the run really used a file.
      EXPECT_FALSE(has("PROG.ICD") && has("PROGRAMX.ICD"));
    }
    dos::remove("PROG.QOB");
    dos::remove("PROGRAMX.QOB");
  }
}

TEST_F(frame, listing_append_and_kept_icd) {
  put_icd(icd_builder(3));
  // The listing exists beforehand, as if another pass had written it; the summary has to be added
  // behind its text and must not replace it.
  put("PROG.lis", {'L', 'I', 'S', '\r', '\n'});
  ASSERT_EQ(run({"-l", "-p", "PROG"}), 0);
  std::vector<uint8_t> lis = get("PROG.LIS");
  std::string text(lis.begin(), lis.end());
  std::string summary = shown.summaries.at(0);
  std::string crlf;
  // The screen text ends lines with LF alone, while the listing is expected to have CR LF.
  for (char c : summary) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(text, "LIS\r\n" + crlf);
  EXPECT_TRUE(has("PROG.ICD"));
}

TEST_F(frame, failed_save_keeps_old_object) {
  put_icd(icd_builder(1));
  put("PROG.QOB", {'o', 'l', 'd'});
  // Armed after the old object is in place, because put() writes the same file through the same
  // dos layer and could use up the fault.
  dos::fail_next(dos::fault::write, "PROG.QOB");
  EXPECT_EQ(run({"PROG"}), 1);
  // The summary lines made so far stay above the error.
  expect_fatal("Error in writing .QOB", "output",
               "Program Name:\tPROG \n\nNumber of Symbols:       1 \nProgram Steps:             \n"
               "ZEM-740 Code Size:       4 bytes\nStatic Data Size:          bytes\n"
               "Debug Symbol Size:      24 bytes\n");
  // The old contents must survive whole, so a failed save may not truncate or remove the existing
  // object.
  EXPECT_EQ(get("PROG.QOB"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_TRUE(has("PROG.ICD"));
}

}  // namespace

namespace {

// Here the code has a length the test does not know in advance, so positions are worked out from
// p2.code_count. The checksums are recomputed from the file itself, by undoing the steps in which
// they were stored.
TEST_F(frame, generated_code_placed_and_summed) {
  // PROGRAM; a step mark; the main body; END; end of module.
  icd_builder b(3);
  b.header[6] = 1;
  b.add({.name = "N", .kind = 'V', .type = 'I'});
  b.add({.name = "P", .kind = 'V', .type = 'A', .axis_mask = 1});
  b.words = {0, -533, 4, -540, -561, -504, 12, -564, 0, -528, 0, -534};
  put_icd(b);
  ASSERT_EQ(run({"PROG"}), 0);
  ASSERT_TRUE(shown.errors.empty()) << shown.errors[0];
  std::vector<uint8_t> f = get("PROG.QOB");
  ASSERT_GT(p2.code_count, 2u);
  // Code words take two bytes each and start right after the 72-byte header.
  const uint32_t code_end = 72 + 2 * p2.code_count;
  EXPECT_EQ(zem::get_be32(&f[48]), code_end);
  for (uint32_t i = 0; i < p2.code_count; ++i) ASSERT_EQ(zem::get_be16(&f[72 + 2 * i]), p2.code[i]) << i;
  EXPECT_NE(zem::get_be16(&f[72]), 0);  // the step chain starts at the one step
  EXPECT_EQ(zem::get_be32(&f[code_end]), 0x80000000u);
  // After the code come the 4 bytes of N and the entries for PROG, N and P; the PATH variable P
  // adds nothing to the data but has a 38-byte record at the end.
  const size_t path_at = code_end + 4 + 3 * 24;
  ASSERT_EQ(f.size(), path_at + 38);
  EXPECT_EQ(zem::get_be32(&f[18]), f.size());
  std::vector<uint8_t> z = f;
  // Clears both checksums, at 22 and 26, since the second was computed while the two were zero.
  // The four data bytes after the code are left out of its sum.
  std::memset(&z[22], 0, 8);
  EXPECT_EQ(zem::get_be32(&f[26]), sum_bytes(z, 0, code_end) + sum_bytes(z, code_end + 4, path_at));
  std::memset(&z[22], 0, 4);
  // Puts the second checksum back before the first is checked, because the first was computed over
  // it with only its own bytes zero.
  std::memcpy(&z[26], &f[26], 4);
  EXPECT_EQ(zem::get_be32(&f[22]), sum_bytes(z, 0, path_at));
  EXPECT_NE(shown.summaries[0].find("Program Steps:           1 \n"), std::string::npos) << shown.summaries[0];
}

}  // namespace
