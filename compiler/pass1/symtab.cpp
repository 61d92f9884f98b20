// Symbol tables of the front end.
//
// Hash entries are kept in order of creation; a chain runs from its head through
// the newest entries first, so the entries of the current routine sit in front of
// the program-level ones and close_routine_scope only unhooks chain heads.
#include "symtab.h"

#include <cstring>
#include <new>
#include <string>
#include <zem/endian.h>

#include "errors.h"
#include "symfile.h"

namespace {

symtab_state& st() { return fe().sym; }

// Names are zero-terminated in one shared pool, so an offset is enough to identify a name.
const char* pool_name(uint16_t offset) { return st().pool.data() + offset; }

data_entry preset_entry() {
  data_entry e;
  const front_switches& sw = fe().sw;
  // The default object's axis mask comes from its axis count (-a), as the
  // DEFAULT_OBJECT operands do; -f names the object, not its axes.
  e.axis_mask = sw.control_type == 3 ? uint8_t(sw.axis_mask()) : 0;
  return e;
}

// System variables are left out: SSYM is not consulted here.
bool is_predefined(const char* name) {
  return find_cnst_id(name) >= 0 || find_lsym_id(name) >= 0 || find_icbi_id(name) >= 0 || find_pdef_id(name) >= 0;
}

// A new entry made in context 1 inside a routine goes into the queue.
int install_in_statements(const char* name) {
  int i = install_symbol(name);
  // Must follow the install directly, because the queue takes whatever hash entry is newest.
  put_undeclared_id_into_q();
  return i;
}

// Ordinary names not found in the tables: the system files in this order.
bool install_from_files(const char* name, int* index, bool in_statements) {
  // Holds the record found by the latest search; make captures it by reference and passes it to
  // the loader.
  int r;
  auto make = [&](void (*load)(int, int)) {
    *index = in_statements ? install_in_statements(name) : install_symbol(name);
    load(r, *index);
  };
  // The order decides between files: a name present in both CNST and LSYM becomes a constant.
  if ((r = find_cnst_id(name)) >= 0) {
    make(load_cnst_data);
    st().last_cnst_record = r;
    return true;
  }
  if ((r = find_lsym_id(name)) >= 0) {
    make(load_lsym_data);
    return true;
  }
  if ((r = find_icbi_id(name)) >= 0) {
    make(load_icbi_data);
    return true;
  }
  if ((r = find_pdef_id(name)) >= 0) {
    make(load_pdef_data);
    return true;
  }
  return false;
}

// A system variable not in the tables: a new entry filled from SSYM.
int install_sysvar(const char* name, bool in_statements) {
  // The entry is made before SSYM is searched, so an unknown variable also gets one. Later lookups
  // that reach this entry find it and do not report error 9 again.
  int i = in_statements ? install_in_statements(name) : install_symbol(name);
  int r = find_ssym_id(name);
  if (r >= 0)
    load_ssym_data(r, i);
  else
    report_error(9, name);
  return i;
}

int find_local_then_global(const char* name) {
  // An entry of the current scope hides a program-level one with the same name.
  int i = find_local_symbol(name);
  return i >= 0 ? i : find_global_symbol(name);
}

// Contexts 2, 3 and 6.
int lookup_define(int kind, const char* name) {
  symtab_state& s = st();
  if (kind == ENTRY_LITERAL) {
    int i = find_local_then_global(name);
    return i >= 0 ? i : install_symbol(name);
  }
  if (kind == ENTRY_SYSVAR) {
    int i = find_local_then_global(name);
    return i >= 0 ? i : install_sysvar(name, false);
  }
  if (s.defining) {
    int local = find_local_symbol(name);
    // A local entry of kind C may be defined again without an error. Both errors still lead to a
    // new entry, which then stands in front of the older one in its chain.
    if (local >= 0 && symbol_entry(local).kind != 'C')
      report_error(65, name);
    else if (is_predefined(name))
      report_error(64, name);
    return install_symbol(name);
  }
  // A constant value is expected.
  int i = find_local_then_global(name);
  if (i >= 0) {
    // An existing name that is not a constant is reported but still returned, so the caller gets a
    // usable index.
    if (kind == ENTRY_NAME && symbol_entry(i).kind != 'Y') report_error(10, name);
    return i;
  }
  if (kind == ENTRY_NAME) {
    int r = find_cnst_id(name);
    if (r >= 0) {
      i = install_symbol(name);
      load_cnst_data(r, i);
      s.last_cnst_record = r;
      return i;
    }
    report_error(10, name);
    i = install_symbol(name);
    data_entry& e = symbol_entry(i);
    // The unknown name is entered as an integer constant, so later uses that reach it pass the
    // kind test above instead of raising error 10 again.
    e.kind = 'Y';
    e.data_type = 'I';
    return i;
  }
  return install_symbol(name);
}

int lookup_statements(int kind, const char* name) {
  symtab_state& s = st();
  int i = find_local_symbol(name);
  if (i < 0) {
    i = find_global_symbol(name);
    // After the main program, a program-level label is not reachable from a routine.
    if (i >= 0 && s.after_main && s.current_scope != 0 && symbol_entry(i).kind == 'B') i = -1;
  }
  // Any entry found is returned as it is; unlike lookup_define, no kind is checked here.
  if (i >= 0) return i;
  switch (kind) {
    case ENTRY_NAME:
      if (install_from_files(name, &i, true)) return i;
      return install_in_statements(name);
    case ENTRY_SYSVAR:
      return install_sysvar(name, true);
    default:  // literals and objects
      return install_in_statements(name);
  }
}

}  // namespace

