// Symbol tables: chains, capacities, contexts, scopes and promotion, per-axis
// instances and the 28-byte record.
#include "fixture.h"
#include "errors.h"
#include "symfile.h"
#include "symtab.h"

namespace {

// Exercises the symbol tables directly, without the lexer: names enter through install_symbol or
// the context-dependent lookup, and the tests set contexts, scopes and kinds by hand. A routine is
// played by a fixed order of calls: save_hash_count, new_routine_scope, the names,
// close_routine_scope, promote_undeclared_ids and set_current_scope(0). Capacity tests fill a
// table to its last place and expect the next entry to be fatal.
const char* symbols = R"(
[PDEF]
DIN  | B | M | R
[SSYM]
$SPEED     | Y | Y | X | R | W |    | 010 | 01
$ENABLED   | N | Y | N | B | R |    | 060 | 06
$HOME      | N | Y | S | P | W |    | 050 | 05
[LSYM]
POS        | 001 | Y | P | D | N | 1 | 3 | RV | RV | RV
[ICBI]
DELAY      | 107 | N | 0 | 1
[CNST]
PI         | R | 3.14159265
)";

struct report {
  int number;
  std::string detail;
  bool operator==(const report&) const = default;
};

class symtab : public front_test {
 protected:
  std::vector<report> reports;
  // The switches come first: type and revision choose the symbol files, and init_internal_tbls
  // uses the control type, default object and axis count for its preset entry 0.
  void SetUp() override {
    front_test::SetUp();
    install_symbols("ZEM760", "1", symbols);
    state->sw.control_type = 3;
    state->sw.system_revision = "1";
    state->sw.default_object = 2;
    state->sw.axes = 2;
    read_all_symbol_files();
    init_internal_tbls();
    init_bi_q();
    state->host.report_error = [](void* ctx, int n, const char* d) {
      static_cast<symtab*>(ctx)->reports.push_back({n, d});
    };
  }
  int lookup(int kind, const char* name) {
    // Starts at -1 so that a lookup that stored nothing would not pass for entry 0.
    int i = -1;
    get__data_tbl_index(kind, name, &i);
    return i;
  }
  std::string fatal_box() const { return boxes.empty() ? "" : boxes.back(); }
};

// The number comes before the padding, so padded names stay different: prefix P, number 7 and
// width 51 give "P7" and 49 x's.
std::string numbered(const char* prefix, int i, size_t width = 0) {
  std::string s = prefix + std::to_string(i);
  if (s.size() < width) s += std::string(width - s.size(), 'x');
  return s;
}

}  // namespace

TEST_F(symtab, presets_and_chain_sharing) {
  // Two axes set the two low bits, 1 + 2 = 3.
  EXPECT_EQ(symbol_entry(0).axis_mask, 3);  // the default object's axes (-a 2) on control type 3
  EXPECT_EQ(symbol_entry(1023).kind, '0');
  EXPECT_EQ(symbol_entry(1023).access, 'W');
  EXPECT_EQ(symbol_entry(1023).storage_class, 'H');
  EXPECT_EQ(symbol_entry(1023).axis_requirement, 'X');
  // The two names differ only in the fifth character, which does not enter the hash, so both land
  // on one chain and the searches below must tell them apart by the whole name.
  EXPECT_EQ(symbol_hash("ABCDX"), symbol_hash("ABCDY"));
  // The hash adds the character codes modulo 97: 65 + 66 = 131, which gives 34.
  EXPECT_EQ(symbol_hash("AB"), ('A' + 'B') % 97);
  int a = install_symbol("ABCDX"), b = install_symbol("ABCDY");
  EXPECT_EQ(find_global_symbol("ABCDX"), a);
  EXPECT_EQ(find_global_symbol("ABCDY"), b);
  // A common beginning is not enough for a match.
  EXPECT_EQ(find_global_symbol("ABCD"), -1);
  EXPECT_STREQ(get_name_pool() + get_id_name_offset(b), "ABCDY");

  // The preset depends on the control type, so the tables must be built again for the change to
  // show.
  state->sw.control_type = 1;
  init_internal_tbls();
  EXPECT_EQ(symbol_entry(0).axis_mask, 0);
}

TEST_F(symtab, hash_entries_of_one_scope_end_at_512) {
  for (int i = 0; i < HASH_TABLE; ++i) install_symbol(numbered("H", i).c_str());
  EXPECT_EQ(get_hash_tbl_count(), 512);
  EXPECT_EQ(fatal_of([] { install_symbol("ONEMORE"); }), fatal::BUFFER);
  EXPECT_EQ(fatal_box(), fatal_box_text(fatal::BUFFER, "install_symbol"));
}

