// The 28-byte symbol record of the i-code file: pass 1 keeps its data table in
// this form and writes it, pass 2 reads it back. One layout, one codec, so the
// two passes cannot drift apart.
#pragma once
#include <bit>
#include <cstdint>

#include "zem/endian.h"

constexpr int ICD_SYMBOL_BYTES = 28;

struct icd_symbol_record {
  uint16_t name_offset = 0;      // +0  offset of the NUL-terminated name in the pool
  uint16_t array_size = 0;       // +2  elements less one for arrays (1-255), 0 for scalars
  int16_t storage_offset = 0;    // +4  Data_arr offset of a global, frame offset of a local/parameter
  uint64_t value = 0;            // +6  64 raw bits: integers in the low 32, REAL as an IEEE double
  char data_type = '0';          // +14 'I' 'R' 'B' 'P' 'A' 'N' 'E' 'L' 'O' or '0'
  char kind = '0';               // +15 'V' 'A' 'M' 'Y' 'C' 'S' 'R' 'D' 'N' 'P' 'F' 'O' 'B' 'J' 'T'
  char id_class = 'N';           // +16
  char access = 'W';             // +17
  char storage_class = 'H';      // +18 'H' global, 'S' system, 'T' routine local, 'U' parameter
  char with_flag = 'N';          // +19
  char object_flag = 'N';        // +20
  char axis_requirement = 'X';   // +21
  uint8_t param_count = 0;       // +22
  uint8_t scope = 0;             // +23 0 program level, else the owning routine's number
  uint8_t own_scope = 0;         // +24 routines: own scope number; labels: FOR id
  uint8_t axis_mask = 0;         // +25
                                 // +26 two zero bytes

  int32_t value_long() const { return int32_t(uint32_t(value)); }
  double value_real() const { return std::bit_cast<double>(value); }
  void set_value_long(int32_t v) { value = (value & 0xFFFFFFFF00000000ull) | uint32_t(v); }
};

inline void encode_icd_symbol(const icd_symbol_record& e, uint8_t out[ICD_SYMBOL_BYTES]) {
  zem::put_le16(out + 0, e.name_offset);
  zem::put_le16(out + 2, e.array_size);
  zem::put_le16(out + 4, uint16_t(e.storage_offset));
  zem::put_le64(out + 6, e.value);
  const char fields[] = {e.data_type,     e.kind,      e.id_class,    e.access,
                         e.storage_class, e.with_flag, e.object_flag, e.axis_requirement};
  for (int k = 0; k < 8; ++k) out[14 + k] = uint8_t(fields[k]);
  out[22] = e.param_count;
  out[23] = e.scope;
  out[24] = e.own_scope;
  out[25] = e.axis_mask;
  out[26] = out[27] = 0;
}

inline icd_symbol_record decode_icd_symbol(const uint8_t in[ICD_SYMBOL_BYTES]) {
  icd_symbol_record e;
  e.name_offset = zem::get_le16(in + 0);
  e.array_size = zem::get_le16(in + 2);
  e.storage_offset = int16_t(zem::get_le16(in + 4));
  e.value = zem::get_le64(in + 6);
  e.data_type = char(in[14]);
  e.kind = char(in[15]);
  e.id_class = char(in[16]);
  e.access = char(in[17]);
  e.storage_class = char(in[18]);
  e.with_flag = char(in[19]);
  e.object_flag = char(in[20]);
  e.axis_requirement = char(in[21]);
  e.param_count = in[22];
  e.scope = in[23];
  e.own_scope = in[24];
  e.axis_mask = in[25];
  return e;
}
