// Colour spaces to 0x00BBGGRR by the fixed formulas (no transform cache, so
// no colour engine), palettes, tint functions and number arrays.
#include <gtest/gtest.h>

#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cstring>

#include "common/color_collector.h"
#include "cos_bridge.h"
#include "pdfl/atoms.h"
#include "pdfl/session.h"

namespace {

using engine::COLORREF;
using engine::PDFColorCollector;

CosObj Parse(const std::string& text) { return pdfl_test::ToCosObj(QPDFObjectHandle::parse(text)); }

// Gives the collector the colour space written in PDF syntax.
bool LoadSpace(PDFColorCollector& collector, const std::string& space, const char* intent = "RelativeColorimetric") {
  CosObj obj = Parse(space);
  PDEColorSpace cs = PDEColorSpaceCreateFromCosObj(&obj);
  const bool loaded = collector.SetColorSpace(cs, ASAtomFromString(intent));
  // The reference is given up whether or not loading worked. Callers go on using the collector
  // afterwards, so it must not depend on this one.
  PDERelease(reinterpret_cast<PDEObject>(cs));
  return loaded;
}

// Each test runs in its own library session, opened before any atom or colour space is made.
// Convert answers false both when the space does not load and when the values are refused.
class ColorCollectorTest : public ::testing::Test {
 protected:
  ColorCollectorTest() { PDFLInit(nullptr); }
  ~ColorCollectorTest() override { PDFLTerm(); }

