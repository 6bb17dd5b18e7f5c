/*
 * Checks turns, flips, crops, clearing and pasting. Many pictures are written as rows of letters:
 * Letters turns each letter into a pixel value and Read turns the pixels back into letters, so
 * expected results can be read as text. The two must be given the same depth, since colour
 * pictures carry the letter in red and the others in the index.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "imagekit/image.h"
#include "test_images.h"

using namespace imagekit;
using namespace testimages;

namespace {

// A picture whose pixel colours name their place: letters row by row.
Image Letters(const std::vector<std::string>& rows, int bpp) {
  Image img;
  // The width comes from the first row, so there must be at least one row and none may be longer
  // than the first.
  img.Create(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), bpp);
  if (bpp == 8) img.SetPalette({Rgb::Of(0, 0, 0), Rgb::Of(10, 0, 0), Rgb::Of(20, 0, 0), Rgb::Of(30, 0, 0),
                                Rgb::Of(40, 0, 0), Rgb::Of(50, 0, 0), Rgb::Of(60, 0, 0), Rgb::Of(70, 0, 0)});
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      // In colour, 'c' becomes red 20. At 1 bit only the lowest bit is kept, so 'a' gives 0 and
      // 'b' gives 1.
      const int v = rows[y][x] - 'a';
      if (bpp == 24)
        img.SetPixelColor(static_cast<int>(x), static_cast<int>(y), Rgb::Of(static_cast<std::uint8_t>(v * 10), 7, 9));
      else
        img.SetPixelIndex(static_cast<int>(x), static_cast<int>(y), bpp == 1 ? v & 1 : v);
    }
  return img;
}

std::vector<std::string> Read(const Image& img, int bpp) {
  std::vector<std::string> rows;
  for (int y = 0; y < img.Height(); ++y) {
    std::string row;
    for (int x = 0; x < img.Width(); ++x)
      row += static_cast<char>('a' + (bpp == 24 ? img.GetPixelColor(x, y).red / 10 : img.GetPixelIndex(x, y)));
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(ImageGeometry, TurnsFlipsAndCropsMovePixelsWhereExpected) {
  const std::vector<std::string> source = {"abc", "def"};
  // Crop takes left, top, right and bottom, the last two exclusive. Values outside are clamped:
  // (-5, 1, 2, 9) on the 3 x 2 picture becomes (0, 1, 2, 2) and leaves "de".
  struct Case {
    const char* name;
    std::function<bool(Image&)> op;
    std::vector<std::string> expected;
  } cases[] = {
      {"flip", [](Image& i) { return i.Flip(); }, {"def", "abc"}},
      {"left", [](Image& i) { return i.RotateLeft(); }, {"cf", "be", "ad"}},
      {"right", [](Image& i) { return i.RotateRight(); }, {"da", "eb", "fc"}},
      {"180", [](Image& i) { return i.Rotate180(); }, {"fed", "cba"}},
      {"crop", [](Image& i) { return i.Crop(1, 0, 3, 1); }, {"bc"}},
      {"crop clamped", [](Image& i) { return i.Crop(-5, 1, 2, 9); }, {"de"}},
  };
  for (int bpp : {24, 8}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(bpp));
      Image img = Letters(source, bpp);
      ASSERT_TRUE(c.op(img));
      EXPECT_EQ(Read(img, bpp), c.expected);
    }
  }
  // 1-bit rows are packed: turn a picture wider than one byte.
  Image wide = Letters({"abababababa", "bbbbbbbbbba"}, 1);
  // Each source column becomes a row, read from the bottom up: column 0 holds 'a' over 'b' and
  // gives "ba".
  ASSERT_TRUE(wide.RotateRight());
  EXPECT_EQ(wide.Width(), 2);
  EXPECT_EQ(wide.Height(), 11);
  EXPECT_EQ(Read(wide, 1)[0], "ba");
  EXPECT_EQ(Read(wide, 1)[10], "aa");
}

TEST(ImageGeometry, AlphaFollowsThePixels) {
  Image img = Letters({"abc", "def"}, 24);
  img.AlphaCreate();
  img.AlphaSet(2, 0, 7);  // under 'c'
  // The marked value moves from (2, 0) to (0, 0), the flip takes it to (0, 2) in the picture now
  // three rows high, and the crop cuts out just that pixel.
  ASSERT_TRUE(img.RotateLeft());
  EXPECT_EQ(img.AlphaGet(0, 0), 7);
  ASSERT_TRUE(img.Flip());
  EXPECT_EQ(img.AlphaGet(0, 2), 7);
  ASSERT_TRUE(img.Crop(0, 2, 1, 3));
  EXPECT_EQ(img.AlphaGet(0, 0), 7);
}

TEST(ImageGeometry, RefusesEmptyCropsAndKeepsTheImage) {
  Image img = Letters({"abc", "def"}, 24);
  EXPECT_FALSE(img.Crop(2, 0, 2, 2));
  // Wholly outside, so clamping leaves nothing to keep.
  EXPECT_FALSE(img.Crop(5, 5, 9, 9));
  EXPECT_EQ(Read(img, 24), (std::vector<std::string>{"abc", "def"}));
  Image empty;
  EXPECT_FALSE(empty.RotateLeft());
  EXPECT_FALSE(empty.Flip());
}

TEST(ImageGeometry, ClearSetsEveryPixel) {
  struct Case {
    int bpp;
    std::uint8_t value;
    Rgb expected;
  } cases[] = {{1, 1, Rgb::Of(255, 255, 255)}, {8, 200, Rgb::Of(200, 200, 200)}, {24, 7, Rgb::Of(7, 7, 7)}};
  for (const auto& c : cases) {
    Image img;
    ASSERT_TRUE(img.Create(13, 3, c.bpp));
    // The byte is the pixel's index at 1 bit, a grey level at 8 and each of the three channels at
    // 24. A width of 13 leaves the last byte of a 1-bit row partly used.
    img.Clear(c.value);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 13; ++x) EXPECT_TRUE(img.GetPixelColor(x, y).SameColour(c.expected)) << c.bpp;
  }
}

TEST(ImageGeometry, PasteConvertsAndCutsAtTheEdges) {
  Image canvas;
  ASSERT_TRUE(canvas.Create(4, 3, 24));
  canvas.Clear(0);
  const Image strip = Paletted(3, 2);
  ASSERT_TRUE(canvas.Paste(strip, 2, 1));  // one column hangs over the right edge
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      // The strip would cover columns 2 to 4, but the canvas ends at 3. Elsewhere the black from
      // Clear(0) must remain.
      const Rgb want = (x >= 2 && y >= 1) ? strip.GetPixelColor(x - 2, y - 1) : Rgb{};
      EXPECT_TRUE(canvas.GetPixelColor(x, y).SameColour(want)) << x << "," << y;
    }
}
