// Field helpers for every record bound for a file or the controller.
// The PC keeps its own files little-endian; the controller speaks big-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zem {

// Bytes 34 12 give 0x1234. The caller must supply two readable bytes; p needs no alignment, since
// bytes are read singly.
inline uint16_t get_le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get_le32(const uint8_t* p) {
  // The bytes are widened before shifting: as a plain int, a top byte of 0x80 or more shifted by
  // 24 would reach the sign bit.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t get_le64(const uint8_t* p) { return uint64_t(get_le32(p)) | (uint64_t(get_le32(p + 4)) << 32); }
inline uint16_t get_be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t get_be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void put_le16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void put_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
// The low half goes first and the casts drop the other bits, so p needs eight writable bytes.
inline void put_le64(uint8_t* p, uint64_t v) { put_le32(p, uint32_t(v)); put_le32(p + 4, uint32_t(v >> 32)); }
inline void put_be16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void put_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

// Appending writers for records built in memory.
inline void add_u8(std::vector<uint8_t>& b, uint8_t v) { b.push_back(v); }
inline void add_le16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
// Low half first: 0x11223344 is appended as 44 33 22 11, growing the vector by four bytes.
inline void add_le32(std::vector<uint8_t>& b, uint32_t v) { add_le16(b, uint16_t(v)); add_le16(b, uint16_t(v >> 16)); }
inline void add_le64(std::vector<uint8_t>& b, uint64_t v) { add_le32(b, uint32_t(v)); add_le32(b, uint32_t(v >> 32)); }
inline void add_be16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); }
// High half first, the reverse of add_le32: 0x11223344 is appended as 11 22 33 44.
inline void add_be32(std::vector<uint8_t>& b, uint32_t v) { add_be16(b, uint16_t(v >> 16)); add_be16(b, uint16_t(v)); }

}  // namespace zem
