// System symbol files: paths, search, filling entries, every failure.
#include "fixture.h"
#include "errors.h"
#include "symfile.h"
#include "symtab.h"

namespace {

// Generates the five symbol files from readable tables, reads them with read_all_symbol_files and
// checks the searches, the entries filled from records and the failures. Most tests install this
// set. Filling an entry takes two steps: a find function returns the record index, or -1, and the
// matching load function fills an entry made by install_symbol. Tests of bad files damage a single
// file after installing a good set, so the other four cannot be the cause.
const char* small_set = R"(
[PDEF]
FOUT | B | F | W
DIN  | B | M | R
[SSYM]
$SPEED       | Y | Y | X | R | W |    | 010 | 01
$BPLCI       | N | N | X | I | R | 1F | 1A0 | 09
$ABCDEFGHIJK | N | N | M | B | W |    | 004 | 12
[LSYM]
POS          | 001 | Y | P | D | N | 1 | 3 | RV | RV | RV
UNINIT       | 002 | Y | B | N | V | 1 | 1 | XR
CURPOS       | 026 | Y | P | S | F | 0 | 1 | OV
BIG          | 040 | N | 0 | U | N | 0 | F | IV | RR | BX | PV
[ICBI]
DELAY        | 107 | N | 0 | 1
AT$NODE      | 104 | Y | B | 1
[CNST]
PI           | R | 3.14159265
TRUE         | B | 1
)";

class symfile : public front_test {
 protected:
  // Has to agree with the directory and revision given to install_symbols and to come before the
  // read: type 1 reads QUOB, 3 reads ZEM760 and 5 reads HERON.
  void use(int control_type, const std::string& revision) {
    state->sw.control_type = int16_t(control_type);
    state->sw.system_revision = revision;
  }
};

}  // namespace

TEST_F(symfile, path_cuts_kind_and_revision_to_eight_characters) {
  // PDEF and 20100 make nine characters, so the last digit is dropped. Revisions that differ only
  // in that digit therefore name the same file. Shorter names are not padded, as SSYM12 shows.
  EXPECT_EQ(symbol_file_path(1, "PDEF", "20100"), "\\ZEM\\SYSTEM\\QUOB\\PDEF2010.IBM");
  EXPECT_EQ(symbol_file_path(3, "SSYM", "12"), "\\ZEM\\SYSTEM\\ZEM760\\SSYM12.IBM");
  EXPECT_EQ(symbol_file_path(2, "CNST", "1"), "\\ZEM\\SYSTEM\\KELVOR\\CNST1.IBM");
  EXPECT_EQ(symbol_file_path(5, "LSYM", "20100"), "\\ZEM\\SYSTEM\\HERON\\LSYM2010.IBM");
}

TEST_F(symfile, generated_set_is_read_and_searched) {
  // The generator must cut the five-digit revision the same way as the reader, or the files would
  // not be found.
  install_symbols("HERON", "20100", small_set);
  use(5, "20100");
  read_all_symbol_files();
  EXPECT_EQ(state->files[SYM_PDEF].records, 2);
  // Grouped by key character: DIN comes before FOUT.
  EXPECT_EQ(find_pdef_id("DIN"), 0);
  EXPECT_EQ(find_pdef_id("FOUT"), 1);
  EXPECT_EQ(find_pdef_id("FIN"), -1);
  EXPECT_EQ(find_pdef_id("ZZZ"), -1);  // beyond every group
  EXPECT_EQ(find_pdef_id("DI"), -1);   // the record name is compared whole
  EXPECT_GE(find_ssym_id("$SPEED"), 0);
  EXPECT_GE(find_ssym_id("$ABCDEFGHIJK"), 0);  // 12 characters, no padding blank
  EXPECT_EQ(find_ssym_id("$speed"), -1);       // lower case is never found
  EXPECT_GE(find_lsym_id("UNINIT"), 0);
  EXPECT_GE(find_icbi_id("AT$NODE"), 0);
  EXPECT_GE(find_cnst_id("TRUE"), 0);
  // A '*' stands right after the last record byte, at index count, so the buffer needs room for
  // one byte more than the records take.
  EXPECT_EQ(state->files[SYM_CNST].buffer[state->files[SYM_CNST].count], '*');
}

