/*
 * Computes the MD4 digest of one buffer held in memory. Digest resets the state, feeds the data
 * through Update, which hands full 64-byte blocks to Transform, then feeds the padding and bit
 * length the same way and reads the result from state_.
 */
#include "writers/md4.h"

#include <cstring>

namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined.
std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); }
std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (x & z) | (y & z); }
std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }

}  // namespace

void MD4::Reset() {
  state_[0] = 0x67452301;
  state_[1] = 0xEFCDAB89;
  state_[2] = 0x98BADCFE;
  state_[3] = 0x10325476;
  // A zero count also makes Update fill buffer_ from its start.
  bitCount_ = 0;
}

void MD4::Transform(const std::uint8_t block[64]) {
  std::uint32_t x[16];
  // Words are built byte by byte as little-endian, whatever the host's order.
  for (int i = 0; i < 16; ++i)
    x[i] = static_cast<std::uint32_t>(block[4 * i]) | static_cast<std::uint32_t>(block[4 * i + 1]) << 8 |
           static_cast<std::uint32_t>(block[4 * i + 2]) << 16 | static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  static const int kR1[4] = {3, 7, 11, 19}, kR2[4] = {3, 5, 9, 13}, kR3[4] = {3, 9, 11, 15};
  static const int kOrder3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t t = Rotl(a + F(b, c, d) + x[i], kR1[i % 4]);
    a = d, d = c, c = b, b = t;
  }
  for (int i = 0; i < 16; ++i) {
    // Reads the words by columns: 0, 4, 8, 12, then 1, 5, 9, 13.
    const int k = (i % 4) * 4 + i / 4;
    const std::uint32_t t = Rotl(a + G(b, c, d) + x[k] + 0x5A827999u, kR2[i % 4]);
    a = d, d = c, c = b, b = t;
  }
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t t = Rotl(a + H(b, c, d) + x[kOrder3[i]] + 0x6ED9EBA1u, kR3[i % 4]);
    a = d, d = c, c = b, b = t;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void MD4::Update(const std::uint8_t* data, std::size_t length) {
  // Must be read before bitCount_ grows: it is the number of bytes already waiting in buffer_.
  std::size_t used = static_cast<std::size_t>((bitCount_ / 8) % 64);
  bitCount_ += static_cast<std::uint64_t>(length) * 8;
  while (length > 0) {
    const std::size_t take = length < 64 - used ? length : 64 - used;
    std::memcpy(buffer_ + used, data, take);
    used += take;
    data += take;
    length -= take;
    if (used == 64) {
      Transform(buffer_);
      used = 0;
    }
  }
}

bool MD4::Digest(const void* data, std::size_t length, std::uint8_t out[16]) {
  if (!data || length == 0 || !out) return false;
  Reset();
  Update(static_cast<const std::uint8_t*>(data), length);
  // Saved first because Update counts the padding too.
  const std::uint64_t bits = bitCount_;
  std::uint8_t tail[72] = {0x80};
  const std::size_t used = static_cast<std::size_t>((bits / 8) % 64);
  // Padding ends 8 bytes short of a block: 3 bytes used gives 53, and 56 used gives 64, the most,
  // which with the length fills the 72 bytes of tail.
  const std::size_t pad = used < 56 ? 56 - used : 120 - used;
  for (int i = 0; i < 8; ++i) tail[pad + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
  Update(tail, pad + 8);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<std::uint8_t>(state_[i] >> (8 * k));
  return true;
}
