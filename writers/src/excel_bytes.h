// Little-endian appends and patches for the workbook's records.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace excel_bytes {

inline void Add8(std::vector<std::uint8_t>& v, unsigned x) { v.push_back(static_cast<std::uint8_t>(x)); }
inline void Add16(std::vector<std::uint8_t>& v, unsigned x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
// Low half first: 0x12345678 is stored as 78 56 34 12.
inline void Add32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Add16(v, x & 0xFFFF);
  Add16(v, x >> 16);
}
// The bits are copied as they are, low word first: 1.0 becomes six zero bytes, then F0 and 3F.
inline void AddDouble(std::vector<std::uint8_t>& v, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  Add32(v, static_cast<std::uint32_t>(bits));
  Add32(v, static_cast<std::uint32_t>(bits >> 32));
}
// Overwrites in place, so the caller must already have two bytes at p.
inline void Put16(std::uint8_t* p, unsigned x) {
  p[0] = static_cast<std::uint8_t>(x);
  p[1] = static_cast<std::uint8_t>(x >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t x) {
  Put16(p, x & 0xFFFF);
  Put16(p + 2, x >> 16);
}
inline unsigned Get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
// The cast makes the shift unsigned; as an int, a high half of 0x8000 or more would not fit.
inline std::uint32_t Get32(const std::uint8_t* p) {
  return Get16(p) | (static_cast<std::uint32_t>(Get16(p + 2)) << 16);
}

}  // namespace excel_bytes