TEST_F(symfile, records_fill_entries) {
  install_symbols("QUOB", "7", small_set);
  use(1, "7");
  read_all_symbol_files();
  init_internal_tbls();
  init_bi_q();

  // The entry must exist before a load function can fill it; both the record index and the entry
  // index are passed.
  int e = install_symbol("$BPLCI");
  load_ssym_data(find_ssym_id("$BPLCI"), e);
  data_entry s = symbol_entry(e);
  EXPECT_EQ(s.kind, 'S');
  EXPECT_EQ(s.data_type, 'I');
  EXPECT_EQ(s.access, 'R');
  EXPECT_EQ(s.storage_class, 'S');
  // Array size and storage offset are hex text in the record: 1F becomes 31 and 1A0 becomes 416.
  EXPECT_EQ(s.array_size, 0x1F);
  EXPECT_EQ(s.storage_offset, 0x1A0);
  EXPECT_EQ(s.value, 9u);
  EXPECT_EQ(s.with_flag, 'N');
  EXPECT_EQ(s.axis_requirement, 'X');

  e = install_symbol("POS");
  int r = find_lsym_id("POS");
  load_lsym_data(r, e);
  EXPECT_EQ(symbol_entry(e).kind, 'N');
  EXPECT_EQ(symbol_entry(e).param_count, 4);  // call class D: one more than byte 20
  EXPECT_EQ(symbol_entry(e).value, 1u);
  EXPECT_EQ(symbol_entry(e).access, 'R');
  // Loading an LSYM record also notes which record the entry came from, so that its parameters can
  // be looked up later.
  EXPECT_EQ(find_bi_record(e), r);

  int big = find_lsym_id("BIG");
  // The maximum is one hex digit, so F gives 15, the most a record can state.
  EXPECT_EQ(lsym_max_args(big), 15);
  // Parameters count from 0, and each is a pair of type and passing letters: number 3 is PV and
  // number 2 is BX.
  EXPECT_EQ(lsym_param_type(big, 3), 'P');
  EXPECT_EQ(lsym_param_passing(big, 2), 'X');
  // Only four parameters fit a record; beyond them every argument passes.
  EXPECT_EQ(lsym_param_type(big, 4), 'X');
  EXPECT_EQ(lsym_param_passing(big, 14), 'X');

  e = install_symbol("DELAY");
  load_icbi_data(find_icbi_id("DELAY"), e);
  EXPECT_EQ(symbol_entry(e).kind, 'D');
  EXPECT_EQ(symbol_entry(e).param_count, 1);
  // The built-in's number is decimal text, so 107 stays 107, unlike the hex fields of SSYM.
  EXPECT_EQ(symbol_entry(e).value, 107u);

  e = install_symbol("FOUT");
  load_pdef_data(find_pdef_id("FOUT"), e);
  EXPECT_EQ(symbol_entry(e).kind, 'R');
  EXPECT_EQ(symbol_entry(e).id_class, 'F');
  EXPECT_EQ(symbol_entry(e).access, 'W');
}

TEST_F(symfile, empty_file_is_valid_and_every_search_fails) {
  install_symbols("QUOB", "7", small_set);
  // Four zero bytes are a record byte count of 0 with no records after it.
  write_file("ZEM/SYSTEM/QUOB/CNST7.IBM", std::string(4, '\0'));
  use(1, "7");
  read_all_symbol_files();
  EXPECT_EQ(state->files[SYM_CNST].records, 0);
  EXPECT_EQ(find_cnst_id("PI"), -1);
  // With no records the closing '*' is the first byte of the buffer, and it must not be found as a
  // name.
  EXPECT_EQ(find_cnst_id("*"), -1);
}

TEST_F(symfile, count_that_is_not_a_multiple_never_reads_past_the_buffer) {
  install_symbols("QUOB", "7", small_set);
  // Two PDEF records and half of a third; the walk stops after the whole ones.
  std::string recs = symgen::make_record("PDEF", {"DIN", "B", "M", "R"}) + symgen::make_record("PDEF", {"DOUT", "B", "M", "W"});
  recs += "DZZZZZZ";
  // The count says 39 bytes: two records of 16 and a tail of 7. Whole records are counted by
  // division, 39 / 16 = 2.
  std::vector<uint8_t> b = symgen::make_raw_file(uint32_t(recs.size()), recs);
  write_file("ZEM/SYSTEM/QUOB/PDEF7.IBM", std::string(b.begin(), b.end()));
  use(1, "7");
  read_all_symbol_files();
  EXPECT_EQ(state->files[SYM_PDEF].records, 2);
  EXPECT_EQ(find_pdef_id("DOUT"), 1);
  EXPECT_EQ(find_pdef_id("DZZZZZZ"), -1);
  // Neither the tail nor the end of the buffer may match a key that sorts after the D group.
  EXPECT_EQ(find_pdef_id("E"), -1);
}