TEST_F(symtab, data_entries_end_at_1024_when_routines_release_their_names) {
  // Each routine makes 100 locals; their hash entries go at the routine's end.
  int made = 0;
  // Ten routines of 100 locals and one of 24 make 1024. The hash entries are released each time
  // but the data entries remain, so the data table fills although the hash table never holds more
  // than 100 names.
  while (made < DATA_TABLE) {
    save_hash_count();
    new_routine_scope();
    for (int k = 0; k < 100 && made < DATA_TABLE; ++k, ++made) install_symbol(numbered("L", made).c_str());
    close_routine_scope();
    promote_undeclared_ids();
    set_current_scope(0);
  }
  EXPECT_EQ(get_data_tbl_count(), 1024);
  EXPECT_EQ(get_hash_tbl_count(), 0);
  // With the hash table empty and the short names taking at most 5034 bytes of the pool, only the
  // data table can be full here.
  EXPECT_EQ(fatal_of([] { install_symbol("X"); }), fatal::BUFFER);
}

TEST_F(symtab, name_pool_holds_13312_bytes) {
  // 255 names of 51 characters and their NULs fill 13260 bytes.
  for (int i = 0; i < 255; ++i) install_symbol(numbered("P", i, 51).c_str());
  EXPECT_EQ(get_name_pool_used(), 13260);
  // 255 * 52 = 13260 leaves 52 bytes. A name of 51 characters and its NUL fit exactly, and one of
  // 52 is a single byte too long.
  std::string exact(51, 'E'), over(52, 'O');
  init_internal_tbls();
  for (int i = 0; i < 255; ++i) install_symbol(numbered("P", i, 51).c_str());
  install_symbol(exact.c_str());
  EXPECT_EQ(get_name_pool_used(), 13312);
  // Starts over, because the name that fitted has used up the last bytes. The 255 names stay well
  // below the 512 hash entries, so the pool is the limit that is reached.
  init_internal_tbls();
  for (int i = 0; i < 255; ++i) install_symbol(numbered("P", i, 51).c_str());
  EXPECT_EQ(fatal_of([&] { install_symbol(over.c_str()); }), fatal::BUFFER);
  EXPECT_EQ(fatal_box(), fatal_box_text(fatal::BUFFER, "install_symbol"));
}

TEST_F(symtab, undeclared_queue_holds_256_names_of_one_routine) {
  set_lookup_context(CTX_STATEMENTS);
  save_hash_count();
  new_routine_scope();
  // In statements an unknown name is entered and queued until the routine ends. U0 to U255 fill
  // the queue, and U256 is the name too many.
  for (int i = 0; i < UNDECLARED_Q; ++i) lookup(ENTRY_NAME, numbered("U", i).c_str());
  EXPECT_EQ(get_undeclared_q_count(), 256);
  EXPECT_EQ(fatal_of([&] { lookup(ENTRY_NAME, "U256"); }), fatal::BUFFER);
  EXPECT_EQ(fatal_box(), fatal_box_text(fatal::BUFFER, "put_undeclared_id_into_q"));
}

TEST_F(symtab, routine_scopes_hide_and_promote) {
  set_lookup_context(CTX_DEFINE);
  set_defining(true);
  // The program-level X, given kind V by hand as a declaration would do.
  int global_x = lookup(ENTRY_NAME, "X");
  set_id_kind(global_x, 'V');

  save_hash_count();
  new_routine_scope();
  set_lookup_context(CTX_DEFINE);
  int local_x = lookup(ENTRY_NAME, "X");  // hides the program's X, no report
  set_id_kind(local_x, 'V');
  set_lookup_context(CTX_STATEMENTS);
  // Inside the routine the local entry is found before the program's.
  EXPECT_EQ(lookup(ENTRY_NAME, "X"), local_x);
  int undeclared = lookup(ENTRY_NAME, "LATER");
  int label = lookup(ENTRY_NAME, "L1");
  // The kind is set after the name was queued. Promotion goes by the kind at the end of the
  // routine, so this entry is left out although it is in the queue.
  set_id_kind(label, 'B');
  int literal = lookup(ENTRY_LITERAL, "5");
  // LATER, L1 and the literal 5; the X found as a local is not queued.
  EXPECT_EQ(get_undeclared_q_count(), 3);
  // Closing the scope and promoting come before the return to scope 0, and the lookups below then
  // run at program level.
  close_routine_scope();
  promote_undeclared_ids();
  set_current_scope(0);

  EXPECT_EQ(lookup(ENTRY_NAME, "X"), global_x);
  // The same index as before: promotion keeps the entry, so references already made to it stay
  // valid.
  EXPECT_EQ(lookup(ENTRY_NAME, "LATER"), undeclared);  // now program level
  EXPECT_EQ(lookup(ENTRY_LITERAL, "5"), literal);
  EXPECT_EQ(find_global_symbol("L1"), -1);             // labels stay in their routine
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(get_undeclared_q_count(), 0);
}

