/*
 * Pins down the arithmetic that turns a page and a resolution into a pixel buffer: row stride and
 * buffer size, the matrix from user space to y-down device space, and the request that covers a
 * whole page. Each test walks a table of cases through free functions, so no renderer or page file
 * is involved. The expected values are literals, so rounding or overflow shows up as a plain
 * difference.
 */
#include <gtest/gtest.h>

#include "pdfl/render/page_geometry.h"
#include "pdfl/render/render_request.h"

namespace pdfl::render {
namespace {

TEST(RenderRequestTest, RowsArePaddedToFourBytesAndSizesDoNotWrap) {
  struct Case {
    int width;
    int height;
    PixelFormat format;
    std::uint64_t stride;
    std::uint64_t size;
  };
  // A stride is the row's bytes rounded up to a multiple of four: 5 RGB pixels take 15 bytes and
  // get 16. The largest size, 12e18, is above the signed 64-bit maximum, so it needs unsigned
  // arithmetic. A negative height leaves the stride at 12 but brings the size to 0.
  const Case cases[] = {
      {1, 1, PixelFormat::kRgb24, 4, 4},
      {4, 2, PixelFormat::kRgb24, 12, 24},
      {5, 3, PixelFormat::kRgb24, 16, 48},
      {1, 1, PixelFormat::kGrey8, 4, 4},
      {4, 2, PixelFormat::kGrey8, 4, 8},
      {5, 3, PixelFormat::kGrey8, 8, 24},
      // Beyond 32 bits: the arithmetic is 64-bit throughout.
      {2'000'000'000, 2'000'000'000, PixelFormat::kRgb24, 6'000'000'000ULL, 12'000'000'000'000'000'000ULL},
      {0, 10, PixelFormat::kRgb24, 0, 0},
      {10, -1, PixelFormat::kGrey8, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(RowStride(c.width, c.format), c.stride);
    EXPECT_EQ(BufferSize(c.width, c.height, c.format), c.size);
  }
}

TEST(RenderRequestTest, FlippedMatrixPutsTheTurnedCropBoxAtTheOrigin) {
  // A 100 x 50 crop box away from the origin.
  const PageBox box{10, 20, 110, 70};
  struct Case {
    int rotate;
    double x, y;              // user space
    double device_x, device_y;  // y-down points
  };
  const Case cases[] = {
      {0, 10, 70, 0, 0},      {0, 110, 20, 100, 50},   // top-left stays top-left
      {90, 10, 20, 0, 0},     {90, 110, 70, 50, 100},  // turned clockwise: bottom-left goes top-left
      {180, 110, 20, 0, 0},   {180, 10, 70, 100, 50},
      {270, 110, 70, 0, 0},   {270, 10, 20, 50, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("rotate " + std::to_string(c.rotate));
    // For rotate 90 the matrix must amount to x' = y - 20 and y' = x - 10, so (110, 70) lands on
    // (50, 100).
    const Matrix m = FlippedPageMatrix({box, c.rotate});
    EXPECT_DOUBLE_EQ(m.a * c.x + m.c * c.y + m.e, c.device_x);
    EXPECT_DOUBLE_EQ(m.b * c.x + m.d * c.y + m.f, c.device_y);
  }
}

TEST(RenderRequestTest, WholePageCutsEachSideToWholePixels) {
  struct Case {
    PageBox box;
    int rotate;
    double dpi;
    int width;
    int height;
  };
  const Case cases[] = {
      {{0, 0, 595, 842}, 0, 300, 2479, 3508},  // A4: 2479.17 x 3508.33
      {{0, 0, 612, 792}, 0, 300, 2550, 3300},  // Letter: exact
      {{0, 0, 612, 792}, 90, 300, 3300, 2550},
      {{0, 0, 612, 792}, 270, 72, 792, 612},
      {{36, 36, 252, 144}, 180, 150, 450, 225},
      {{0, 0, 0, 842}, 0, 300, 0, 3508},  // an empty crop box gives an empty region
  };
  for (const Case& c : cases) {
    // Sides scale by dpi / 72 and lose their fraction; a rotation of 90 or 270 swaps width and
    // height.
    const RenderRequest request = WholePageRequest(3, {c.box, c.rotate}, c.dpi);
    EXPECT_EQ(request.page_index, 3);
    EXPECT_EQ(request.left, 0);
    EXPECT_EQ(request.top, 0);
    EXPECT_EQ(request.width, c.width);
    EXPECT_EQ(request.height, c.height);
  }
}

}  // namespace
}  // namespace pdfl::render