void init_internal_tbls() {
  symtab_state& s = st();
  // The tables are allocated once. Later calls reuse the memory and reset the contents, so old
  // indexes lose their meaning.
  if (s.data.empty()) {
    try {
      s.data.resize(DATA_TABLE);
      s.hash.resize(HASH_TABLE);
      s.pool.resize(NAME_POOL);
      s.queue.resize(UNDECLARED_Q);
    } catch (const std::bad_alloc&) {
      // An empty data table is the sign of "not ready" that install_symbol and the find functions
      // test, so a partial allocation must not leave it filled.
      s.data.clear();
      fatal_error(fatal::ALLOCATION, "init_internal_tbls");
      return;
    }
  }
  const data_entry preset = preset_entry();
  // Every slot is preset here because install_symbol sets nothing but the name offset in a new
  // entry.
  for (data_entry& e : s.data) e = preset;
  for (hash_entry& h : s.hash) h = hash_entry{};
  std::memset(s.pool.data(), 0, s.pool.size());
  // Chains end at -1, since 0 is a valid hash index.
  for (int16_t& h : s.heads) h = -1;
  s.data_count = s.hash_count = s.pool_used = s.queue_count = 0;
  s.current_scope = s.last_scope = s.saved_hash_count = 0;
  s.context = CTX_PROGRAM_ID;
  s.defining = false;
  s.after_main = false;
  s.last_cnst_record = -1;
}

int symbol_hash(const char* name) {
  unsigned sum = 0;
  // Adds up the first four characters at most, so AXIS1 and AXIS2 share a chain, as do AB and BA
  // (65 + 66 = 131 both ways). The find functions therefore compare full names.
  for (int i = 0; i < 4 && name[i]; ++i) sum += uint8_t(name[i]);
  return int(sum % HASH_CHAINS);
}

int install_symbol(const char* name) {
  symtab_state& s = st();
  if (s.data.empty()) init_internal_tbls();
  size_t len = std::strlen(name);
  // All three limits are tested before anything changes, so an overflow leaves the tables as they
  // were. The extra 1 is for the terminating zero.
  if (s.hash_count >= HASH_TABLE || s.data_count >= DATA_TABLE || size_t(s.pool_used) + len + 1 > size_t(NAME_POOL)) {
    fatal_error(fatal::BUFFER, "install_symbol");
    return 0;
  }
  uint16_t offset = uint16_t(s.pool_used);
  std::memcpy(s.pool.data() + offset, name, len + 1);
  s.pool_used += int(len + 1);
  int index = s.data_count++;
  int h = s.hash_count++;
  int chain = symbol_hash(name);
  // The new entry points to the old head and becomes the head itself. This newest-first order is
  // what find_local_symbol and close_routine_scope depend on.
  s.hash[h] = hash_entry{uint16_t(s.current_scope), int16_t(index), offset, s.heads[chain]};
  s.heads[chain] = int16_t(h);
  s.data[index].name_offset = offset;
  return index;
}

int find_local_symbol(const char* name) {
  symtab_state& s = st();
  if (s.data.empty()) return -1;
  for (int h = s.heads[symbol_hash(name)]; h >= 0; h = s.hash[h].next) {
    const hash_entry& e = s.hash[h];
    // Entries of the current scope stand at the front of the chain, so the first one from another
    // scope ends the search.
    if (e.scope != s.current_scope) return -1;
    if (std::strcmp(pool_name(e.name), name) == 0) return e.index;
  }
  return -1;
}

int find_global_symbol(const char* name) {
  symtab_state& s = st();
  if (s.data.empty()) return -1;
  for (int h = s.heads[symbol_hash(name)]; h >= 0; h = s.hash[h].next) {
    const hash_entry& e = s.hash[h];
    // Routine entries may stand in front of the program-level ones, so they are stepped over
    // rather than ending the search.
    if (e.scope == 0 && std::strcmp(pool_name(e.name), name) == 0) return e.index;
  }
  return -1;
}

