/*
 * Checks fax decoding by encoding a generated black and white picture, decoding it and comparing
 * the two bit by bit. The same picture is used for the different codings, for a stream with no row
 * count and for one that claims too many rows. The last test feeds in impossible sizes and damaged
 * data, where either a FilterError or an image of the requested size is expected.
 */
#include "pdfl/filters/ccitt_decode.h"

#include <gtest/gtest.h>

#include "fixture_encoders.h"

using namespace pdfl::filters;
using fixtures::Bytes;

namespace {

constexpr int kWidth = 37;  // not a multiple of 8: rows end in pad bits
constexpr int kHeight = 23;

// Compares the meaningful bits of two packed rows, ignoring the pad bits.
bool SameBits(const DecodedImage& img, const Bytes& expected, bool inverted) {
  // 37 pixels take (37 + 7) / 8 = 5 bytes, which leaves 3 pad bits at the end of each row.
  const std::size_t rowBytes = (kWidth + 7) / 8;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The leftmost pixel is the highest bit. Pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
      const int want = (expected[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
      const int got = (img.Row(y)[x / 8] >> (7 - x % 8)) & 1;
      // With inverted set, the picture's 1 must come out as 0 and the other way round.
      if (got != (inverted ? 1 - want : want)) return false;
    }
  return true;
}

}  // namespace

TEST(DecodeCcitt, DecodesEveryCodingToThePicture) {
  struct Case {
    const char* kind;
    // The sign of k picks the coding: negative is Group 4, 0 is one-dimensional Group 3, and
    // positive is Group 3 with mixed one- and two-dimensional rows. It has to match the encoder's
    // kind.
    int k;
    bool endOfLine, byteAlign;
  } cases[] = {
      {"g4", -1, false, false},
      {"g3-1d", 0, true, false},
      {"g3-2d", 1, true, false},
      {"g3-1d-fill", 0, true, true},
  };
  const Bytes picture = fixtures::MakeBilevelPicture(kWidth, kHeight);
  for (const auto& c : cases) {
    const Bytes data = fixtures::EncodeFax(picture, kWidth, kHeight, c.kind);
    // The same encoded bytes are read with both polarities, so only the output bits may differ.
    for (bool blackIs1 : {false, true}) {
      SCOPED_TRACE(std::string(c.kind) + (blackIs1 ? " BlackIs1" : ""));
      CcittParams p;
      p.k = c.k;
      p.endOfLine = c.endOfLine;
      p.encodedByteAlign = c.byteAlign;
      p.columns = kWidth;
      p.rows = kHeight;
      p.blackIs1 = blackIs1;
      const DecodedImage img = DecodeCcitt(data.data(), data.size(), p);
      ASSERT_EQ(img.width, kWidth);
      ASSERT_EQ(img.height, kHeight);
      EXPECT_EQ(img.components, 1);
      EXPECT_EQ(img.bitsPerComponent, 1);
      EXPECT_EQ(img.rowsDecoded, kHeight);
      // The picture has 1 = black; by default the filter gives 0 = black.
      EXPECT_TRUE(SameBits(img, picture, !blackIs1));
    }
  }
}

TEST(DecodeCcitt, RowCountComesFromTheDataWhenNotGiven) {
  const Bytes picture = fixtures::MakeBilevelPicture(kWidth, kHeight);
  const Bytes data = fixtures::EncodeFax(picture, kWidth, kHeight, "g4");
  // rows keeps its default here, so the height of 23 can only come from the data.
  CcittParams p;
  p.k = -1;
  p.columns = kWidth;
  const DecodedImage img = DecodeCcitt(data.data(), data.size(), p);
  EXPECT_EQ(img.height, kHeight);
  EXPECT_TRUE(SameBits(img, picture, true));
}

TEST(DecodeCcitt, MissingRowsOfAShortStreamAreWhite) {
  const Bytes picture = fixtures::MakeBilevelPicture(kWidth, kHeight);
  const Bytes data = fixtures::EncodeFax(picture, kWidth, kHeight, "g4");
  CcittParams p;
  p.k = -1;
  p.columns = kWidth;
  p.rows = kHeight + 10;  // the image claims more rows than the data holds
  const DecodedImage img = DecodeCcitt(data.data(), data.size(), p);
  ASSERT_EQ(img.height, kHeight + 10);
  // The buffer covers the claimed 33 rows of 5 bytes, 165 in all, and not just the rows found.
  EXPECT_EQ(img.pixels.size(), static_cast<std::size_t>(kHeight + 10) * img.rowBytes);
  // rowsDecoded counts what the data supplied, so it must not include the rows that were filled
  // in.
  EXPECT_LE(img.rowsDecoded, kHeight);
  // White is 1 in the default polarity. Whole bytes are compared, so the pad bits of filled rows
  // must be set too.
  for (int y = kHeight; y < kHeight + 10; ++y)
    for (std::size_t i = 0; i < img.rowBytes; ++i) EXPECT_EQ(img.Row(y)[i], 0xFF) << "row " << y;
}

TEST(DecodeCcitt, RefusesBadSizesAndSurvivesGarbage) {
  const Bytes garbage(200, 0xA7);
  CcittParams bad;
  bad.columns = 0;
  EXPECT_THROW(DecodeCcitt(garbage.data(), garbage.size(), bad), FilterError);
  struct Size {
    int columns, rows;
  } tooLarge[] = {{100000, 100000}, {2000000000, 0}, {300000000, 1}};
  for (const auto& s : tooLarge) {
    CcittParams huge;
    huge.k = -1;
    huge.columns = s.columns;
    huge.rows = s.rows;
    EXPECT_THROW(DecodeCcitt(garbage.data(), garbage.size(), huge), FilterError) << s.columns << " x " << s.rows;
  }
  // Damaged data decodes to something of the promised size, never past it.
  CcittParams p;
  p.k = -1;
  p.columns = 64;
  p.rows = 16;
  const DecodedImage img = DecodeCcitt(garbage.data(), garbage.size(), p);
  // 64 one-bit pixels make 8 bytes a row, for 16 rows.
  EXPECT_EQ(img.pixels.size(), 16u * 8u);
}
