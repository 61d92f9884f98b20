// Module init: the i-code reader, the storage layout and the debug tables.
#include <bit>
#include <cstring>
#include <new>

#include "pass2.h"
#include "zem/dos.h"
#include "zem/endian.h"

namespace {

// Cursor over the bytes of the i-code file; every read is checked for length
// so that a truncated file is refused rather than processed.
struct icd_reader {
  // Held by reference, so the vector must outlive the reader.
  const std::vector<uint8_t>& bytes;
  size_t pos = 0;
  size_t left() const { return bytes.size() - pos; }
  uint32_t u32(int fatal) {
    // The argument is the fatal code for a short file, so that the header and symbols report 8 and
    // the i-code 10.
    if (left() < 4) pass2_fatal(fatal);
    uint32_t v = zem::get_le32(&bytes[pos]);
    pos += 4;
    return v;
  }
};

// The types with one-byte elements. The layout places them after the longer data, which therefore
// stays aligned without padding.
bool is_boolean(char type) { return type == 'B' || type == 'L'; }

// Round towards more negative values to an even offset (-7 becomes -8).
int32_t even_down(int32_t offset) { return (offset & 1) ? offset - 1 : offset; }

// A d16 displacement reaches -32768..32767; a storage offset outside would wrap
// into a wrong address, so the program's data is too large.
void check_offset(int32_t offset) {
  if (offset > 32767 || offset < -32768) pass2_fatal(7);
}

// Two passes give the long data the low offsets and the booleans the rest. One 'I' and three 'B'
// variables get 0 and 4, 5, 6; data_long_size is 4 and data_size is 7 rounded up to 8. Data type
// 'A' takes no space here, as it is kept in the path table.
void layout_global_data() {
  int32_t offset = 0;
  for (auto& s : p2.symbols) {
    if (s.scope != 0 || (s.kind != 'V' && s.kind != 'A')) continue;
    if (s.data_type == 'A' || is_boolean(s.data_type)) continue;
    int32_t size = symbol_size(s);
    if (size == 0) continue;
    check_offset(offset);
    s.storage_offset = int16_t(offset);
    offset += size;
  }
  p2.data_long_size = uint32_t(offset);
  for (auto& s : p2.symbols) {
    if (s.scope != 0 || (s.kind != 'V' && s.kind != 'A')) continue;
    if (!is_boolean(s.data_type)) continue;
    if (s.data_type == 'L') offset = (offset + 1) & ~1;
    check_offset(offset);
    s.storage_offset = int16_t(offset);
    offset += symbol_size(s);
  }
  p2.header.data_size = uint32_t((offset + 1) & ~1);
}

// Offsets run down from the frame pointer. Two 'I' and one 'B' get -4, -8 and -9, so long_size is
// 8 and frame_size 10. A local of data type 'A' has no element size and ends in fatal 26.
void layout_local_data() {
  // Offsets reached per routine, so that each routine's locals go down from 0
  // (its symbols are consecutive in the table).
  int32_t reached[ROUTINE_SCOPES] = {};
  for (auto& s : p2.symbols) {
    if (s.scope == 0 || (s.kind != 'V' && s.kind != 'A') || is_boolean(s.data_type)) continue;
    s.storage_class = 'T';
    reached[s.scope] -= symbol_size(s);
    check_offset(reached[s.scope]);
    s.storage_offset = int16_t(reached[s.scope]);
  }
  // Taken between the passes, while reached covers the long data alone; h_body divides this size
  // by 4.
  for (int r = 0; r < ROUTINE_SCOPES; ++r) p2.frames[r].long_size = -reached[r];
  for (auto& s : p2.symbols) {
    if (s.scope == 0 || (s.kind != 'V' && s.kind != 'A') || !is_boolean(s.data_type)) continue;
    s.storage_class = 'T';
    int32_t& offset = reached[s.scope];
    offset -= symbol_size(s);
    // The offset is the lowest address of the item, so it is rounded after the size is subtracted:
    // 15 bytes below -8 give -23, then -24.
    if (s.data_type == 'L') offset = even_down(offset);
    check_offset(offset);
    s.storage_offset = int16_t(offset);
  }
  for (int r = 0; r < ROUTINE_SCOPES; ++r) {
    int32_t frame = even_down(reached[r]);
    check_offset(frame);
    p2.frames[r].frame_size = -frame;
  }
}

// Arguments are pushed first to last on a stack that grows down, so the last one lies lowest and
// the table is walked backwards. Three parameters of a procedure get 16, 12 and 8, those of a
// function 20, 16 and 12. Below them lie the saved A4 at 0 and the return address at 4.
void layout_parameters() {
  int32_t next[ROUTINE_SCOPES];
  bool started[ROUTINE_SCOPES] = {};
  for (size_t i = p2.symbols.size(); i-- > 0;) {
    icd_symbol_record& s = p2.symbols[i];
    if (s.kind != 'M' || s.scope == 0) continue;
    s.storage_class = 'U';
    if (!started[s.scope]) {
      started[s.scope] = true;
      // A function's frame holds its result address at 8; its parameters follow.
      next[s.scope] = 8;
      for (const auto& r : p2.symbols) {
        if ((r.kind == 'F' || r.kind == 'P') && r.own_scope == s.scope) {
          next[s.scope] = r.kind == 'F' ? 12 : 8;
          break;
        }
      }
    }
    check_offset(next[s.scope]);
    s.storage_offset = int16_t(next[s.scope]);
    next[s.scope] += 4;
  }
}

// strchr also finds the terminating NUL, so kind 0 needs its own test to count as listed.
bool in_prog_sym(char kind) { return std::strchr("CDJNRSTY", kind) == nullptr || kind == '\0'; }

// The rest of the field is zeroed. A name of width characters or more is cut and gets no NUL here.
void copy_name(char* dest, size_t width, const char* name) {
  std::memset(dest, 0, width);
  size_t n = std::strlen(name);
  std::memcpy(dest, name, n < width ? n : width);
}

// The path record's bytes 2-35 as written (the checksum covers them).
uint16_t path_checksum(const path_record& p) {
  uint8_t b[34] = {};
  // b[0] stands for byte 2 of the record, so each offset below is 2 less than in the record. The
  // numbers are stored high byte first, and the sum wraps at 65536.
  b[0] = '&';
  std::memcpy(b + 2, p.program_name, 12);
  std::memcpy(b + 14, p.name, 12);
  zem::put_be16(b + 26, p.number);
  zem::put_be16(b + 28, p.node_size);
  zem::put_be16(b + 30, uint16_t(p.axis_mask));
  // nodes: 0
  uint16_t sum = 0;
  for (uint8_t c : b) sum = uint16_t(sum + c);
  return sum;
}

}  // namespace