// Entry point for name lookups: the context set by set_lookup_context decides whether a name is
// searched, newly entered or reported. An index is stored in every case, also after a reported
// error.
void get__data_tbl_index(int kind, const char* name, int* index) {
  symtab_state& s = st();
  // Cleared on each call, so a value of 0 or more afterwards means that this very lookup loaded a
  // CNST record.
  s.last_cnst_record = -1;
  int i = -1;
  switch (s.context) {
    case CTX_STATEMENTS:
      i = lookup_statements(kind, name);
      break;
    case CTX_DEFINE:
    case CTX_CONST:
    case CTX_PARAMETERS:
      i = lookup_define(kind, name);
      break;
    case CTX_PROGRAM_ID:
      // A predefined name is reported as program name but entered all the same.
      if (kind == ENTRY_NAME &&
          (find_lsym_id(name) >= 0 || find_icbi_id(name) >= 0 || find_pdef_id(name) >= 0 || find_cnst_id(name) >= 0))
        report_error(11, name);
      i = install_symbol(name);
      break;
    case CTX_ROUTINE_NAME: {
      int g = find_global_symbol(name);
      if (g >= 0 && symbol_entry(g).kind == '0') {
        i = g;  // called before its definition
        break;
      }
      if (g >= 0)
        report_error(65, name);
      else if (kind == ENTRY_NAME && is_predefined(name))
        report_error(64, name);
      i = install_symbol(name);
      break;
    }
    case CTX_END_ID: {
      // The end name normally finds the existing entry; a name not found at program level is
      // entered as a new one.
      int g = find_global_symbol(name);
      if (g >= 0) {
        i = g;
        break;
      }
      if (kind == ENTRY_NAME && is_predefined(name)) report_error(64, name);
      i = install_symbol(name);
      break;
    }
    default:
      fatal_error(fatal::INTERNAL, "get__data_tbl_index");
      i = 0;
  }
  *index = i;
}

void put_undeclared_id_into_q() {
  symtab_state& s = st();
  // At scope 0 the entry is at program level already and needs no promotion.
  if (s.current_scope == 0 || s.hash_count == 0) return;
  if (s.queue_count >= UNDECLARED_Q) {
    fatal_error(fatal::BUFFER, "put_undeclared_id_into_q");
    return;
  }
  const hash_entry& h = s.hash[s.hash_count - 1];
  // Stores the data index and name offset rather than the hash index, because
  // promote_undeclared_ids overwrites the hash slots while it reads the queue.
  s.queue[s.queue_count++] = undeclared_entry{h.index, h.name};
}

// Marks the point to which promote_undeclared_ids takes the hash table back; it must be set before
// the routine's own entries are made.
void save_hash_count() { st().saved_hash_count = st().hash_count; }

void new_routine_scope() {
  symtab_state& s = st();
  if (s.last_scope >= 255) {
    fatal_error(fatal::ROUTINES, "rout_name production");
    return;
  }
  // Numbers only go up until the tables are initialised again, so two routines do not share a
  // scope number. 0 stays the program level.
  s.current_scope = ++s.last_scope;
}

void close_routine_scope() {
  symtab_state& s = st();
  // Moves each head past the routine's entries; the slots themselves remain filled. Must run while
  // current_scope is still the routine's.
  for (int16_t& head : s.heads)
    while (head >= 0 && s.hash[head].scope == s.current_scope) head = s.hash[head].next;
}

void promote_undeclared_ids() {
  symtab_state& s = st();
  // Gives up the routine's hash slots, so close_routine_scope must have unhooked them first or
  // chains would run into reused slots. Data entries and names stay. With 40 saved, 55 in use and
  // 3 names promoted, the count ends at 43.
  s.hash_count = s.saved_hash_count;
  for (int q = 0; q < s.queue_count; ++q) {
    const undeclared_entry& u = s.queue[q];
    // Labels, kind B, belong to their routine and are not carried over.
    if (s.data[u.index].kind == 'B') continue;
    if (s.hash_count >= HASH_TABLE) {
      fatal_error(fatal::BUFFER, "install_symbol");
      return;
    }
    int h = s.hash_count++;
    int chain = symbol_hash(pool_name(u.name));
    // The same data entry is hooked in again with scope 0, so indexes already handed out stay
    // valid.
    s.hash[h] = hash_entry{0, u.index, u.name, s.heads[chain]};
    s.heads[chain] = int16_t(h);
  }
  s.queue_count = 0;
}

void set_lookup_context(int context) { st().context = context; }
int get_lookup_context() { return st().context; }
void set_defining(bool on) { st().defining = on; }
bool get_defining() { return st().defining; }
void set_after_main(bool on) { st().after_main = on; }
int get_current_scope() { return st().current_scope; }
void set_current_scope(int scope) { st().current_scope = scope; }
int get_last_scope() { return st().last_scope; }
int get_data_tbl_count() { return st().data_count; }
int get_hash_tbl_count() { return st().hash_count; }
int get_name_pool_used() { return st().pool_used; }
int get_undeclared_q_count() { return st().queue_count; }
const char* get_name_pool() { return st().pool.data(); }

