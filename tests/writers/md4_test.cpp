/*
 * Checks the MD4 digest against published vectors and checks that it refuses a null message, an
 * empty one or a null output.
 */
#include "writers/md4.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Hex(const std::uint8_t d[16]) {
  std::string s;
  char b[3];
  for (int i = 0; i < 16; ++i) std::snprintf(b, sizeof b, "%02x", d[i]), s += b;
  return s;
}

// The test suite of RFC 1320 (all but the empty message, which the digest
// refuses: a picture has bytes).
TEST(Md4Test, RfcVectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
      {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {"message digest", "d9130a8164549fe818874806e1c7014b"},
      {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "e33b4ddc9c38f2199c3e7b164fcc0536"}};
  // One object serves all the messages, so Digest must start afresh on each call. The 62-byte
  // message leaves no room in its 64-byte block for the padding and length, which forces a second
  // block; the 80-byte one fills a block and goes on.
  MD4 md4;
  for (const auto& [message, digest] : vectors) {
    std::uint8_t out[16];
    ASSERT_TRUE(md4.Digest(message, std::string(message).size(), out));
    EXPECT_EQ(Hex(out), digest) << message;
  }
}

TEST(Md4Test, RefusesMissingInputWithoutWriting) {
  MD4 md4;
  // Only the first byte is set to 0xAA, and it alone is checked afterwards.
  std::uint8_t out[16] = {0xAA};
  EXPECT_FALSE(md4.Digest(nullptr, 3, out));
  EXPECT_FALSE(md4.Digest("abc", 0, out));
  EXPECT_FALSE(md4.Digest("abc", 3, nullptr));
  EXPECT_EQ(out[0], 0xAA);
}

}  // namespace
