// The .icd file as the tests read it back: header, name pool, symbol records,
// i-code words (test-only reader, little-endian, field by field).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "icd_symbol.h"
#include "zem/endian.h"

struct icd_file {
  int32_t header[8];
  std::string pool;
  std::vector<icd_symbol_record> records;
  std::vector<int32_t> words;
};

// False when the bytes are short, or longer than the counts they hold.
inline bool decode_icd_file(const std::string& bytes, icd_file& out) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t n = bytes.size(), at = 0;
  auto u32 = [&](uint32_t& v) {
    if (at + 4 > n) return false;
    v = zem::get_le32(p + at);
    at += 4;
    return true;
  };
  uint32_t v;
  for (int32_t& h : out.header) {
    if (!u32(v)) return false;
    h = int32_t(v);
  }
  if (!u32(v) || at + v > n) return false;
  out.pool.assign(bytes, at, v);
  at += v;
  if (!u32(v) || at + size_t(v) * ICD_SYMBOL_BYTES > n) return false;
  for (uint32_t i = 0; i < v; ++i, at += ICD_SYMBOL_BYTES) out.records.push_back(decode_icd_symbol(p + at));
  if (!u32(v) || at + size_t(v) * 4 != n) return false;
  for (uint32_t i = 0; i < v; ++i) {
    uint32_t w = 0;
    u32(w);
    out.words.push_back(int32_t(w));
  }
  return true;
}
