#include "imagekit/picture_loader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/files.h"

namespace imagekit {
namespace {

// Writes a width x height PNG of one colour (with a file resolution that
// must not matter) and returns its path.
std::string WritePng(const platform::TempFolder& folder, const char* name, int width, int height, Rgb colour) {
  Image image;
  EXPECT_TRUE(image.Create(width, height, 24));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.SetPixelColor(x, y, colour);
  image.SetXDpi(300);
  image.SetYDpi(300);
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(image.Encode(ImageType::Png, bytes));
  const std::string path = folder.path() + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

TEST(PictureLoaderTest, SizesAreHimetricAtScreenResolution) {
  struct Case {
    std::int32_t value, numerator, denominator, expected;
  } cases[] = {
      {2540, 96, 2540, 96}, {1270, 96, 2540, 48}, {14, 96, 2540, 1}, {13, 96, 2540, 0},
      {96, 2540, 96, 2540}, {-14, 96, 2540, -1},  {5, 1, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.value, c.numerator, c.denominator), c.expected) << c.value;

  platform::TempFolder folder;
  PictureLoader loader;
  ASSERT_TRUE(loader.LoadFromPath(WritePng(folder, "a.png", 600, 1080, Rgb::Of(255, 0, 0))));
  std::int32_t w = -1, h = -1;
  loader.GetSizeHimetric(w, h);
  EXPECT_EQ(w, 15875);  // 600 px at 96 dpi
  EXPECT_EQ(h, 28575);
  const PictureSize screen = loader.GetSizeInPixels(nullptr);
  EXPECT_EQ(screen.width, 600);
  EXPECT_EQ(screen.height, 1080);
  const PictureDevice printer{nullptr, 300, 300};
  EXPECT_EQ(loader.GetSizeInPixels(&printer).width, 1875);

  // An A4 page of 2480 x 3508 pixels whose logical resolution says 600 dpi:
  // the fixed-scale modes measure by the surface, the others by the logical
  // resolution. 15875 x 28575 HIMETRIC units are 6.25 x 11.25 inches.
  const struct {
    int mode;
    std::int32_t width, height;
  } modes[] = {{kMmText, 3750, 6750},       {kMmLoMetric, 1875, 3375},    {kMmHiMetric, 1875, 3375},
               {kMmLoEnglish, 1875, 3375},  {kMmTwips, 1875, 3375},       {kMmIsotropic, 3750, 6750},
               {kMmAnisotropic, 3750, 6750}};
  for (const auto& m : modes) {
    const PictureDevice page{nullptr, 600, 600, m.mode, 210, 297, 2480, 3508};
    const PictureSize size = loader.GetSizeInPixels(&page);
    EXPECT_EQ(size.width, m.width) << m.mode;
    EXPECT_EQ(size.height, m.height) << m.mode;
  }
}

TEST(PictureLoaderTest, LoadsReplaceOrKeepThePicture) {
  platform::TempFolder folder;
  PictureLoader loader;
  std::int32_t w = 0, h = 0;
  EXPECT_EQ(loader.GetSizeInPixels(nullptr).width, 0);
  loader.Unload();  // nothing held: nothing happens
  EXPECT_FALSE(loader.LoadFromResource(1));

  ASSERT_TRUE(loader.LoadFromPath(WritePng(folder, "a.png", 96, 48, Rgb::Of(0, 0, 0))));
  EXPECT_FALSE(loader.LoadFromPath(folder.path() + "/missing.png"));
  loader.GetSizeHimetric(w, h);
  EXPECT_EQ(w, 2540);  // the earlier picture is still held
  EXPECT_EQ(h, 1270);

  ASSERT_TRUE(loader.LoadFromPath(WritePng(folder, "b.png", 192, 96, Rgb::Of(0, 0, 0))));
  loader.GetSizeHimetric(w, h);
  EXPECT_EQ(w, 5080);

  const std::string text = folder.path() + "/notes.txt";
  std::ofstream(text) << "not a picture";
  EXPECT_TRUE(loader.LoadFromPath(text));  // the decoder refused it, still true
  EXPECT_FALSE(loader.IsLoaded());
  loader.GetSizeHimetric(w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST(PictureLoaderTest, DrawStretchesIntoTheRectangle) {
  platform::TempFolder folder;
  PictureLoader loader;
  ASSERT_TRUE(loader.LoadFromPath(WritePng(folder, "r.png", 4, 2, Rgb::Of(200, 0, 0))));
  Image canvas;
  ASSERT_TRUE(canvas.Create(200, 100, 24));
  canvas.Clear(255);
  PictureDevice device{&canvas, 96, 96};
  EXPECT_TRUE(loader.Draw(&device, {10, 20, 110, 70}));
  EXPECT_EQ(canvas.GetPixelColor(10, 20).red, 200);
  EXPECT_EQ(canvas.GetPixelColor(109, 69).green, 0);
  EXPECT_EQ(canvas.GetPixelColor(110, 70).green, 255);
  EXPECT_EQ(canvas.GetPixelColor(9, 19).green, 255);

  canvas.Clear(255);
  EXPECT_TRUE(loader.Draw(&device, {}));  // at the origin, at its pixel size
  EXPECT_EQ(canvas.GetPixelColor(3, 1).green, 0);
  EXPECT_EQ(canvas.GetPixelColor(4, 1).green, 255);
}

}  // namespace
}  // namespace imagekit