// The pointer leads into the name pool and holds until the pool is filled again. read_icode_file
// has checked that the name ends inside it.
const char* symbol_name(uint32_t i) { return p2.pool.data() + p2.symbols.at(i).name_offset; }

// Reads, in this order, the header words, the pool with its size, the symbols with their count and
// the i-code with its count. Each size is checked against its limit or the bytes left before it is
// used to allocate or copy.
void read_icode_file() {
  std::string path = p2.base + ".icd";
  std::vector<uint8_t> bytes;
  try {
    if (dos::read_file(path.c_str(), bytes) != 0) pass2_fatal(4);
  } catch (const std::bad_alloc&) {
    pass2_fatal(13);
  }
  icd_reader in{bytes};

  if (in.left() < ICD_HEADER_WORDS * 4) pass2_fatal(8);
  for (int i = 0; i < ICD_HEADER_WORDS; ++i) p2.icd_header[i] = int32_t(in.u32(8));
  const int32_t* w = p2.icd_header;
  p2.control_type = w[0];
  object_header& h = p2.header;
  h.control_type = int16_t(w[0]);
  h.axis_t = uint8_t(w[1]);
  h.axis_b = uint32_t(w[2]);
  h.axes = uint8_t(w[3]);
  h.axis_f = uint32_t(w[4]);
  h.axis_r = uint32_t(w[5]);
  h.debug = uint32_t(w[6]);
  h.revision = uint16_t(w[7]);

  uint32_t pool_size = in.u32(8);
  if (pool_size > NAME_POOL_SIZE) pass2_fatal(5);
  if (in.left() < pool_size) pass2_fatal(8);
  p2.pool.assign(bytes.begin() + long(in.pos), bytes.begin() + long(in.pos + pool_size));
  in.pos += pool_size;

  uint32_t count = in.u32(8);
  if (count > MAX_SYMBOLS) pass2_fatal(7);
  // Symbol 0 is the program; without it there is no program name.
  if (count == 0) pass2_fatal(8);
  // One check covers the whole table, so the loop can decode records without testing the length
  // again.
  if (in.left() < size_t(count) * SYMBOL_RECORD_SIZE) pass2_fatal(8);
  p2.symbols.clear();
  p2.symbols.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    icd_symbol_record s = decode_icd_symbol(&bytes[in.pos]);
    in.pos += SYMBOL_RECORD_SIZE;
    // Every name must lie in the pool with its NUL.
    if (s.name_offset >= pool_size ||
        std::memchr(p2.pool.data() + s.name_offset, 0, pool_size - s.name_offset) == nullptr)
      pass2_fatal(8);
    p2.symbols.push_back(s);
  }

  uint32_t words = in.u32(10);
  // Dividing the bytes left avoids an overflow: 0x40000000 words times 4 would wrap to 0 in 32
  // bits and pass.
  if (in.left() / 4 < words) pass2_fatal(10);
  p2.icode.resize(words);
  for (uint32_t i = 0; i < words; ++i) p2.icode[i] = int32_t(in.u32(10));

  p2.code_count = 0;
}

