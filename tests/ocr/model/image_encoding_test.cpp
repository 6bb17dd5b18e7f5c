// Encoding page pictures: round trips through our decoder, and what
// ImageMagick's identify reads from the files (JPEG quality, alpha).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "imagekit/image.h"
#include "ocr/model/image.h"
#include "ocr/model/image_encoding.h"
#include "platform/files.h"

namespace {

using ocr::OColor;
using ocr::OImage;

// A picture whose pixels differ from their neighbours: a grey or colour ramp
// with a dark cross.
void Picture(OImage& image, int format, int w = 37, int h = 23) {
  image.Create(format, nullptr, w, h, OColor::Grey(255));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // For the default 37 by 23 picture the cross is column 18 and row 11. Its level is 0, so in
      // the colour picture only the green and the fixed blue of 90 remain there.
      const bool cross = x == w / 2 || y == h / 2;
      // The cast lets the ramp wrap instead of stopping at white: column 30 gives 250, and column
      // 31 gives 257, which becomes 1. Neighbouring columns therefore still differ at any width.
      const auto v = static_cast<uint8_t>(cross ? 0 : 40 + 7 * x);
      // SetPixel takes the row first, while GetPixel takes the column first. A bilevel picture
      // gets plain white outside the cross, because the ramp's levels would otherwise be cut to
      // black or white.
      image.SetPixel(y, x,
                     format == ocr::kFormatColour ? OColor::Rgb(v, static_cast<uint8_t>(255 - 9 * y), 90)
                                                  : OColor::Grey(format == ocr::kFormatBilevel && !cross ? 255 : v));
    }
}

// Writes the bytes to a file in a temporary folder, runs identify on it and returns all that it
// prints. Error output is merged in, so a failed run shows its message in the comparison. If the
// pipe can't be opened the answer is empty, which no caller expects.
std::string Identify(const std::vector<uint8_t>& bytes, const char* name, const char* format) {
  platform::TempFolder folder;
  const std::string path = folder.path() + "/" + name;
  // The stream is a temporary, destroyed at the end of this statement. The file is thus flushed
  // and closed before identify opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Single quotes keep the shell from interpreting the percent signs, brackets and parentheses of
  // the format. Neither the format nor the path may therefore contain a single quote.
  const std::string command = std::string("identify -format '") + format + "' '" + path + "' 2>&1";
  std::string answer;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) answer += buffer;
    // pclose waits for the command and returns its exit status, so an identify that rejects the
    // file fails the test even if its text is not compared.
    EXPECT_EQ(pclose(pipe), 0) << answer;
  }
  return answer;
}

TEST(ImageEncoding, PngRoundTripsEveryFormatPixelForPixel) {
  ocr::OWinImageSource source;
  for (int format : {ocr::kFormatBilevel, ocr::kFormatGrey, ocr::kFormatColour}) {
    OImage image;
    Picture(image, format);
    std::vector<uint8_t> png;
    ASSERT_EQ(source.EncodeImage(&image, png, ocr::kEncodePng, nullptr), 0);
    imagekit::Image back;
    ASSERT_TRUE(back.Decode(png.data(), png.size(), imagekit::ImageType::Png));
    ASSERT_EQ(back.Width(), image.width);
    ASSERT_EQ(back.Height(), image.height);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const OColor c = image.GetPixel(x, y);
        const imagekit::Rgb k = back.GetPixelColor(x, y);
        // A colour that is not of the RGB kind is read through blue alone, so for grey and bilevel
        // images blue is the level expected in the decoded red as well.
        const uint8_t red = c.kind == ocr::kColorRgb ? c.red : c.blue;
        ASSERT_EQ(k.red, red) << format << " at " << x << "," << y;
        ASSERT_EQ(k.blue, c.blue) << format << " at " << x << "," << y;
      }
  }
}