  // Loads the space and converts the values (given as doubles).
  bool Convert(const std::string& space, std::vector<double> values, COLORREF* out) {
    PDFColorCollector collector(nullptr);
    if (!LoadSpace(collector, space)) return false;
    // Unused components stay zero. A case may give seven values at most.
    ASFixed fixed[7] = {};
    for (size_t i = 0; i < values.size(); ++i) fixed[i] = FloatToASFixed(values[i]);
    return collector.Convert(fixed, out);
  }
};

TEST_F(ColorCollectorTest, FormulasOfTheFamilies) {
  struct Case {
    const char* space;
    std::vector<double> values;
    COLORREF expected;
  };
  // Values are cut, not rounded: 0.5 * 255 = 127.5 becomes 0x7F. The results have blue in the high
  // byte, so the palette entry 0000FF, a blue, comes out as 0xFF0000. In the Separation case tint
  // 1 takes the function from C0 = 1 to C1 = 0, which is black in DeviceGray.
  const Case cases[] = {
      {"/DeviceCMYK", {0, 0, 0, 1}, 0x000000},
      {"/DeviceCMYK", {1, 0, 0, 0}, 0xFFFF00},  // cyan
      {"/DeviceRGB", {1, 0.5, 0}, 0x00007FFF},
      {"/DeviceGray", {0.5}, 0x7F7F7F},
      {"/Pattern", {0.3}, 0xE0E0E0},
      {"[/Lab << /WhitePoint [0.9505 1 1.089] >>]", {50, 0, 0}, 0x767676},
      {"[/Lab << /WhitePoint [0.9505 1 1.089] >>]", {100, 0, 0}, 0xFEFFFF},
      {"[/CalRGB << /Gamma [2.2 2.2 2.2] >>]", {1, 0.5, 0}, 0x00007FFF},  // no WhitePoint: as DeviceRGB
      {"[/Indexed /DeviceRGB 1 <FF000000FF00>]", {1}, 0x00FF00},
      {"[/Indexed /DeviceRGB 0 <0000FF>]", {0}, 0xFF0000},
      {"[/Separation /Spot /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]", {1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space);
    // A start value that no case expects, so an output left unwritten cannot pass.
    COLORREF out = 0x12345678;
    ASSERT_TRUE(Convert(c.space, c.values, &out));
    EXPECT_EQ(out, c.expected) << std::hex << out;
  }
}

TEST_F(ColorCollectorTest, TransformsAreMadeOncePerParameterSet) {
  // Shared by all the collectors below and declared before them, so it outlives each one.
  engine::PDFColorTransformCollection cache;
  const std::string spaces[] = {"[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]",
                                "[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]",
                                "[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 1.8 >>]"};
  for (const std::string& space : spaces) {
    // A new collector for every space, so a transform can only be reused through the cache.
    PDFColorCollector collector(&cache);
    ASSERT_TRUE(LoadSpace(collector, space, "Perceptual"));
    // Black and white stay black and white through the engine.
    const ASFixed black[7] = {}, white[7] = {fixedOne};
    COLORREF out = 1;
    ASSERT_TRUE(collector.Convert(black, &out));
    EXPECT_EQ(out, 0u);
    ASSERT_TRUE(collector.Convert(white, &out));
    // A limit and not an exact value, which leaves the colour engine room for rounding.
    EXPECT_GE(platform::RedOf(out), 250);
  }
  // The first two spaces are equal and share an entry; the third differs in its gamma alone and
  // gets its own.
  EXPECT_EQ(cache.GetCount(), 2);
}

// An index outside the palette is refused, not moved to the nearest entry: with a highest index of
// 1, both 2 and -1 fail. In the last case 514 hex digits make 257 grey entries of one byte.
TEST_F(ColorCollectorTest, IndexOutsideThePaletteFails) {
  COLORREF out;
  EXPECT_FALSE(Convert("[/Indexed /DeviceRGB 1 <FF000000FF00>]", {2}, &out));
  EXPECT_FALSE(Convert("[/Indexed /DeviceRGB 1 <FF000000FF00>]", {-1}, &out));
  // 257 entries do not load.
  EXPECT_FALSE(Convert("[/Indexed /DeviceGray 256 <" + std::string(514, '0') + ">]", {0}, &out));
}

TEST_F(ColorCollectorTest, SpacesThatCannotLoad) {
  PDFColorCollector collector(nullptr);
  EXPECT_FALSE(collector.SetColorSpace(nullptr, ASAtomNull));
  // After a failed load the collector has no family, and Convert refuses until one is set.
  EXPECT_EQ(collector.GetFamily(), engine::kFamilyNone);
  COLORREF out;
  const ASFixed zero[7] = {};
  EXPECT_FALSE(collector.Convert(zero, &out));
  // Lab needs a white point from its dictionary, so the family alone is not enough.
  EXPECT_FALSE(collector.SetDeviceFamily(engine::kFamilyLab));
  EXPECT_TRUE(collector.SetDeviceFamily(engine::kFamilyDeviceCMYK));
  EXPECT_EQ(collector.GetComponentCount(), 4);
}

TEST_F(ColorCollectorTest, ConvertEntriesUsesDecodePairs) {
  PDFColorCollector collector(nullptr);
  ASSERT_TRUE(collector.SetDeviceFamily(engine::kFamilyDeviceGray));
  std::uint8_t entries[16] = {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The pair {1, 0} turns the scale round: sample 255 becomes 0, black, and sample 0 becomes 1,
  // white.
  const ASFixed inverted[2] = {fixedOne, 0};
  ASSERT_TRUE(collector.ConvertEntries(entries, 2, 8, inverted));
  COLORREF first, second;
  // The colours are written over the samples, the second one 8 bytes after the first. Copying the
  // bytes avoids reading them through a pointer of another type.
  std::memcpy(&first, entries, 4);
  std::memcpy(&second, entries + 8, 4);
  EXPECT_EQ(first, 0x000000u);
  EXPECT_EQ(second, 0xFFFFFFu);
  EXPECT_FALSE(collector.ConvertEntries(nullptr, 2, 8, nullptr));
}

TEST_F(ColorCollectorTest, DecodeImageWritesBgrRowsAndMaskColour) {
  PDFColorCollector collector(nullptr);
  ASSERT_TRUE(collector.SetDeviceFamily(engine::kFamilyDeviceRGB));
  const std::uint8_t samples[] = {255, 0, 0, 0, 0, 255};
  const std::uint8_t mask[] = {0, 1};
  auto dib = collector.DecodeImage(samples, mask, 0x00FF00, 2, 1, 8, nullptr);
  // A 40-byte header, one row of 2 * 3 = 6 bytes padded to 8, and two spare bytes.
  ASSERT_EQ(dib.size(), 40u + 8 + 2);
  // Byte 14 of the header holds the bits per pixel.
  EXPECT_EQ(dib[14], 24);
  const std::uint8_t pixels[] = {0, 0, 255, 0, 255, 0};  // red, then the mask's green
  EXPECT_TRUE(std::equal(pixels, pixels + 6, dib.begin() + 40));
  // A width of zero gives an empty result.
  EXPECT_TRUE(collector.DecodeImage(samples, nullptr, 0, 0, 1, 8, nullptr).empty());
}

// Every pixel of a one-component image is the colour Convert gives its
// decoded value, and a value the space refuses fails the image.
TEST_F(ColorCollectorTest, DecodeImageOfOneComponentConvertsEveryValue) {
  struct Case {
    const char* space;
    int bits;
    std::vector<double> decode;  // empty: none
    // One byte for each sample, even when the depth is 4 bits.
    std::vector<std::uint8_t> samples;
    bool decodes;
  } cases[] = {
      {"/DeviceGray", 8, {}, {0, 7, 7, 128, 255, 7, 3, 200, 0}, true},
      {"/DeviceGray", 8, {1, 0}, {0, 7, 7, 128, 255, 7, 3, 200, 0}, true},
      {"/DeviceGray", 4, {}, {0, 15, 3, 3, 9, 15, 1, 0, 12}, true},
      {"[/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>]", 8, {}, {0, 1, 2, 2, 1, 0, 1, 1, 2}, true},
      {"[/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>]", 8, {}, {0, 1, 2, 2, 1, 0, 1, 1, 5}, false},
  };
  // Only the middle pixel is masked. The index 5 that must fail the last case is at the end, where
  // the mask does not hide it.
  const std::uint8_t mask[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  for (const Case& c : cases) {
    PDFColorCollector collector(nullptr);
    ASSERT_TRUE(LoadSpace(collector, c.space)) << c.space;
    ASFixed decode[2] = {};
    for (std::size_t i = 0; i < c.decode.size(); ++i) decode[i] = FloatToASFixed(c.decode[i]);
    // A null pointer asks for the default range of the space, which differs from passing a pair of
    // zeros.
    const ASFixed* decoding = c.decode.empty() ? nullptr : decode;
    auto dib = collector.DecodeImage(c.samples.data(), mask, 0x00FF00, 3, 3, c.bits, decoding);
    ASSERT_EQ(!dib.empty(), c.decodes) << c.space << " " << c.bits;
    if (dib.empty()) continue;
    const int maxRaw = (1 << c.bits) - 1;
    // The default range ends at 1.0, but for an Indexed space at the largest sample, so that a
    // sample is its own index: 2 * (255 << 16) / 255 is 2 << 16.
    const ASFixed low = decoding ? decode[0] : 0, high = decoding ? decode[1] : c.space[0] == '[' ? maxRaw << 16 : 1 << 16;
    for (int i = 0; i < 9; ++i) {
      COLORREF expected = 0x00FF00;
      if (!mask[i]) {
        ASFixed values[7] = {};
        // 64 bits are needed, since 255 * (255 << 16) is about 4.26 billion and beyond a 32-bit
        // integer. Dividing last keeps the precision.
        values[0] = static_cast<ASFixed>(std::int64_t(c.samples[i]) * (std::int64_t(high) - low) / maxRaw) + low;
        ASSERT_TRUE(collector.Convert(values, &expected));
      }
      const std::uint8_t* p = dib.data() + 40 + (i / 3) * 12 + (i % 3) * 3;  // rows of 9 bytes padded to 12
      // The bytes lie as blue, green, red, so p[2] is the low byte of the colour. Rows follow in
      // the order of the samples.
      EXPECT_EQ(COLORREF(p[2] | p[1] << 8 | p[0] << 16), expected) << c.space << " " << c.bits << " pixel " << i;
    }
  }
}

// The 8-bit form of a grey picture holds the grey DecodeImage gives each
// pixel; a picture with any other colour, or more components or bits,
// has none.
TEST_F(ColorCollectorTest, DecodeGreyImageOnlyForGreyPictures) {
  struct Case {
    const char* space;
    int bits;
    std::vector<std::uint8_t> samples;  // 3 x 2 pixels
    bool grey;
  } cases[] = {
      {"/DeviceGray", 8, {0, 17, 255, 128, 128, 3}, true},
      {"/DeviceGray", 2, {0, 1, 2, 3, 3, 0}, true},
      {"[/Indexed /DeviceRGB 1 <101010 E0E0E0>]", 8, {0, 1, 1, 0, 1, 1}, true},
      // A colour entry that no pixel uses does not matter.
      {"[/Indexed /DeviceRGB 1 <101010 FF0000>]", 8, {0, 0, 0, 0, 0, 0}, true},
      {"[/Indexed /DeviceRGB 1 <101010 FF0000>]", 8, {0, 1, 0, 0, 0, 0}, false},
      {"/DeviceRGB", 8, {0, 0, 0, 9, 9, 9}, false},
  };
  for (const Case& c : cases) {
    PDFColorCollector collector(nullptr);
    ASSERT_TRUE(LoadSpace(collector, c.space)) << c.space;
    // Character 7 tells /DeviceRGB from /DeviceGray, and an Indexed space has a slash at position
    // 1. The RGB picture is one pixel wide and two high, so its six samples suffice.
    const int width = c.space[1] == 'D' && c.space[7] == 'R' ? 1 : 3;  // RGB: 2 pixels of 3 samples
    const auto grey = collector.DecodeGreyImage(c.samples.data(), width, 2, c.bits, nullptr);
    ASSERT_EQ(!grey.empty(), c.grey) << c.space << " " << c.bits;
    if (grey.empty()) continue;
    const auto colour = collector.DecodeImage(c.samples.data(), nullptr, 0, width, 2, c.bits, nullptr);
    ASSERT_FALSE(colour.empty());
    EXPECT_EQ(grey[14], 8);
    // Rows of 4-byte stride, their padding and the two spare bytes clear.
    ASSERT_EQ(grey.size(), 40u + 1024 + std::size_t(2 * ((width + 3) / 4 * 4)) + 2);
    // Three pixels leave one byte of padding in a row of four.
    if (width == 3) EXPECT_EQ(grey[40 + 1024 + 3], 0);
    EXPECT_EQ(grey[grey.size() - 1], 0);
    EXPECT_EQ(grey[grey.size() - 2], 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(grey[40 + 4 * i], i);  // the grey ramp
    // The colour rows are 12 bytes apart, which holds for a width of 3; the narrower RGB picture
    // has left the loop by now. Offset 2 reads red, and in a grey pixel the three channels are
    // equal.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < width; ++x)
        EXPECT_EQ(grey[40 + 1024 + y * 4 + x], colour[40 + y * 12 + x * 3 + 2]) << c.space << " " << x << "," << y;
  }
}

TEST_F(ColorCollectorTest, CreateDibHeaderAndGreyPalette) {
  int stride = 0;
  auto dib = engine::CreateDib(3, 2, 8, &stride);
  // Three bytes a row are rounded up to a multiple of four.
  EXPECT_EQ(stride, 4);
  ASSERT_EQ(dib.size(), 40u + 1024 + 8 + 2);
  EXPECT_EQ(dib[32], 0);  // colours used 256 = 0x100
  EXPECT_EQ(dib[33], 1);
  EXPECT_EQ(dib[40 + 4 * 200], 200);
  EXPECT_TRUE(engine::CreateDib(0, 2, 24, &stride).empty());
}

TEST_F(ColorCollectorTest, OwnFunctionEvaluation) {
  struct Case {
    const char* function;
    float in;
    bool written;
    float out;
  };
  // In the first stitching case 0.75 lies halfway through the interval from 0.5 to 1, is encoded
  // to 0.5, and the second function, falling from 1 to 0, gives 0.5. Two functions take one bound,
  // so a second bound is refused. With the bound at 1 the last interval has no width; the input is
  // taken to the start of its encoding, 0, without a division by zero.
  const Case cases[] = {
      {"<< /FunctionType 2 /Domain [0 1] /N 2 >>", 0.5f, true, 0.25f},  // x^N without C0 and C1
      {"<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0] >>", 0.5f, false, 0},
      {"<< /FunctionType 2 /Domain [0 1] /N 1 /Range [0 0.4] >>", 0.8f, true, 0.4f},
      {"<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 2 /N 1 >> << /FunctionType 2 /N 1 /C0 [1] "
       "/C1 [0] >>] /Bounds [0.5] /Encode [0 1 0 1] >>",
       0.75f, true, 0.5f},
      {"<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 2 /N 1 >> << /FunctionType 2 /N 1 >>] "
       "/Bounds [0.5 0.6] /Encode [0 1 0 1] >>",
       0.75f, false, 0},
      {"<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 2 /N 1 >> << /FunctionType 2 /N 1 >>] "
       "/Bounds [1] /Encode [0 1 0 1] >>",
       1.0f, true, 0.0f},  // the empty last interval
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    // -7 shows whether the output was touched: a refused function must leave it as it was.
    float out = -7;
    EXPECT_EQ(engine::EvaluatePDFFunction(Parse(c.function), &c.in, &out, 1, true), c.written);
    EXPECT_NEAR(out, c.written ? c.out : -7, 1e-5);
  }
}

TEST_F(ColorCollectorTest, ReadFixedArrayNeedsTheExactCount) {
  CosObj dict = Parse("<< /Rect [1 2 3] /Big [40000.5 -1.5] >>");
  ASFixed out[4] = {};
  // An array of three does not fill four places in part; the call fails.
  EXPECT_FALSE(engine::ReadFixedArray(dict, "Rect", out, 4));
  EXPECT_TRUE(engine::ReadFixedArray(dict, "Rect", out, 3));
  EXPECT_EQ(out[2], 3 * 65536);
  ASSERT_TRUE(engine::ReadFixedArray(dict, "Big", out, 2));
  EXPECT_EQ(out[0], 40000);  // outside 16.16: the integer part
  // -1.5 * 65536 is -98304, the same as -3 * 32768.
  EXPECT_EQ(out[1], -3 * 32768);
  float f[2];
  // Floats have no 16.16 limit, so the same array is read here as well.
  EXPECT_TRUE(engine::ReadFloatArray(dict, "Big", f, 2));
  EXPECT_FALSE(engine::ReadFloatArray(dict, "Missing", f, 2));
}

}  // namespace