// Four bytes per axis set in the low six bits: mask 0x07 gives 12. No axis, or more than three, is
// fatal 32.
int32_t position_size(uint8_t mask) {
  int axes = std::popcount(unsigned(mask & 0x3F));
  if (axes == 0 || axes > 3) pass2_fatal(32);
  return 4 * axes;
}

int32_t element_size(const icd_symbol_record& s) {
  switch (s.data_type) {
    case 'B': case 'L': return 1;
    case 'E': case 'I': case 'N': case 'R': return 4;
    // On control type 3 a position has 4 bytes ahead of its axes, so three axes take 16.
    case 'P': return p2.control_type == 3 ? 4 + position_size(s.axis_mask) : 4;
    default: pass2_fatal(26);
  }
}

int32_t symbol_size(const icd_symbol_record& s) {
  switch (s.kind) {
    // An array takes one element more than array_size and 4 further bytes: size 10 of 'I' gives 44
    // + 4 = 48.
    case 'A': return element_size(s) * (int32_t(s.array_size) + 1) + 4;
    case 'C': case 'V': case 'Y': return element_size(s);
    // A parameter is passed as an address, so its type does not matter.
    case 'M': return 4;
    default: return 0;
  }
}

void layout_data() {
  layout_global_data();
  layout_local_data();
  layout_parameters();
}

// Must run after layout_data, whose offsets are copied here, and before code generation, which
// pushes the path numbers assigned here. The program name in the header must also be set, as the
// path records and their checksums contain it.
void build_debug_tables() {
  size_t entries = 0;
  int32_t path_number = 0;
  for (auto& s : p2.symbols) {
    if (in_prog_sym(s.kind)) ++entries;
    // Paths are numbered from 1 in table order, and the number becomes the symbol's value.
    if (s.data_type == 'A' && s.kind == 'V') s.set_value_long(++path_number);
  }
  p2.prog_syms.clear();
  p2.prog_syms.reserve(entries);
  p2.paths.clear();
  p2.paths.reserve(size_t(path_number));
  for (uint32_t i = 0; i < p2.symbols.size(); ++i) {
    const icd_symbol_record& s = p2.symbols[i];
    if (in_prog_sym(s.kind)) {
      prog_sym_entry e;
      copy_name(e.name, 12, symbol_name(i));
      e.storage_class = s.storage_class;
      e.array_size = s.array_size;
      e.kind = s.kind;
      e.data_type = s.data_type;
      // A routine has no storage offset and carries its symbol index instead, which stays right
      // when sort_prog_sym reorders the entries.
      e.offset = (s.kind == 'F' || s.kind == 'P') ? int16_t(i) : s.storage_offset;
      e.scope = int8_t(s.scope);
      p2.prog_syms.push_back(e);
    }
    if (s.data_type == 'A' && s.kind == 'V') {
      path_record p;
      copy_name(p.program_name, 12, p2.header.program_name);
      copy_name(p.name, 12, symbol_name(i));
      p.number = uint16_t(s.value_long());
      p.node_size = uint16_t(4 + 4 * std::popcount(unsigned(s.axis_mask & 0x3F)));
      p.axis_mask = int8_t(s.axis_mask);
      // Comes last because it sums the fields filled above.
      p.checksum = path_checksum(p);
      p2.paths.push_back(p);
    }
  }
  p2.header.prog_sym_size = uint32_t(PROG_SYM_SIZE * p2.prog_syms.size());
  p2.header.path_table_size = uint32_t(PATH_RECORD_SIZE * p2.paths.size());
}

void sort_prog_sym() {
  // Neighbours swap only when strictly greater, so equal names keep table order.
  auto& v = p2.prog_syms;
  // The loop ends with the first pass that swaps nothing. std::sort would be no replacement, as it
  // may reorder equal names.
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (size_t i = 1; i < v.size(); ++i) {
      if (std::strcmp(v[i - 1].name, v[i].name) > 0) {
        std::swap(v[i - 1], v[i]);
        swapped = true;
      }
    }
  }
}
