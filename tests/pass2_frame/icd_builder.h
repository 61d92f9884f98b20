// Authors i-code files as pass 1 writes them: little-endian header words,
// name pool, 28-byte symbol records (through the compiler's own encoder) and
// i-code words.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "icd_symbol.h"
#include "zem/endian.h"

// Collects symbols and code words in memory and turns them into the byte image of an i-code file.
// Symbols go in through add, which returns their index, while words are appended straight to the
// vector. The image is then built in a fixed order: header, name pool, symbol records, words, with
// a count before each of the last three. Name offsets are recomputed from the symbol order, so
// pool and bytes must walk the symbols the same way.
struct icd_symbol {
  std::string name;
  char kind = 'V';
  char type = 'I';
  uint16_t array_size = 0;
  uint8_t scope = 0;
  uint8_t own_scope = 0;
  uint8_t axis_mask = 0;
  char storage_class = 'H';
  uint64_t value = 0;
  uint8_t param_count = 0;
  uint16_t storage_offset = 0;
};

struct icd_builder {
  int32_t header[8] = {1, 0, 0, 0, 0, 0, 0, 7};
  std::vector<icd_symbol> symbols;
  std::vector<int32_t> words;

  explicit icd_builder(int32_t control_type, const std::string& program = "PROG") {
    header[0] = control_type;
    // The program symbol goes in first and holds index 0, so the first symbol a test adds gets
    // index 1.
    add({.name = program, .kind = 'O', .type = '0'});
  }
  int add(const icd_symbol& s) {
    symbols.push_back(s);
    return int(symbols.size()) - 1;
  }

  std::vector<uint8_t> pool() const {
    std::vector<uint8_t> p;
    for (const auto& s : symbols) {
      p.insert(p.end(), s.name.begin(), s.name.end());
      p.push_back(0);
    }
    return p;
  }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> b;
    for (int32_t w : header) zem::add_le32(b, uint32_t(w));
    std::vector<uint8_t> p = pool();
    zem::add_le32(b, uint32_t(p.size()));
    b.insert(b.end(), p.begin(), p.end());
    zem::add_le32(b, uint32_t(symbols.size()));
    uint16_t offset = 0;
    for (const auto& s : symbols) {
      icd_symbol_record r;
      r.name_offset = offset;
      // The extra 1 is the terminating zero that pool writes: PROG followed by N gives offsets 0
      // and 5 in a pool of 7 bytes.
      offset = uint16_t(offset + s.name.size() + 1);
      r.array_size = s.array_size;
      r.storage_offset = int16_t(s.storage_offset);
      r.value = s.value;
      r.data_type = s.type;
      r.kind = s.kind;
      r.storage_class = s.storage_class;
      r.param_count = s.param_count;
      r.scope = s.scope;
      r.own_scope = s.own_scope;
      r.axis_mask = s.axis_mask;
      uint8_t rec[ICD_SYMBOL_BYTES];
      encode_icd_symbol(r, rec);
      b.insert(b.end(), rec, rec + ICD_SYMBOL_BYTES);
    }
    zem::add_le32(b, uint32_t(words.size()));
    for (int32_t w : words) zem::add_le32(b, uint32_t(w));
    return b;
  }
};