TEST_F(symtab, contexts_look_up_and_report) {
  set_lookup_context(CTX_PROGRAM_ID);
  // A built-in's name is refused as program name with report 11.
  lookup(ENTRY_NAME, "POS");
  EXPECT_EQ(reports, (std::vector<report>{{11, "POS"}}));
  reports.clear();

  set_lookup_context(CTX_DEFINE);
  set_defining(true);
  lookup(ENTRY_NAME, "A");
  lookup(ENTRY_NAME, "A");
  lookup(ENTRY_NAME, "DIN");
  // 65 is for a name already defined in this scope and 64 for a predefined one.
  EXPECT_EQ(reports, (std::vector<report>{{65, "A"}, {64, "DIN"}}));
  reports.clear();

  set_lookup_context(CTX_CONST);
  set_defining(false);
  int pi = lookup(ENTRY_NAME, "PI");
  EXPECT_EQ(get_id_kind(pi), 'Y');
  EXPECT_EQ(get_id_data_type(pi), 'R');
  EXPECT_GE(state->sym.last_cnst_record, 0);
  // An unknown constant is reported but still becomes an entry, of kind Y and type I, so the
  // caller has something to go on with.
  int unknown = lookup(ENTRY_NAME, "NOPE");
  EXPECT_EQ(get_id_kind(unknown), 'Y');
  EXPECT_EQ(get_id_data_type(unknown), 'I');
  lookup(ENTRY_NAME, "A");  // a known name that is no constant
  EXPECT_EQ(reports, (std::vector<report>{{10, "NOPE"}, {10, "A"}}));
  reports.clear();

  // Fresh tables: the names above were entered as user names.
  init_internal_tbls();
  init_bi_q();
  set_lookup_context(CTX_STATEMENTS);
  int called = lookup(ENTRY_NAME, "LATERPROC");
  // Kind '0' marks a name that is used but not yet declared.
  EXPECT_EQ(get_id_kind(called), '0');
  EXPECT_EQ(get_id_kind(lookup(ENTRY_NAME, "DELAY")), 'D');
  EXPECT_EQ(get_id_kind(lookup(ENTRY_NAME, "DIN")), 'R');
  int pos = lookup(ENTRY_NAME, "POS");
  EXPECT_EQ(get_id_kind(pos), 'N');
  // The lookup itself loaded the LSYM record and saved its index in the built-in queue, which is
  // why init_bi_q ran again above.
  EXPECT_EQ(find_bi_record(pos), find_lsym_id("POS"));
  int speed = lookup(ENTRY_SYSVAR, "$SPEED");
  EXPECT_EQ(get_id_kind(speed), 'S');
  // The second lookup finds the entry made by the first and does not load the record again.
  EXPECT_EQ(lookup(ENTRY_SYSVAR, "$SPEED"), speed);
  lookup(ENTRY_SYSVAR, "$NOSUCH");
  EXPECT_EQ(reports, (std::vector<report>{{9, "$NOSUCH"}}));
  reports.clear();

  // Builds the situation for routine names: LATERPROC used but undeclared, and A defined as a
  // variable.
  init_internal_tbls();
  set_lookup_context(CTX_STATEMENTS);
  called = lookup(ENTRY_NAME, "LATERPROC");
  set_lookup_context(CTX_DEFINE);
  set_defining(true);
  set_id_kind(lookup(ENTRY_NAME, "A"), 'V');
  reports.clear();
  set_lookup_context(CTX_ROUTINE_NAME);
  EXPECT_EQ(lookup(ENTRY_NAME, "LATERPROC"), called);  // used before its definition
  lookup(ENTRY_NAME, "A");
  lookup(ENTRY_NAME, "POS");
  // A routine may take over an undeclared name, but not a defined one (65) or a built-in one (64).
  EXPECT_EQ(reports, (std::vector<report>{{65, "A"}, {64, "POS"}}));
  reports.clear();

  set_lookup_context(CTX_END_ID);
  EXPECT_EQ(lookup(ENTRY_NAME, "LATERPROC"), called);
  lookup(ENTRY_NAME, "DELAY");
  EXPECT_EQ(reports, (std::vector<report>{{64, "DELAY"}}));

  // No lookup rule belongs to context 8, which counts as an internal error and not as a mistake in
  // the source.
  set_lookup_context(8);
  EXPECT_EQ(fatal_of([&] { lookup(ENTRY_NAME, "Z"); }), fatal::INTERNAL);
  EXPECT_EQ(fatal_box(), fatal_box_text(fatal::INTERNAL, "get__data_tbl_index"));
}