// Returns the entry for one axis of a system variable, making it on first use. The name is padded
// to 12 characters and followed by a digit, so a later request for the same axis finds the same
// entry.
int get_axis_instance(int sysvar, uint32_t mask) {
  // Masks other than 1, 2 and 4 take their lowest set bit.
  uint32_t bit = mask & (~mask + 1);
  int axis = bit == 1 ? 1 : bit == 2 ? 2 : bit == 4 ? 3 : 1;
  // The digit is the axis bit, not the axis number: axes 1, 2 and 3 give 1, 2 and 4. A mask of 6
  // has lowest bit 2 and so gives axis 2; a mask of 0 falls back to axis 1.
  char digit = char('0' + (axis == 3 ? 4 : axis));
  const data_entry base = symbol_entry(sysvar);
  std::string name = get_id_name(sysvar);
  if (name.size() < 12) name.resize(12, ' ');
  name += digit;
  int i = find_local_then_global(name.c_str());
  if (i >= 0) return i;
  i = install_symbol(name.c_str());
  if (st().context == CTX_STATEMENTS) put_undeclared_id_into_q();
  int r = find_ssym_id(get_id_name(sysvar));
  // Loading sets the offset from the record, so the axis offset below has to be stored afterwards.
  if (r >= 0) load_ssym_data(r, i);
  data_entry& e = symbol_entry(i);
  e.axis_mask = 1;
  int size = base.data_type == 'B' ? 1 : 4;
  // With requirement N or S the first axis sits at the base offset, otherwise one element after
  // it. For a 4-byte variable at 16, axis 2 lands at 20 in the first case and at 24 in the second.
  int index = axis - ((base.axis_requirement == 'N' || base.axis_requirement == 'S') ? 1 : 0);
  e.storage_offset = uint16_t(base.storage_offset + size * index);
  return i;
}

// No range check is made: index must come from a lookup or an install.
data_entry& symbol_entry(int index) { return st().data[size_t(index)]; }
const char* get_id_name(int index) { return pool_name(symbol_entry(index).name_offset); }

// Maps the array types N, E and L to their element types I, R and B; other types are returned
// unchanged.
char get_array_elem_type(int index) {
  switch (symbol_entry(index).data_type) {
    case 'N': return 'I';
    case 'E': return 'R';
    case 'L': return 'B';
    default: return symbol_entry(index).data_type;
  }
}

// Generates a plain getter and setter for one member. The name offset below has just a getter
// here, as install_symbol assigns it.
#define FIELD(getter, setter, type, member)                                  \
  type getter(int i) { return symbol_entry(i).member; }                      \
  void setter(int i, type v) { symbol_entry(i).member = v; }
uint16_t get_id_name_offset(int i) { return symbol_entry(i).name_offset; }
FIELD(get_id_array_size, set_id_array_size, uint16_t, array_size)
FIELD(get_id_storage_offset, set_id_storage_offset, uint16_t, storage_offset)
FIELD(get_id_data_type, set_id_data_type, char, data_type)
FIELD(get_id_kind, set_id_kind, char, kind)
FIELD(get_id_class, set_id_class, char, id_class)
FIELD(get_id_access, set_id_access, char, access)
FIELD(get_id_storage_class, set_id_storage_class, char, storage_class)
FIELD(get_id_with_flag, set_id_with_flag, char, with_flag)
FIELD(get_id_object_flag, set_id_object_flag, char, object_flag)
FIELD(get_id_axis_req, set_id_axis_req, char, axis_requirement)
FIELD(get_id_param_count, set_id_param_count, uint8_t, param_count)
FIELD(get_id_scope, set_id_scope, uint8_t, scope)
FIELD(get_id_for_id, set_id_for_id, uint8_t, own_scope)
FIELD(get_id_axis_mask, set_id_axis_mask, uint8_t, axis_mask)
#undef FIELD

int32_t get_id_value(int i) { return int32_t(uint32_t(symbol_entry(i).value)); }
// Going through uint32_t keeps the upper half zero: -1 is stored as 0xFFFFFFFF and get_id_value
// turns it back into -1.
void set_id_value(int i, int32_t v) { symbol_entry(i).value = uint64_t(uint32_t(v)); }
// Integer and real values share one field, real ones as the raw bits of the double. An entry must
// be read with the getter that matches how it was written.
double get_id_real_value(int i) {
  double d;
  uint64_t bits = symbol_entry(i).value;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
void set_id_real_value(int i, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  symbol_entry(i).value = bits;
}
