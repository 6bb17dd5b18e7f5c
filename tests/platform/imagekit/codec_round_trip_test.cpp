/*
 * Builds small pictures in memory, encodes them into byte vectors and decodes those bytes again,
 * then compares what came back with the source. The checks cover pixels, depth, resolution,
 * transparency, JPEG and PNG settings, multi-page TIFF and raw DIB blocks, and end with damaged
 * input that must be refused. Pixel comparison mostly goes through MaxDifference, where 0 means
 * the two pictures agree exactly. Encoder settings are held by the image itself, so each must be
 * set before Encode is called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "imagekit/image.h"
#include "imagekit/multipage_tiff.h"
#include "test_images.h"

using namespace imagekit;
using namespace testimages;
using Bytes = std::vector<std::uint8_t>;

namespace {

// EXPECT is used because gtest's ASSERT macros only work in functions returning void. A failed
// decode is therefore recorded, and the caller goes on with whatever image is left.
Image Decoded(const Bytes& bytes, ImageType type) {
  Image img;
  EXPECT_TRUE(img.Decode(bytes.data(), bytes.size(), type));
  return img;
}

}  // namespace

TEST(ImageCodecs, RoundTripsKeepPixelsAndDepth) {
  struct Case {
    const char* name;
    ImageType type;
    std::function<Image()> make;
    // Depth after decoding, which can differ from the source: a 1-bit GIF comes back as 8 bits and
    // a paletted TIFF as 24.
    int expectedBpp;
    // Largest MaxDifference allowed: 0 for the lossless cases, 40 for JPEG.
    int tolerance;
    // The default lets rows leave this out. It is set on every source, whatever the format.
    TiffCompression tiff = TiffCompression::Lzw;
  } cases[] = {
      {"bmp 24", ImageType::Bmp, [] { return Colour(5, 3); }, 24, 0},
      {"bmp 8 palette", ImageType::Bmp, [] { return Paletted(7, 4); }, 8, 0},
      {"bmp 1", ImageType::Bmp, [] { return Bilevel(13, 5); }, 1, 0},
      {"png 24", ImageType::Png, [] { return Colour(5, 3); }, 24, 0},
      {"png 8 palette", ImageType::Png, [] { return Paletted(7, 4); }, 8, 0},
      {"png grey", ImageType::Png, [] { return Grey(9, 9); }, 8, 0},
      {"png 1", ImageType::Png, [] { return Bilevel(13, 5); }, 1, 0},
      {"gif 8 palette", ImageType::Gif, [] { return Paletted(7, 4); }, 8, 0},
      {"gif 1", ImageType::Gif, [] { return Bilevel(13, 5); }, 8, 0},
      {"gif 24 reduced", ImageType::Gif, [] { return Colour(5, 3); }, 8, 0},  // 15 colours fit a palette
      {"tiff 24 lzw", ImageType::Tiff, [] { return Colour(5, 3); }, 24, 0},
      {"tiff 24 none", ImageType::Tiff, [] { return Colour(5, 3); }, 24, 0, TiffCompression::None},
      {"tiff 8 palette", ImageType::Tiff, [] { return Paletted(7, 4); }, 24, 0},
      {"tiff grey", ImageType::Tiff, [] { return Grey(9, 9); }, 8, 0},
      {"tiff 1 g4", ImageType::Tiff, [] { return Bilevel(13, 5); }, 1, 0, TiffCompression::Group4},
      {"jpeg 24", ImageType::Jpeg, [] { return Colour(16, 16); }, 24, 40},
      {"jpeg grey", ImageType::Jpeg, [] { return Grey(16, 16); }, 8, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image source = c.make();
    source.SetTiffCompression(c.tiff);
    // Top quality and full-resolution colour keep JPEG loss within the tolerance of 40.
    source.SetJpegQuality(100);
    source.SetJpegOptions(kJpegSubsample444);
    Bytes bytes;
    ASSERT_TRUE(source.Encode(c.type, bytes));
    // Both the named type and recognition from the data must read it.
    for (ImageType type : {c.type, ImageType::Unknown}) {
      const Image back = Decoded(bytes, type);
      EXPECT_EQ(back.Bpp(), c.expectedBpp);
      EXPECT_LE(MaxDifference(source, back), c.tolerance);
      // The upper bound alone would let a negative result pass.
      EXPECT_GE(MaxDifference(source, back), 0);
    }
  }
}

TEST(ImageCodecs, ResolutionSurvivesEveryFormatThatStoresIt) {
  for (ImageType type : {ImageType::Bmp, ImageType::Png, ImageType::Jpeg, ImageType::Tiff}) {
    Image img = Colour(4, 4);
    // The two axes differ so that swapping them would show. BMP and PNG store pixels per metre:
    // 300 dpi becomes 11811, which converts back to 299.9994, so the reader has to round rather
    // than truncate.
    img.SetXDpi(300);
    img.SetYDpi(150);
    Bytes bytes;
    ASSERT_TRUE(img.Encode(type, bytes));
    const Image back = Decoded(bytes, type);
    EXPECT_EQ(back.XDpi(), 300) << static_cast<int>(type);
    EXPECT_EQ(back.YDpi(), 150) << static_cast<int>(type);
  }
}

TEST(ImageCodecs, AbsurdResolutionsAreCappedNotOverflowed) {
  Image img = Colour(3, 3);
  // In pixels per metre this value would be about 39 times larger, far beyond 32 bits, so the
  // setter has to cap it before any encoder sees it.
  img.SetXDpi(2'000'000'000);
  img.SetYDpi(-5);
  EXPECT_EQ(img.XDpi(), Image::kMaxDpi);
  // A negative value falls back to 96 instead of being clamped to the nearest limit.
  EXPECT_EQ(img.YDpi(), 96);
  for (ImageType type : {ImageType::Bmp, ImageType::Png, ImageType::Tiff}) {
    Bytes bytes;
    ASSERT_TRUE(img.Encode(type, bytes));
    EXPECT_EQ(Decoded(bytes, type).XDpi(), Image::kMaxDpi) << static_cast<int>(type);
  }
}

TEST(ImageCodecs, TransparencyTravelsAsTransparentColourOrAlpha) {
  const Rgb magenta = Rgb::Of(255, 0, 255);
  struct Case {
    const char* name;
    ImageType type;
    int bpp;
  } cases[] = {{"png 24", ImageType::Png, 24}, {"png palette", ImageType::Png, 8}, {"gif", ImageType::Gif, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image img = c.bpp == 24 ? Colour(5, 3) : Paletted(5, 3);
    if (c.bpp == 8) {
      // This is a copy, so the change to entry 1 has no effect on the image until SetPalette hands
      // it back.
      auto palette = img.Palette();
      palette[1] = magenta;
      img.SetPalette(palette);
    } else {
      img.SetPixelColor(2, 1, magenta);
    }
    img.SetTransColor(magenta);
    Bytes bytes;
    ASSERT_TRUE(img.Encode(c.type, bytes));
    const Image back = Decoded(bytes, c.type);
    ASSERT_TRUE(back.TransColor().has_value());
    EXPECT_TRUE(back.TransColor()->SameColour(magenta));
    // A single transparent colour must come back as such, not be turned into an alpha plane.
    EXPECT_FALSE(back.HasAlpha());
    EXPECT_EQ(MaxDifference(img, back), 0);
  }

  // These two depths match the PNG colour types that carry a full alpha channel, truecolour and
  // grey.
  for (int bpp : {24, 8}) {
    Image img = bpp == 24 ? Colour(6, 4) : Grey(6, 4);
    ASSERT_TRUE(img.AlphaCreate());
    // Each of the 24 pixels gets its own alpha, from 0 to 5 * 40 + 3 = 203, so a shifted or
    // swapped row or column cannot go unnoticed.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) img.AlphaSet(x, y, static_cast<std::uint8_t>(x * 40 + y));
    Bytes bytes;
    ASSERT_TRUE(img.Encode(ImageType::Png, bytes));
    const Image back = Decoded(bytes, ImageType::Png);
    ASSERT_TRUE(back.HasAlpha()) << bpp;
    // Bpp does not count the alpha plane: a colour image with alpha still reports 24, not 32.
    EXPECT_EQ(back.Bpp(), bpp);
    EXPECT_EQ(MaxDifference(img, back), 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(back.AlphaGet(x, y), x * 40 + y);
  }
}

TEST(ImageCodecs, JpegOptionsShapeTheFile) {
  // The start-of-frame marker tells baseline (C0) from progressive (C2) and
  // carries the sampling factors of the first component.
  auto frame = [](const Bytes& b, std::uint8_t& kind, std::uint8_t& sampling, int& components) {
    // The search starts after the two-byte start-of-image marker, and the bound keeps the farthest
    // read, b[i + 11], inside the data.
    for (std::size_t i = 2; i + 11 < b.size(); ++i)
      if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
        kind = b[i + 1];
        // Counted from the marker's 0xFF, the segment length is at 2, precision at 4, height at 5,
        // width at 7, the component count at 9, the first component's id at 10 and its sampling
        // factors at 11.
        components = b[i + 9];
        sampling = b[i + 11];
        return true;
      }
    return false;
  };
  struct Case {
    unsigned options;
    // The high half of the sampling byte is the horizontal factor and the low half the vertical
    // one. With no options the expected value is 0x22, two each way; 0x11 means one each way.
    std::uint8_t kind, sampling;
    int components;
  } cases[] = {
      {0, 0xC0, 0x22, 3},
      {kJpegSubsample444, 0xC0, 0x11, 3},
      {kJpegProgressive | kJpegOptimize, 0xC2, 0x22, 3},
      {kJpegGrey, 0xC0, 0x11, 1},
  };
  for (const auto& c : cases) {
    Image img = Colour(16, 16);
    img.SetJpegOptions(c.options);
    Bytes bytes;
    ASSERT_TRUE(img.Encode(ImageType::Jpeg, bytes));
    std::uint8_t kind = 0, sampling = 0;
    int components = 0;
    ASSERT_TRUE(frame(bytes, kind, sampling, components)) << c.options;
    EXPECT_EQ(kind, c.kind) << c.options;
    EXPECT_EQ(sampling, c.sampling) << c.options;
    EXPECT_EQ(components, c.components) << c.options;
    EXPECT_EQ(Decoded(bytes, ImageType::Jpeg).Bpp(), c.components == 1 ? 8 : 24);
  }
  Image img = Colour(32, 32);
  Bytes low, high;
  // Only the quality changes between the two encodings, so the difference in size comes from it
  // alone.
  img.SetJpegQuality(10);
  img.Encode(ImageType::Jpeg, low);
  img.SetJpegQuality(95);
  img.Encode(ImageType::Jpeg, high);
  EXPECT_LT(low.size(), high.size());
}

TEST(ImageCodecs, PngLevelTradesSizeNotPixels) {
  // A smooth ramp that zlib's levels pack differently; level 0 stores it.
  Image img = Colour(64, 64);
  Bytes stored, fast, best;
  img.SetPngCompressionLevel(0);
  ASSERT_TRUE(img.Encode(ImageType::Png, stored));
  img.SetPngCompressionLevel(1);
  ASSERT_TRUE(img.Encode(ImageType::Png, fast));
  img.SetPngCompressionLevel(9);
  ASSERT_TRUE(img.Encode(ImageType::Png, best));
  // Rows without filters: other bytes, the same pixels.
  Bytes unfiltered;
  // Level 9 is still set, so this output differs from best in its row filters only.
  img.SetPngRowFilters(false);
  ASSERT_TRUE(img.Encode(ImageType::Png, unfiltered));
  EXPECT_NE(unfiltered, best);
  // The raw pixels take 64 * 64 * 3 = 12288 bytes. Uncompressed storage adds filter bytes and
  // chunk headers, so the file must be larger.
  EXPECT_GT(stored.size(), 64u * 64 * 3);
  EXPECT_LT(fast.size(), stored.size());
  EXPECT_LE(best.size(), fast.size());
  for (const Bytes* b : {&stored, &fast, &best, &unfiltered}) {
    const Image back = Decoded(*b, ImageType::Png);
    // The steps sample 8 rows by 10 columns, 80 pixels spread over the picture.
    for (int y = 0; y < 64; y += 9)
      for (int x = 0; x < 64; x += 7) EXPECT_TRUE(back.GetPixelColor(x, y).SameColour(img.GetPixelColor(x, y)));
  }
}

TEST(ImageCodecs, MultiPageTiffKeepsEachPage) {
  // One page of each depth, each with its own compression, so a setting leaking from one page to
  // the next would show in depth or pixels.
  Image bilevel = Bilevel(17, 9), grey = Grey(8, 8), colour = Colour(5, 3);
  bilevel.SetTiffCompression(TiffCompression::Group4);
  grey.SetTiffCompression(TiffCompression::Lzw);
  colour.SetTiffCompression(TiffCompression::None);
  bilevel.SetXDpi(200);
  Bytes bytes;
  ASSERT_TRUE(EncodeMultiPageTiff({&bilevel, &grey, &colour}, bytes));
  ASSERT_EQ(CountTiffPages(bytes.data(), bytes.size()), 3);
  const Image* pages[] = {&bilevel, &grey, &colour};
  for (int i = 0; i < 3; ++i) {
    Image back;
    ASSERT_TRUE(DecodeTiffPage(bytes.data(), bytes.size(), i, back)) << i;
    EXPECT_EQ(back.Bpp(), pages[i]->Bpp()) << i;
    EXPECT_EQ(MaxDifference(*pages[i], back), 0) << i;
  }
  Image back;
  // Pages count from 0, so 3 is the first index past the end.
  EXPECT_FALSE(DecodeTiffPage(bytes.data(), bytes.size(), 3, back));
  Bytes unused;
  // A valid page stands before the bad one, so the refusal must cover the whole file and leave no
  // half-written output.
  Image g4Grey = Grey(4, 4);
  g4Grey.SetTiffCompression(TiffCompression::Group4);
  EXPECT_FALSE(EncodeMultiPageTiff({&bilevel, &g4Grey}, unused));  // Group 4 is for 1-bit pages only
  EXPECT_TRUE(unused.empty());
}

TEST(ImageCodecs, DibBlockMatchesTheHeaderItDescribes) {
  const Image img = Paletted(7, 3);
  const Bytes dib = img.DibBlock();
  // DIB fields are little-endian. Putting them together byte by byte works at any alignment.
  auto u32 = [&](std::size_t at) { return dib[at] | dib[at + 1] << 8 | dib[at + 2] << 16 | dib[at + 3] << 24; };
  // The offsets are those of the 40-byte BITMAPINFOHEADER: 4 width, 8 height, 14 bits per pixel,
  // 20 size of the pixel data, 32 colours used.
  EXPECT_EQ(u32(0), 40u);
  EXPECT_EQ(u32(4), 7u);
  EXPECT_EQ(u32(8), 3u);
  EXPECT_EQ(dib[14], 8);
  EXPECT_EQ(u32(20), 8u * 3u);  // rows of 7 bytes padded to 8
  EXPECT_EQ(u32(32), 5u);       // colours used
  // Header, five palette entries of 4 bytes and three padded rows: 40 + 20 + 24 = 84.
  EXPECT_EQ(dib.size(), 40u + 5 * 4 + 8 * 3);
  // The block reads back as a DIB and as a bare-DIB "BMP".
  Image fromDib, fromBmp;
  ASSERT_TRUE(fromDib.CreateFromDib(dib.data(), dib.size()));
  ASSERT_TRUE(fromBmp.Decode(dib.data(), dib.size(), ImageType::Bmp));
  EXPECT_EQ(MaxDifference(img, fromDib), 0);
  EXPECT_EQ(MaxDifference(img, fromBmp), 0);
}

TEST(ImageCodecs, DibRowsReadTheSameBottomUpAndTopDown) {
  // All three widths leave padding at the row ends: 7 bytes pad to 8, 15 to 16, and 11 bits to 4
  // bytes.
  for (const Image& img : {Paletted(7, 3), Colour(5, 4), Bilevel(11, 3)}) {
    const Bytes bottomUp = img.DibBlock();
    // Whatever follows the header and palette is pixel data. For the 7 x 3 picture that is 84 - 60
    // = 24 bytes, giving a stride of 8.
    const std::size_t rows = bottomUp.size() - (40 + img.Palette().size() * 4);
    const std::size_t stride = rows / std::size_t(img.Height());
    // The same picture stored top row first, as a negative height says.
    Bytes topDown(bottomUp.begin(), bottomUp.end() - std::ptrdiff_t(rows));
    // Here y counts rows as stored, and the last stored row is the top of the picture. With 24
    // bytes and a stride of 8, y = 2 copies the final 8 bytes first.
    for (int y = img.Height(); y-- > 0;)
      topDown.insert(topDown.end(), bottomUp.end() - std::ptrdiff_t(rows - y * stride),
                     bottomUp.end() - std::ptrdiff_t(rows - (y + 1) * stride));
    const std::int32_t negative = -img.Height();
    std::memcpy(topDown.data() + 8, &negative, 4);
    Image a, b;
    ASSERT_TRUE(a.CreateFromDib(bottomUp.data(), bottomUp.size()));
    ASSERT_TRUE(b.CreateFromDib(topDown.data(), topDown.size()));
    EXPECT_EQ(MaxDifference(img, a), 0);
    EXPECT_EQ(MaxDifference(img, b), 0);
  }
  // An index past a short palette reads as entry 0, whichever way the rows go.
  Image img = Paletted(4, 2);
  Bytes dib = img.DibBlock();
  // Two rows of 4 bytes end the block, so this is the pixel at x 0, y 1. Index 200 is far beyond
  // the five palette entries.
  dib[dib.size() - 8] = 200;  // first pixel of the block: bottom row
  Image back;
  ASSERT_TRUE(back.CreateFromDib(dib.data(), dib.size()));
  EXPECT_EQ(back.GetPixelIndex(0, 1), 0);
}

TEST(ImageCodecs, BrokenInputIsRefusedWithoutReadingPastIt) {
  const Image img = Colour(6, 5);
  for (ImageType type : {ImageType::Bmp, ImageType::Png, ImageType::Jpeg, ImageType::Gif, ImageType::Tiff}) {
    SCOPED_TRACE(static_cast<int>(type));
    Bytes bytes;
    ASSERT_TRUE(img.Encode(type, bytes));
    // Twenty bytes break off within the headers; min guards against an even shorter file.
    const Bytes head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 20)));
    Image back;
    EXPECT_FALSE(back.Decode(head.data(), head.size(), type));
    EXPECT_FALSE(back.IsValid());
    // A run of one byte value matches none of the signatures, nor a plausible DIB header size.
    const Bytes garbage(64, 0x3C);
    EXPECT_FALSE(back.Decode(garbage.data(), garbage.size(), type));
    // A file cut in its pixel data (a download broken off) is refused too,
    // not handed on with rows missing. A cut JPEG is shown as far as it goes,
    // as viewers show it.
    if (type == ImageType::Jpeg) continue;
    Bytes whole;
    ASSERT_TRUE(Colour(120, 90).Encode(type, whole));
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    EXPECT_FALSE(back.Decode(cut.data(), cut.size(), type));
    EXPECT_FALSE(back.IsValid());
  }
  Image none;
  EXPECT_FALSE(none.Decode(nullptr, 0, ImageType::Unknown));

  // A DIB header whose size or palette claims more than the block holds.
  Bytes dib = img.DibBlock();
  struct Patch {
    std::size_t at;
    std::uint32_t value;
  } patches[] = {{4, 100000}, {8, 100000}, {4, 0}, {14, 7}, {16, 1}};
  // The patches hit the width (4), height (8), bit depth (14) and compression (16) fields. They
  // claim more rows than the block holds, no width at all, a depth of 7 that does not exist, and
  // run-length compression.
  for (const auto& p : patches) {
    Bytes broken = dib;
    // The bit depth is a 16-bit field. Writing 4 bytes there would also overwrite the compression
    // field at 16 and blur which value was refused.
    std::memcpy(broken.data() + p.at, &p.value, p.at == 14 ? 2 : 4);
    Image back;
    EXPECT_FALSE(back.CreateFromDib(broken.data(), broken.size())) << p.at;
  }
  // Rows of 18 bytes are padded to 20, so the missing byte is mere padding, yet the block is still
  // refused as too short.
  Bytes shortDib(dib.begin(), dib.end() - 1);
  Image back;
  EXPECT_FALSE(back.CreateFromDib(shortDib.data(), shortDib.size()));
  // Beyond the pixel limit nothing is made, whatever the file claims.
  EXPECT_FALSE(back.Create(10001, 10000, 24));
  // The limit counts pixels, not bytes: 10001 x 10000 is 100,010,000 and refused, while 25,000,000
  // passes.
  EXPECT_TRUE(back.Create(5000, 5000, 1));
}
