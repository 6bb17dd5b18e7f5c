// The MD4 message digest (RFC 1320): the picture identifiers of the Office
// drawing store.
#pragma once

#include <cstddef>
#include <cstdint>

class MD4 {
 public:
  // Resets, hashes the bytes, pads and writes the 16-byte digest. False,
  // writing nothing, for null data, a zero length or a null output.
  bool Digest(const void* data, std::size_t length, std::uint8_t out[16]);

 private:
  void Reset();
  void Update(const std::uint8_t* data, std::size_t length);
  void Transform(const std::uint8_t block[64]);
  std::uint32_t state_[4] = {};
  std::uint64_t bitCount_ = 0;
  std::uint8_t buffer_[64] = {};
};
