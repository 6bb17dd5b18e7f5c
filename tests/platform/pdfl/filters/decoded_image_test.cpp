/*
 * Checks the layout arithmetic on plain numbers alone: accepted shapes must give exact row and
 * total byte counts, refused ones an empty result.
 */
#include "pdfl/filters/decoded_image.h"

#include <gtest/gtest.h>

#include <limits>

using pdfl::filters::ComputeImageLayout;

TEST(ComputeImageLayout, RowBytesRoundUpAndTotalsMultiply) {
  struct Case {
    std::int64_t w, h;
    int comps, bits;
    std::size_t row, total;
  } cases[] = {
      {9, 3, 1, 1, 2, 6},        // 9 one-bit samples need 2 bytes
      {5, 2, 3, 8, 15, 30},      // RGB
      {3, 4, 4, 16, 24, 96},     // 16-bit CMYK
      {7, 1, 1, 4, 4, 4},        // 28 bits
  };
  for (const auto& c : cases) {
    const auto layout = ComputeImageLayout(c.w, c.h, c.comps, c.bits, 25'000'000);
    // Stops the test on an empty result, because the next lines dereference it.
    ASSERT_TRUE(layout) << c.w << "x" << c.h;
    EXPECT_EQ(layout->rowBytes, c.row);
    EXPECT_EQ(layout->totalBytes, c.total);
  }
}

TEST(ComputeImageLayout, RefusesEmptyOversizedAndOverflowingShapes) {
  // The square of this value does not fit in 64 bits, so a wrapped pixel product must not pass for
  // a small image.
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t w, h;
    int comps, bits;
  } cases[] = {
      {0, 10, 1, 8}, {10, -1, 1, 8}, {5000, 5001, 1, 8},  // 25,005,000 pixels: one row over the cap
      {big, big, 4, 16}, {1 << 20, 1 << 20, 1, 8}, {10, 10, 0, 8}, {10, 10, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(ComputeImageLayout(c.w, c.h, c.comps, c.bits, 25'000'000)) << c.w << "x" << c.h;
  // The cap is inclusive: exactly 25,000,000 pixels still get a layout.
  EXPECT_TRUE(ComputeImageLayout(5000, 5000, 1, 8, 25'000'000));
}
