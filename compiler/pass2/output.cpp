// Module output: the object file <base>.qob. Everything in it is big-endian
// (the controller's order) except the debug flag of the short header.
#include <cstring>

#include "pass2.h"
#include "zem/dos.h"
#include "zem/endian.h"

namespace {

// Builds the whole object file in memory and then writes it in one step. The order is header, code
// words, initial data, debug symbols and path table; control type 3 selects the long header,
// others the short one. Sizes and tables come from p2 and must be final before the build starts.
// Total size and checksums depend on the finished image, so they are patched into zeroed header
// fields last.
constexpr uint32_t UNINIT = 0x80000000u;

// Sums the bytes of [from, to), wrapping at 32 bits: 01 FF 02 gives 258.
uint32_t byte_sum(const std::vector<uint8_t>& b, size_t from, size_t to) {
  uint32_t sum = 0;
  for (size_t i = from; i < to; ++i) sum += b[i];
  return sum;
}

// Copies without a terminator and cuts at width; shorter text is padded by the zeros already in
// the header.
void put_text(uint8_t* p, const char* text, size_t width) {
  size_t n = std::strlen(text);
  std::memcpy(p, text, n < width ? n : width);
}

void add_prog_info(std::vector<uint8_t>& f, uint32_t code_end) {
  const object_header& h = p2.header;
  f.assign(PROG_INFO_SIZE, 0);
  uint8_t* p = f.data();
  zem::put_be16(p + 0, uint16_t(h.control_type));
  p[2] = h.axis_t;
  p[3] = h.axes;
  zem::put_be32(p + 4, h.axis_b);
  zem::put_be32(p + 8, h.axis_f);
  zem::put_be32(p + 12, h.axis_r);
  zem::put_be16(p + 16, h.revision);
  // 18 total size, 22 global checksum, 26 second checksum: filled in at the end
  std::memcpy(p + 30, ".qob", 4);
  put_text(p + 34, h.program_name, 12);
  // This is a file offset, not a length: the header is included, so the data starts exactly here.
  zem::put_be32(p + 48, code_end);
  zem::put_be32(p + 52, h.data_size);
  zem::put_be32(p + 56, h.prog_sym_size);
  zem::put_be32(p + 60, h.path_table_size);
  zem::put_be32(p + 64, h.debug);
}

void add_short_header(std::vector<uint8_t>& f, uint32_t code_end) {
  const object_header& h = p2.header;
  f.assign(SHORT_HEADER_SIZE, 0);
  uint8_t* p = f.data();
  zem::put_be16(p + 0, uint16_t(h.control_type));
  zem::put_be16(p + 2, h.revision);
  // 4 total size, 8 global checksum: filled in at the end
  std::memcpy(p + 12, ".qob", 4);
  put_text(p + 16, h.program_name, 13);
  zem::put_be32(p + 30, code_end);
  zem::put_be32(p + 34, h.data_size);
  zem::put_be32(p + 38, h.prog_sym_size);
  zem::put_le32(p + 42, h.debug);  // the one field in PC order
}

void add_data_arr(std::vector<uint8_t>& f, size_t base) {
  const object_header& h = p2.header;
  // Bytes beyond the long area keep the 0x80 fill; the loop below sets the longs to UNINIT.
  // data_long_size must not exceed data_size, as the loop does not check it.
  f.resize(base + h.data_size, 0x80);
  for (uint32_t o = 0; o + 4 <= p2.data_long_size; o += 4) zem::put_be32(&f[base + o], UNINIT);
  for (const auto& s : p2.symbols) {
    // PATH variables have no data.
    if (s.scope != 0 || s.data_type == 'A') continue;
    // The offset is read as unsigned 16 bits, so a stored -2 means 65534. Entries that would run
    // past the data area are skipped.
    uint32_t at = uint32_t(uint16_t(s.storage_offset));
    if (at + 4 > h.data_size) continue;
    if (s.kind == 'A') {
      // An array's first long holds its size, with 1024 added unless the type is 'L': size 10 is
      // stored as 1034 for 'I' and as 10 for 'L'.
      uint32_t count = s.data_type == 'L' ? s.array_size : s.array_size + 1024u;
      zem::put_be32(&f[base + at], count);
    } else if (s.kind == 'V' && s.data_type == 'P' && p2.control_type == 3) {
      zem::put_be32(&f[base + at], s.axis_mask);
    }
  }
}

void add_prog_sym(std::vector<uint8_t>& f) {
  for (const auto& e : p2.prog_syms) {
    // Zeroed first, so bytes 18 and 19, which are not set below, are written as 0.
    uint8_t r[PROG_SYM_SIZE] = {};
    std::memcpy(r, e.name, 13);
    r[13] = uint8_t(e.storage_class);
    zem::put_be16(r + 14, e.array_size);
    r[16] = uint8_t(e.kind);
    r[17] = uint8_t(e.data_type);
    zem::put_be16(r + 20, uint16_t(e.offset));
    zem::put_be16(r + 22, uint16_t(e.scope));
    f.insert(f.end(), r, r + PROG_SYM_SIZE);
  }
}

void add_path_table(std::vector<uint8_t>& f) {
  for (const auto& p : p2.paths) {
    uint8_t r[PATH_RECORD_SIZE] = {};
    zem::put_be16(r + 0, p.checksum);
    r[2] = '&';
    std::memcpy(r + 4, p.program_name, 12);
    std::memcpy(r + 16, p.name, 12);
    zem::put_be16(r + 28, p.number);
    zem::put_be16(r + 30, p.node_size);
    zem::put_be16(r + 32, uint16_t(p.axis_mask));
    zem::put_be16(r + 34, 0);
    r[36] = 0xFF;
    f.insert(f.end(), r, r + PATH_RECORD_SIZE);
  }
}

}  // namespace

