// Weighted greys of colour rows, several pixels at a time, against the
// colour's own grey one pixel at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ocr/model/colour_greys.h"
#include "ocr/model/geometry.h"

namespace {

// Rows of 3 and 4 bytes a pixel, of every length around the four-pixel
// steps, each in a buffer of exactly its own bytes; the extremes of every
// channel are among the levels.
TEST(WeightedGreys, AsEachColourGreysItself) {
  for (const int bytes : {3, 4}) {
    for (const int count : {0, 1, 3, 4, 5, 6, 7, 8, 9, 13, 64}) {
      std::vector<uint8_t> row(static_cast<size_t>(count) * bytes);
      for (size_t i = 0; i < row.size(); ++i)
        row[i] = i % 11 == 0 ? 255 : i % 7 == 0 ? 0 : static_cast<uint8_t>((i * 97 + i / 3 * 31) % 256);
      std::vector<uint8_t> out(static_cast<size_t>(count) + 1, 7);
      ocr::WeightedGreys(row.data(), count, bytes, out.data());
      int differing = 0;
      for (int x = 0; x < count; ++x) {
        const uint8_t* p = &row[static_cast<size_t>(x) * bytes];
        differing += out[x] != ocr::OColor::Rgb(p[2], p[1], p[0]).ToGray();
      }
      EXPECT_EQ(differing, 0) << bytes << " bytes, " << count << " pixels";
      EXPECT_EQ(out[count], 7) << "written past the row: " << bytes << " bytes, " << count << " pixels";
    }
  }
}

}  // namespace
