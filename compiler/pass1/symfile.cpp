// The control's system symbol files: read once, searched by name on demand.
#include "symfile.h"

#include <cstring>
#include <new>
#include <zem/dos.h>
#include <zem/endian.h>

#include "errors.h"
#include "symtab.h"

namespace {

// A position in this table is also the index into fe().files, so a file is loaded and searched
// with the same record length.
struct file_kind {
  const char* name;
  int record_length;
};
// Read in this order.
constexpr file_kind kinds[SYM_FILES] = {
    {"PDEF", PDEF_RECORD}, {"SSYM", SSYM_RECORD}, {"LSYM", LSYM_RECORD}, {"ICBI", ICBI_RECORD}, {"CNST", CNST_RECORD}};

// Closes the file on the early returns of read_symbol_file; a null handle is left alone.
struct file_guard {
  FILE* f;
  ~file_guard() {
    if (f) dos::fclose(f);
  }
};

// Hex digits of an SSYM field: upper-case 0-9 and A-F only.
long htol_str(const uint8_t* p, int n) {
  long v = 0;
  for (int i = 0; i < n; ++i) {
    int c = p[i], d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else {
      fatal_error(fatal::INTERNAL, "htol_str");
      return 0;
    }
    // Each digit shifts the earlier ones up by one hex place: "1F" gives 1, then 1 * 16 + 15 = 31.
    v = v * 16 + d;
  }
  return v;
}

int htoi_char(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  fatal_error(fatal::INTERNAL, "htoi_char");
  return 0;
}

// Decimal digits as far as they hold digits.
long decimal_field(const uint8_t* p, int n) {
  // Stops at the first character that is not a digit, so "07 " gives 7 and a blank field gives 0
  // without an error.
  long v = 0;
  for (int i = 0; i < n && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
  return v;
}

const symbol_file& file_of(int which) { return fe().files[which]; }

}  // namespace

const char* control_directory(int control_type) {
  switch (control_type) {
    case 1: return "QUOB";
    case 2: return "KELVOR";
    case 3: return "ZEM760";
    case 5: return "HERON";
    default: return "";
  }
}

std::string symbol_file_path(int control_type, const char* kind, const std::string& revision) {
  // DOS cut a base longer than 8 characters silently; the platform refuses it.
  std::string base = std::string(kind) + revision;
  // The cut applies to kind and revision together: LSYM with revision 12345 becomes LSYM1234.
  if (base.size() > 8) base.resize(8);
  return std::string("\\ZEM\\SYSTEM\\") + control_directory(control_type) + "\\" + base + ".IBM";
}

void read_symbol_file(int which, const std::string& path, int record_length) {
  symbol_file& sf = fe().files[which];
  // Starts from an empty state; count and records are filled in at the very end, so a load that
  // fails part way offers no records to the search.
  sf = symbol_file{};
  sf.record_length = record_length;
  file_guard g{dos::fopen(path.c_str(), "rb")};
  if (!g.f) {
    fatal_error(fatal::OPEN, path.c_str());
    return;
  }
  uint8_t head[4];
  if (std::fread(head, 1, 4, g.f) != 4) {
    fatal_error(fatal::READ, path.c_str());
    return;
  }
  uint32_t count = zem::get_le32(head);
  if (count >= 65536) {
    fatal_error(fatal::READ, path.c_str());
    return;
  }
  try {
    // Two bytes more than the data: the first takes the '*' end mark, the second stays zero.
    sf.buffer.assign(count + 2, 0);
  } catch (const std::bad_alloc&) {
    fatal_error(fatal::ALLOCATION, "read_all_symbol_files");
    return;
  }
  if (count && std::fread(sf.buffer.data(), 1, count, g.f) != count) {
    fatal_error(fatal::READ, path.c_str());
    return;
  }
  // The guard gives up the handle before the explicit close, so the result of the close can be
  // checked and the file is not closed twice.
  FILE* f = g.f;
  g.f = nullptr;
  if (dos::fclose(f) != 0) {
    fatal_error(fatal::CLOSE, path.c_str());
    return;
  }
  sf.buffer[count] = '*';
  sf.count = count;
  // Whole records only: 35 bytes of 16-byte records give 2, and the 3 bytes left over are ignored.
  sf.records = int(count / uint32_t(record_length));
}

void read_all_symbol_files() {
  const front_switches& sw = fe().sw;
  for (int k = 0; k < SYM_FILES; ++k)
    read_symbol_file(k, symbol_file_path(sw.control_type, kinds[k].name, sw.system_revision), kinds[k].record_length);
}

// Linear search that relies on the records being grouped by ascending key byte, the byte at
// key_offset. The first loop skips the groups below the key, the second compares names inside the
// matching group. *index is written only on a match.
bool search_symbol_file(const char* name, int* index, int name_length, int record_length, const symbol_file& file,
                        int key_offset) {
  size_t len = std::strlen(name);
  // The name must reach the key byte, so an empty name, or a one-character name with key offset 1,
  // is not found.
  if (len <= size_t(key_offset) || file.buffer.empty()) return false;
  uint8_t key = uint8_t(name[key_offset]);
  // Bounded by the whole records: a count that is not a multiple of the record
  // length never walks past the buffer.
  int r = 0;
  while (r < file.records && file.buffer[size_t(r) * record_length + key_offset] < key) ++r;
  for (; r < file.records; ++r) {
    const uint8_t* rec = file.buffer.data() + size_t(r) * record_length;
    // A different key byte means the group has ended, so the name cannot follow.
    if (rec[0] == '*' || rec[key_offset] != key) return false;
    int n = 0;
    while (n < name_length && rec[n] != ' ') ++n;
    // The stored name ends at its first blank or at name_length. Comparing lengths first keeps
    // "AB" from matching a record named "ABC".
    if (size_t(n) == len && std::memcmp(rec, name, len) == 0) {
      *index = r;
      return true;
    }
  }
  return false;
}

namespace {
int find_in(int which, const char* name, int key_offset) {
  int i = -1;
  return search_symbol_file(name, &i, 12, kinds[which].record_length, file_of(which), key_offset) ? i : -1;
}
}  // namespace

int find_pdef_id(const char* name) { return find_in(SYM_PDEF, name, 0); }
// SSYM is grouped by the second character of the name, hence key offset 1; the offset must agree
// with the order in the file.
int find_ssym_id(const char* name) { return find_in(SYM_SSYM, name, 1); }
int find_lsym_id(const char* name) { return find_in(SYM_LSYM, name, 0); }
int find_icbi_id(const char* name) { return find_in(SYM_ICBI, name, 0); }
int find_cnst_id(const char* name) { return find_in(SYM_CNST, name, 0); }

// Does no range check: record must be an index returned by the matching find function. The pointer
// goes stale when that file is read again.
const uint8_t* symbol_record(int which, int record) {
  const symbol_file& f = file_of(which);
  return f.buffer.data() + size_t(record) * size_t(kinds[which].record_length);
}

void load_pdef_data(int record, int entry) {
  const uint8_t* r = symbol_record(SYM_PDEF, record);
  data_entry& e = symbol_entry(entry);
  e.kind = 'R';
  e.data_type = char(r[12]);
  e.id_class = char(r[13]);
  e.access = char(r[14]);
}

void load_ssym_data(int record, int entry) {
  const uint8_t* r = symbol_record(SYM_SSYM, record);
  data_entry& e = symbol_entry(entry);
  e.kind = 'S';
  e.data_type = char(r[15]);
  e.access = char(r[16]);
  e.storage_class = 'S';
  // Size and offset are hex while the number at 22 is decimal: offset "010" is 16, number "10" is
  // 10.
  e.array_size = uint16_t(htol_str(r + 17, 2));
  e.storage_offset = uint16_t(htol_str(r + 19, 3));
  e.value = uint64_t(uint32_t(decimal_field(r + 22, 2)));
  e.with_flag = char(r[12]);
  e.object_flag = char(r[13]);
  e.axis_requirement = char(r[14]);
}

void load_lsym_data(int record, int entry) {
  const uint8_t* r = symbol_record(SYM_LSYM, record);
  data_entry& e = symbol_entry(entry);
  e.kind = r[15] == 'Y' ? 'N' : 'D';
  e.data_type = char(r[16]);
  e.value = uint64_t(uint32_t(decimal_field(r + 12, 3)));
  e.id_class = char(r[18]);
  int params = htoi_char(r[20]);
  // Call classes D and U count one parameter more than the record's maximum, so a maximum of 2 is
  // stored as 3. lsym_max_args returns the record's figure without this addition.
  if (r[17] == 'D' || r[17] == 'U') ++params;
  e.param_count = uint8_t(params);
  e.access = 'R';
  // The entry itself does not hold its record number; the queue lets find_bi_record get back from
  // the entry to the LSYM record.
  save_bi_id_n_data(entry, record);
}

void load_icbi_data(int record, int entry) {
  const uint8_t* r = symbol_record(SYM_ICBI, record);
  data_entry& e = symbol_entry(entry);
  e.kind = r[15] == 'Y' ? 'N' : 'D';
  e.data_type = char(r[16]);
  e.value = uint64_t(uint32_t(decimal_field(r + 12, 3)));
  e.param_count = uint8_t(htoi_char(r[17]));
  e.access = 'R';
}

// The constant's value is not copied into the entry. The lookups in symtab.cpp keep the record
// number in last_cnst_record instead.
void load_cnst_data(int record, int entry) {
  const uint8_t* r = symbol_record(SYM_CNST, record);
  data_entry& e = symbol_entry(entry);
  e.kind = 'Y';
  e.data_type = char(r[12]);
  e.access = 'R';
}

char lsym_param_type(int record, int k) {
  // Type and passing letters alternate from byte 21, so k = 3 reads bytes 27 and 28, still inside
  // the 30-byte record.
  if (k < 0 || k >= 4) return 'X';
  return char(symbol_record(SYM_LSYM, record)[21 + 2 * k]);
}
char lsym_param_passing(int record, int k) {
  if (k < 0 || k >= 4) return 'X';
  return char(symbol_record(SYM_LSYM, record)[22 + 2 * k]);
}
int lsym_min_args(int record) { return int(decimal_field(symbol_record(SYM_LSYM, record) + 19, 1)); }
// The maximum is one hex digit, so A means 10. A blank here is a fatal error, while a blank
// minimum reads as 0.
int lsym_max_args(int record) { return htoi_char(symbol_record(SYM_LSYM, record)[20]); }
char lsym_call_class(int record) { return char(symbol_record(SYM_LSYM, record)[17]); }
char lsym_routine_class(int record) { return char(symbol_record(SYM_LSYM, record)[18]); }

void init_bi_q() {
  fe().bi_queue.clear();
  fe().bi_queue.reserve(BI_QUEUE);
}

void save_bi_id_n_data(int entry, int record) {
  auto& q = fe().bi_queue;
  if (q.size() >= size_t(BI_QUEUE)) {
    fatal_error(fatal::BUFFER, "save_bi_id_n_data");
    return;
  }
  q.push_back(bi_entry{int16_t(entry), int16_t(record)});
}

int find_bi_record(int entry) {
  // The earliest queued pair wins if an entry was queued more than once.
  for (const bi_entry& b : fe().bi_queue)
    if (b.index == entry) return b.record;
  return -1;
}