std::vector<uint8_t> build_object_image() {
  const bool long_form = p2.control_type == 3;
  const size_t header_size = long_form ? PROG_INFO_SIZE : SHORT_HEADER_SIZE;
  const uint32_t code_end = uint32_t(header_size + 2 * p2.code_count);
  std::vector<uint8_t> f;
  if (long_form)
    add_prog_info(f, code_end);
  else
    add_short_header(f, code_end);
  for (uint32_t i = 0; i < p2.code_count; ++i) zem::add_be16(f, p2.code[i]);
  // Needs f to be exactly code_end bytes long here, which holds because each code word adds two
  // bytes to the header.
  add_data_arr(f, code_end);
  const size_t prog_sym_at = f.size();
  add_prog_sym(f);
  const size_t path_at = f.size();
  add_path_table(f);

  // Also kept in p2.header, where pass2_main reads it for the summary after the file is written.
  p2.header.total_size = uint32_t(f.size());
  if (long_form) {
    zem::put_be32(&f[18], p2.header.total_size);
    // The second checksum leaves out Data_arr and path_table.
    uint32_t second = byte_sum(f, 0, code_end) + byte_sum(f, prog_sym_at, path_at);
    // Order matters: this sum is taken while both checksum fields are still zero. The global sum
    // that follows includes the second checksum but sees its own field as zero, and it stops
    // before the path table.
    zem::put_be32(&f[26], second);
    zem::put_be32(&f[22], byte_sum(f, 0, path_at));
  } else {
    zem::put_be32(&f[4], p2.header.total_size);
    // The short form sums the entire file, including the size just stored, with the checksum field
    // still zero.
    zem::put_be32(&f[8], byte_sum(f, 0, f.size()));
  }
  return f;
}

void write_object_file() {
  std::vector<uint8_t> image = build_object_image();
  // A failed save leaves the previous object as it was, never a partial one.
  std::string path = p2.base + ".qob";
  if (dos::replace_file(path.c_str(), image) != 0) pass2_fatal(11);
}