TEST(ImageEncoding, JpegQualityAndRawAlpha) {
  ocr::OWinImageSource source;
  OImage image;
  Picture(image, ocr::kFormatColour, 64, 48);
  ocr::ImageEncodeParams params;
  params.jpegQuality = 75;
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(source.EncodeImage(&image, jpeg, ocr::kEncodeJpeg, &params), 0);
  EXPECT_EQ(Identify(jpeg, "q.jpg", "%m %Q"), "JPEG 75");
  params.jpegQuality = 0;  // out of range: the best quality
  ASSERT_EQ(source.EncodeImage(&image, jpeg, ocr::kEncodeJpeg, &params), 0);
  EXPECT_EQ(Identify(jpeg, "q.jpg", "%Q"), "100");

  // The colour image's fourth bytes are 0: fully transparent with the flag,
  // opaque without it.
  ASSERT_EQ(image.bitsPerPixel, 32);
  params.rawAlpha = 255;
  std::vector<uint8_t> png;
  ASSERT_EQ(source.EncodeImage(&image, png, ocr::kEncodePng, &params), 0);
  // A largest alpha of 0 means that every pixel is transparent, which "not opaque" alone would not
  // prove.
  EXPECT_EQ(Identify(png, "a.png", "%[opaque] %[fx:maxima.a]"), "false 0");
  ASSERT_EQ(source.EncodeImage(&image, png, ocr::kEncodePng, nullptr), 0);
  EXPECT_EQ(Identify(png, "o.png", "%[opaque]"), "true");

  // A grey image has no fourth byte to read: the flag leaves it opaque.
  OImage grey;
  Picture(grey, ocr::kFormatGrey, 5, 3);
  ASSERT_EQ(source.EncodeImage(&grey, png, ocr::kEncodePng, &params), 0);
  EXPECT_EQ(Identify(png, "g.png", "%[opaque]"), "true");
}

TEST(ImageEncoding, OtherFormatsAndRefusals) {
  ocr::OWinImageSource source;
  OImage image;
  Picture(image, ocr::kFormatColour);
  struct Case {
    int type;
    const char* magick;  // empty: refused
  } cases[] = {{ocr::kEncodeBmp, "BMP3"},
               {ocr::kEncodeGif, "GIF"},
               {ocr::kEncodeTiff, "TIFF"},
               {ocr::kEncodeMetafile, ""},
               {0, ""},
               {7, ""}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    const int r = source.EncodeImage(&image, bytes, c.type, nullptr);
    // An empty name marks a refused type: the call must return -1 and leave the output empty, and
    // there is no file to identify.
    if (*c.magick == 0) {
      EXPECT_EQ(r, -1) << c.type;
      EXPECT_TRUE(bytes.empty());
      continue;
    }
    ASSERT_EQ(r, 0) << c.type;
    // The file name has no extension, so identify has to recognise the format from the bytes
    // themselves. The size is Picture's default.
    EXPECT_EQ(Identify(bytes, "f", "%m %w %h"), std::string(c.magick) + " 37 23");
  }
  std::vector<uint8_t> bytes;
  EXPECT_EQ(source.EncodeImage(nullptr, bytes, ocr::kEncodePng, nullptr), -1);
}

TEST(ImageEncoding, ScaledAndReencodedBitmaps) {
  ocr::OWinImageSource source;
  OImage image;
  Picture(image, ocr::kFormatGrey);
  std::vector<uint8_t> png;
  ASSERT_EQ(source.EncodeImage(&image, png, ocr::kEncodePng, nullptr), 0);

  std::vector<uint8_t> info;
  // The PNG is decoded and scaled from 37 by 23 to 74 by 46, twice each side. With the flag the
  // output starts at the information header, so the offsets below count from there.
  ASSERT_EQ(source.ReencodeImage(png.data(), png.size(), info, 74, 46, ocr::kDropBmpFileHeader), 0);
  // This has to stop the test on failure, as the reads below reach byte 23.
  ASSERT_GE(info.size(), 40u);
  EXPECT_EQ(info[0], 40);  // the information header comes first
  const auto le32 = [](const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24); };
  EXPECT_EQ(le32(&info[4]), 74);
  EXPECT_EQ(le32(&info[8]), 46);
  EXPECT_NE(le32(&info[20]), 0);  // the image size is filled in

  std::vector<uint8_t> file;
  // Without the flag the file header stays in front, so identify can read the result as a complete
  // BMP file.
  ASSERT_EQ(source.EncodeScaledImage(&image, file, 10, 8, 0), 0);
  EXPECT_EQ(Identify(file, "s.bmp", "%m %w %h"), "BMP3 10 8");

  const uint8_t junk[] = {1, 2, 3, 4, 5};
  // The vector still holds the BMP from above, so finding it empty at the end shows that a refused
  // call doesn't leave earlier output behind.
  EXPECT_EQ(source.ReencodeImage(junk, sizeof junk, file, 10, 10, 0), -1);
  EXPECT_EQ(source.ReencodeImage(png.data(), png.size(), file, 0, 10, 0), -1);
  EXPECT_TRUE(file.empty());
}

}  // namespace
