// The largest and smallest value around every cell, against the window
// read cell by cell: reaches from none to past the whole grid, single rows
// and columns, windows cut off at every edge, and grids several windows
// high or wide, their last block whole or cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "ocr/segment/window_extremes.h"

namespace ocr {
namespace {

double WindowRead(const std::vector<double>& in, int32_t columns, int32_t rows, int32_t c, int32_t r, int32_t reach,
                  bool largest) {
  double v = in[static_cast<size_t>(r) * columns + c];
  for (int32_t y = std::max(r - reach, 0); y <= std::min(r + reach, rows - 1); ++y)
    for (int32_t x = std::max(c - reach, 0); x <= std::min(c + reach, columns - 1); ++x) {
      const double w = in[static_cast<size_t>(y) * columns + x];
      v = largest ? std::max(v, w) : std::min(v, w);
    }
  return v;
}

TEST(WindowExtremes, EveryCellHoldsTheExtremeOfItsCutOffWindow) {
  struct Case {
    int32_t columns, rows, reach;
  };
  const Case cases[] = {{1, 1, 3}, {17, 1, 2}, {1, 23, 4}, {9, 7, 0}, {31, 19, 6}, {12, 5, 40}, {40, 26, 7},
                      {6, 39, 6}, {5, 40, 6}, {3, 27, 1}, {70, 3, 2}};
  std::mt19937 random(11);
  std::uniform_int_distribution<int32_t> level(0, 255);
  for (const Case& c : cases) {
    std::vector<double> in(static_cast<size_t>(c.columns) * c.rows);
    for (double& v : in) v = level(random);
    for (const bool largest : {true, false}) {
      const std::vector<double> out = SquareExtreme(in, c.columns, c.rows, c.reach, largest);
      ASSERT_EQ(out.size(), in.size());
      for (int32_t r = 0; r < c.rows; ++r)
        for (int32_t x = 0; x < c.columns; ++x)
          ASSERT_EQ(out[static_cast<size_t>(r) * c.columns + x], WindowRead(in, c.columns, c.rows, x, r, c.reach, largest))
              << c.columns << "x" << c.rows << " reach " << c.reach << (largest ? " largest" : " smallest") << " at "
              << x << "," << r;
    }
  }
}

}  // namespace
}  // namespace ocr