TEST_F(symfile, failures_are_fatal_with_the_path) {
  struct bad_case {
    const char* what;
    std::string bytes;  // PDEF file content; "missing" removes it
    int code;
  };
  // A file starts with a four-byte little-endian count of record bytes. The short-records case
  // announces 0x20 = 32 bytes and holds 16, and the last case has a count of 0x10000. Strings with
  // zero bytes inside are built with an explicit length, since a plain literal would end at the
  // first zero.
  std::vector<bad_case> cases = {
      {"missing", "", fatal::OPEN},
      {"zero length", "", fatal::READ},
      {"short count", "\x02\x00", fatal::READ},
      {"short records", std::string("\x20\x00\x00\x00", 4) + "DIN         BMR ", fatal::READ},
      {"count of 65536", std::string("\x00\x00\x01\x00", 4) + std::string(16, ' '), fatal::READ},
  };
  for (const bad_case& c : cases) {
    // Puts the complete set back, because the previous case removed or damaged the PDEF file.
    install_symbols("QUOB", "7", small_set);
    if (std::string(c.what) == "missing")
      std::filesystem::remove(host("ZEM/SYSTEM/QUOB/PDEF7.IBM"));
    else
      write_file("ZEM/SYSTEM/QUOB/PDEF7.IBM", c.bytes);
    use(1, "7");
    boxes.clear();
    EXPECT_EQ(fatal_of([] { read_all_symbol_files(); }), c.code) << c.what;
    ASSERT_FALSE(boxes.empty()) << c.what;
    EXPECT_EQ(boxes.back(), fatal_box_text(c.code, "\\ZEM\\SYSTEM\\QUOB\\PDEF7.IBM")) << c.what;
  }
}

TEST_F(symfile, bad_hex_fields_are_internal_errors) {
  struct hex_case {
    const char* table;
    const char* name;
    int kind;
    const char* routine;
  };
  // Hex digits must be upper case, so 1f fails as surely as 0G0. The box names the conversion
  // routine, htol_str for the longer fields and htoi_char for one digit, not the load function
  // that called it.
  const hex_case cases[] = {
      {"[SSYM]\n$X | N | N | X | I | W | 1f | 010 | 01\n", "$X", SYM_SSYM, "htol_str"},
      {"[SSYM]\n$X | N | N | X | I | W |    | 0G0 | 01\n", "$X", SYM_SSYM, "htol_str"},
      {"[LSYM]\nF | 001 | Y | I | N | N | 1 | Z | IV\n", "F", SYM_LSYM, "htoi_char"},
      {"[ICBI]\nG | 001 | N | 0 | ?\n", "G", SYM_ICBI, "htoi_char"},
  };
  for (const hex_case& c : cases) {
    install_symbols("ZEM760", "7", c.table);
    use(3, "7");
    // Stands outside fatal_of because reading does not check the fields; the error appears only
    // when the record is loaded.
    read_all_symbol_files();
    init_internal_tbls();
    init_bi_q();
    int e = install_symbol(c.name);
    boxes.clear();
    int code = fatal_of([&] {
      if (c.kind == SYM_SSYM) load_ssym_data(find_ssym_id(c.name), e);
      if (c.kind == SYM_LSYM) load_lsym_data(find_lsym_id(c.name), e);
      if (c.kind == SYM_ICBI) load_icbi_data(find_icbi_id(c.name), e);
    });
    EXPECT_EQ(code, fatal::INTERNAL) << c.table;
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), fatal_box_text(fatal::INTERNAL, c.routine));
  }
}

TEST_F(symfile, built_in_queue_holds_one_hundred) {
  init_bi_q();
  // Indexes 0 to BI_QUEUE - 1 fill the queue to its last place, and one more pair is fatal.
  for (int i = 0; i < BI_QUEUE; ++i) save_bi_id_n_data(i, i);
  EXPECT_EQ(fatal_of([] { save_bi_id_n_data(100, 0); }), fatal::BUFFER);
  EXPECT_EQ(boxes.back(), fatal_box_text(fatal::BUFFER, "save_bi_id_n_data"));
}