TEST_F(symtab, label_of_the_main_program_is_not_found_from_a_later_routine) {
  set_lookup_context(CTX_STATEMENTS);
  int label = lookup(ENTRY_NAME, "HERE");
  set_id_kind(label, 'B');
  // Once the main program has ended, its labels must not be reachable from a routine that follows,
  // so the lookup makes a new entry.
  set_after_main(true);
  save_hash_count();
  new_routine_scope();
  EXPECT_NE(lookup(ENTRY_NAME, "HERE"), label);
}

TEST_F(symtab, more_than_255_routines_is_fatal_6) {
  // Scope numbers take one byte in the 28-byte record, so 255 is the highest.
  for (int i = 0; i < 255; ++i) new_routine_scope();
  EXPECT_EQ(get_last_scope(), 255);
  EXPECT_EQ(fatal_of([] { new_routine_scope(); }), fatal::ROUTINES);
  EXPECT_EQ(fatal_box(), fatal_box_text(fatal::ROUTINES, "rout_name production"));
}

TEST_F(symtab, per_axis_instances) {
  set_lookup_context(CTX_STATEMENTS);
  struct axis_case {
    const char* sysvar;
    uint32_t mask;
    const char* name;
    int offset;
  };
  // Axis n is mask bit n - 1, and the offset grows by n elements, or by n - 1 for requirements S
  // and N. Mask 4 is axis 3: $SPEED, with 4 bytes an element, gets 0x10 + 12 = 0x1C, and $ENABLED,
  // with 1 byte, gets 0x60 + 2 = 0x62. The name is padded to 12 characters and ends in the value
  // of the mask bit, not the axis number, hence "4" for axis 3.
  const axis_case cases[] = {
      {"$SPEED", 1, "$SPEED      1", 0x10 + 4 * 1},
      {"$SPEED", 4, "$SPEED      4", 0x10 + 4 * 3},
      {"$SPEED", 6, "$SPEED      2", 0x10 + 4 * 2},    // lowest set bit
      {"$HOME", 2, "$HOME       2", 0x50 + 4 * 1},     // requirement S: one less
      {"$ENABLED", 4, "$ENABLED    4", 0x60 + 1 * 2},  // BOOLEAN, requirement N
  };
  for (const axis_case& c : cases) {
    int base = lookup(ENTRY_SYSVAR, c.sysvar);
    int i = get_axis_instance(base, c.mask);
    EXPECT_STREQ(get_id_name(i), c.name);
    EXPECT_EQ(get_id_storage_offset(i), c.offset) << c.name;
    // An instance stands for one axis, and its own mask is 1 whatever mask it was made from.
    EXPECT_EQ(get_id_axis_mask(i), 1);
    EXPECT_EQ(get_id_kind(i), 'S');
    EXPECT_EQ(get_axis_instance(base, c.mask), i);  // found again, not made twice
  }
}

TEST_F(symtab, record_is_28_bytes_little_endian) {
  data_entry e;
  e.name_offset = 0x0102;
  e.array_size = 3;
  e.storage_offset = 0x0A0B;
  // Eight different bytes, so that any wrong order or lost byte would show.
  e.value = 0x1122334455667788ull;
  e.data_type = 'I';
  e.kind = 'V';
  e.param_count = 2;
  e.scope = 7;
  e.own_scope = 9;
  e.axis_mask = 4;
  uint8_t rec[DATA_RECORD];
  encode_icd_symbol(e, rec);
  // The value fills bytes 6 to 13, where a naturally aligned struct would have padding. Bytes 16
  // to 21 are fields not set above and so show the defaults of a new entry, and the last two bytes
  // are zero.
  const uint8_t expected[DATA_RECORD] = {0x02, 0x01, 3,    0,    0x0B, 0x0A, 0x88, 0x77, 0x66, 0x55,
                                         0x44, 0x33, 0x22, 0x11, 'I',  'V',  'N',  'W',  'H',  'N',
                                         'N',  'X',  2,    7,    9,    4,    0,    0};
  // The arrays are copied into vectors because comparing them directly would compare addresses.
  EXPECT_EQ(std::vector<uint8_t>(rec, rec + 28), std::vector<uint8_t>(expected, expected + 28));
  data_entry d = decode_icd_symbol(rec);
  EXPECT_EQ(d.value, e.value);
  EXPECT_EQ(d.storage_offset, e.storage_offset);
  EXPECT_EQ(d.axis_mask, 4);
}
