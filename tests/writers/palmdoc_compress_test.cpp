/*
 * Checks the PalmDoc compressor against fixed expected bytes for edge cases and against a slow
 * greedy parse on larger input. Compress produces the output, PlainCompress must give the same
 * bytes, and PalmDocDecompress must turn them back into the input. Both checks are needed: many
 * encodings decode to the same bytes, so a round trip alone would not show a changed choice of
 * references.
 */
#include "writers/palmdoc_compress.h"

#include "mobi_test_files.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using mobi_test::Bytes;
using mobi_test::PalmDocDecompress;

Bytes FromString(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Compress(const Bytes& in) {
  Bytes out;
  // EXPECT rather than ASSERT, which can only be used in a function that returns void.
  EXPECT_TRUE(PalmDocCompress(in.data(), in.size(), out));
  return out;
}

// The plain greedy parse, scanning every earlier start one by one; the
// compressor's indexed search must choose exactly the same references.
Bytes PlainCompress(const Bytes& in) {
  const std::size_t n = in.size();
  // These values are codes in the compressed form, so as data they need a counted run; 0 and 0x09
  // to 0x7F can stand for themselves.
  auto runByte = [](std::uint8_t b) { return (b >= 1 && b <= 8) || b >= 0x80; };
  Bytes out;
  std::size_t i = 0;
  while (i < n) {
    bool emitted = false;
    // References need 11 bytes behind and 11 ahead. Of thirty equal bytes, the first 11 are
    // literals, ten become a reference, and the last 9 are literals again.
    if (i >= 11 && n - i >= 11) {
      for (std::size_t len = 10; len >= 3 && !emitted; --len) {
        // Longest length first, then nearest start. Starting at i - len keeps the source from
        // overlapping the bytes being coded; j is signed so that the loop can pass 0.
        for (long j = static_cast<long>(i - len); j >= 0; --j) {
          std::size_t same = 0;
          while (same < len && in[j + same] == in[i + same]) ++same;
          if (same == len) {
            // The nearest match may be out of reach. The break then ends only this length, as a
            // shorter match may lie closer.
            if (i - j <= 2047) {
              // Distance 20 and length 10 give 20 * 8 + 7 = 167, written as 0x80 0xA7.
              const std::size_t code = (i - j) * 8 + (len - 3);
              out.push_back(static_cast<std::uint8_t>(0x80 + (code >> 8)));
              out.push_back(static_cast<std::uint8_t>(code & 0xFF));
              i += len;
              emitted = true;
            }
            break;
          }
        }
      }
    }
    if (emitted) continue;
    const std::uint8_t c = in[i];
    // A space and the character after it share one byte: 'b', 0x62, becomes 0xE2.
    if (c == 0x20 && i + 1 < n && in[i + 1] >= 0x40 && in[i + 1] <= 0x7F) {
      out.push_back(in[i + 1] ^ 0x80);
      i += 2;
    } else if (runByte(c)) {
      std::size_t run = 1;
      while (run < 8 && i + run < n && runByte(in[i + run])) ++run;
      out.push_back(static_cast<std::uint8_t>(run));
      out.insert(out.end(), in.begin() + i, in.begin() + i + run);
      i += run;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

struct Vector {
  const char* name;
  Bytes input;
  Bytes expected;
};

Bytes Repeat(std::uint8_t b, std::size_t n) { return Bytes(n, b); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes TwentyDistinct() {
  Bytes b;
  for (int k = 0; k < 20; ++k) b.push_back(static_cast<std::uint8_t>('A' + k));
  return b;
}

// Two copies of a 10-byte phrase exactly 2048 bytes apart, with filler that
// repeats nothing of length 3 or more.
Bytes FarRepeat() {
  Bytes phrase = FromString("0123456789");
  Bytes filler;
  for (int k = 0; filler.size() < 2038; ++k) {
    filler.push_back(static_cast<std::uint8_t>(0x30 + (k % 7) * 9 % 60));
  }
  // 10 + 2038 puts the second phrase 2048 bytes after the first, one more than a reference can
  // reach. The tail leaves enough bytes ahead for references to be tried at all.
  Bytes in = Concat({phrase, filler, phrase, FromString("xyzxyzqwerty")});
  return in;
}

TEST(PalmDocCompress, EdgeVectors) {
  const Bytes twenty = TwentyDistinct();
  const std::vector<Vector> vectors = {
      {"empty", {}, {}},
      {"short record is all literals", FromString("aaaaaaaaaa"), FromString("aaaaaaaaaa")},
      {"thirty a", Repeat('a', 30),
       Concat({Repeat('a', 11), {0x80, 0x57}, Repeat('a', 9)})},
      {"twenty distinct bytes twice", Concat({twenty, twenty}),
       Concat({twenty, {0x80, 0xA7}, Bytes(twenty.begin() + 10, twenty.end())})},
      {"space pair", FromString("a b"), {0x61, 0xE2}},
      {"space before digit", FromString(" 5"), {0x20, 0x35}},
      {"space at the end", FromString("a "), {0x61, 0x20}},
      {"high and low bytes form one run", {0x80, 0x81, 0x02, 'A'}, {0x03, 0x80, 0x81, 0x02, 0x41}},
      {"twelve 0x90 in two runs", Repeat(0x90, 12),
       Concat({{0x08}, Repeat(0x90, 8), {0x04}, Repeat(0x90, 4)})},
      {"zero byte is a literal", {0x00, 'a'}, {0x00, 'a'}},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(Compress(v.input), v.expected) << v.name;
    EXPECT_EQ(PalmDocDecompress(Compress(v.input)), v.input) << v.name;
  }
}

TEST(PalmDocCompress, RepeatBeyondWindowStaysLiteral) {
  const Bytes in = FarRepeat();
  const Bytes out = Compress(in);
  EXPECT_EQ(out, PlainCompress(in));
  EXPECT_EQ(PalmDocDecompress(out), in);
  // The second phrase starts at 2048: its bytes are written as they are.
  const Bytes phrase = FromString("0123456789");
  EXPECT_NE(std::search(out.begin(), out.end(), phrase.begin(), phrase.end()), out.end());
  // The search skips the first phrase; the second must start 22 bytes from the end, 10 of its own
  // and 12 of tail.
  EXPECT_EQ(std::search(out.begin() + 10, out.end(), phrase.begin(), phrase.end()) - out.begin(),
            static_cast<long>(out.size() - 22));
}

// Random records from small alphabets (many repeats, spaces before letters,
// bytes that need literal runs) must match the plain search and decode back.
TEST(PalmDocCompress, RandomRecordsMatchPlainSearchAndRoundTrip) {
  std::mt19937 rng(20261212);
  const std::vector<Bytes> alphabets = {
      FromString("ab"),
      FromString("abc def"),
      {0x00, 0x01, 0x08, 0x09, 0x20, 0x40, 0x7F, 0x80, 0xFF},
      FromString("<p>The quick brown fox &amp; dog</p>"),
  };
  for (int round = 0; round < 200; ++round) {
    const Bytes& alphabet = alphabets[round % alphabets.size()];
    // Bytes without repeats cost the plain search most; keep those short.
    const bool anyByte = round % 5 == 0;
    const std::size_t n = round < 100 || anyByte ? rng() % 300 : rng() % 4097;
    Bytes in(n);
    for (auto& b : in) {
      b = anyByte ? static_cast<std::uint8_t>(rng()) : alphabet[rng() % alphabet.size()];
    }
    const Bytes out = Compress(in);
    ASSERT_EQ(out, PlainCompress(in)) << "round " << round << " size " << n;
    ASSERT_EQ(PalmDocDecompress(out), in) << "round " << round;
    // The worst case is a lone run byte between literals: 0x80 'A' takes three bytes for two. The
    // extra 1 covers an odd length.
    ASSERT_LE(out.size(), n + n / 2 + 1);
  }
}

// Few repeats, many of them farther back than the window reaches: full
// records from a larger alphabet.
TEST(PalmDocCompress, SparseRepeatsMatchPlainSearch) {
  std::mt19937 rng(4096);
  for (int round = 0; round < 4; ++round) {
    Bytes in(4096);
    // 24 capital letters bring no spaces or run bytes, so only references and literals are
    // compared, over twice the window.
    for (auto& b : in) b = static_cast<std::uint8_t>('A' + rng() % 24);
    const Bytes out = Compress(in);
    ASSERT_EQ(out, PlainCompress(in)) << "round " << round;
    ASSERT_EQ(PalmDocDecompress(out), in) << "round " << round;
  }
}

}  // namespace
