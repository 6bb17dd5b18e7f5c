/*
 * Checks how PDF colour space objects are turned into ColorSpace values: which are accepted, their
 * family and component count, and the data they carry, such as lookup tables, ranges, ICC bytes
 * and tint functions. Most spaces are parsed from PDF text through the fixture's Make, with an
 * optional resource dictionary for named spaces. A refused object gives a null pointer, so tests
 * assert the result before using it where a failure would otherwise crash.
 */
#include "pdfl/resources/color_space.h"

#include <gtest/gtest.h>

#include "font_fixtures.h"

namespace pdfl::resources {
namespace {

class ColorSpaceTest : public ::testing::Test {
 protected:
  std::shared_ptr<const ColorSpace> Make(const std::string& text, QPDFObjectHandle resources = QPDFObjectHandle()) {
    return ColorSpace::Create(QPDFObjectHandle::parse(text), resources);
  }
  // Supplies stream objects, which QPDFObjectHandle::parse cannot build from text; tests put them
  // into a parsed array in place of a null.
  test::FontFixtures f;
};

TEST_F(ColorSpaceTest, FamiliesAndComponents) {
  struct Case {
    const char* object;
    ColorFamily family;
    int components;
  };
  // ColorFamily::None marks an object that must be refused. An Indexed space has one component,
  // the index, whatever its base has, while a Pattern space reports the components of its
  // underlying space, or 0 without one.
  const Case cases[] = {
      {"/DeviceGray", ColorFamily::DeviceGray, 1},
      {"/RGB", ColorFamily::DeviceRGB, 3},
      {"/CMYK", ColorFamily::DeviceCMYK, 4},
      {"[/DeviceCMYK]", ColorFamily::DeviceCMYK, 4},
      {"/Pattern", ColorFamily::Pattern, 0},
      {"[/Pattern /DeviceRGB]", ColorFamily::Pattern, 3},
      {"[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]", ColorFamily::CalGray, 1},
      {"[/CalRGB << >>]", ColorFamily::CalRGB, 3},
      {"[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-50 50 -60 60] >>]", ColorFamily::Lab, 3},
      {"[/Indexed /DeviceRGB 1 <FF000000FF00>]", ColorFamily::Indexed, 1},
      {"[/I /G 0 (x)]", ColorFamily::Indexed, 1},
      {"[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0 0 0] /C1 [0 0.2 1 0] >>]",
       ColorFamily::Separation, 1},
      {"[/DeviceN [/Cyan /Spot] /DeviceCMYK << /FunctionType 2 /Domain [0 1 0 1] /N 1 /C1 [1 1 1 1] >>]",
       ColorFamily::None, 0},  // a two-input space needs a two-input function
  };
  for (const Case& c : cases) {
    auto cs = Make(c.object);
    if (c.family == ColorFamily::None) {
      EXPECT_FALSE(cs) << c.object;
      continue;
    }
    ASSERT_TRUE(cs) << c.object;
    EXPECT_EQ(cs->family(), c.family) << c.object;
    EXPECT_EQ(cs->components(), c.components) << c.object;
  }
}

TEST_F(ColorSpaceTest, RejectedSpaces) {
  // The highest index must lie in 0 to 255, so 256 and -1 both fail, and neither Indexed nor
  // Pattern may serve as the base of an Indexed space.
  for (const char* object : {"/Nope", "[/Indexed /DeviceRGB 256 <00>]", "[/Indexed /DeviceRGB -1 <00>]",
                             "[/Indexed [/Indexed /DeviceGray 1 <0001>] 1 <0001>]", "[/Indexed /Pattern 0 <00>]",
                             "[/Separation /Gold /DeviceCMYK 5]", "[/Separation /Gold /Nope << /FunctionType 2 /Domain [0 1] /N 1 >>]",
                             "[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 >>]",  // one output for CMYK
                             "[/ICCBased 5]", "[/Frob]", "42", "[]"})
    EXPECT_FALSE(Make(object)) << object;
}

TEST_F(ColorSpaceTest, IndexedLookupAndRanges) {
  auto cs = Make("[/Indexed /DeviceRGB 2 <FF0000 00FF00>]");  // one entry short
  ASSERT_TRUE(cs);
  EXPECT_EQ(cs->hival(), 2);
  // Highest index 2 means three entries of three bytes, 9 in all. The 6 given are filled up with
  // zeros, making the third entry black. The explicit length is needed because the literal
  // contains zero bytes.
  EXPECT_EQ(cs->lookup(), std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\x00", 9));
  EXPECT_EQ(cs->base()->family(), ColorFamily::DeviceRGB);
  EXPECT_EQ(cs->ComponentRanges(), (std::vector<std::pair<double, double>>{{0, 2}}));

  QPDFObjectHandle array = QPDFObjectHandle::parse("[/Indexed /DeviceGray 1 null]");
  array.setArrayItem(3, f.Stream(std::string("\x10\x20", 2)));
  auto from_stream = ColorSpace::Create(array);
  ASSERT_TRUE(from_stream);
  EXPECT_EQ(from_stream->lookup(), "\x10\x20");

  auto lab = Make("[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-50 50 -60 60] >>]");
  EXPECT_EQ(lab->ComponentRanges(), (std::vector<std::pair<double, double>>{{0, 100}, {-50, 50}, {-60, 60}}));
  EXPECT_EQ(lab->InitialColor(), (std::vector<double>{0, 0, 0}));
  EXPECT_TRUE(lab->calibration().has_white_point);
  // A missing white point does not make the space invalid; it is only reported as absent.
  EXPECT_FALSE(Make("[/CalRGB << >>]")->calibration().has_white_point);
  // The initial CMYK colour is black, so its last component is 1, not 0.
  EXPECT_EQ(Make("/DeviceCMYK")->InitialColor(), (std::vector<double>{0, 0, 0, 1}));
}

TEST_F(ColorSpaceTest, ICCBasedAlternateAndBytes) {
  QPDFObjectHandle array = QPDFObjectHandle::parse("[/ICCBased null]");
  array.setArrayItem(1, f.Stream("profile-bytes", "<< /N 3 /Range [0 1 -1 1 0 2] >>"));
  auto cs = ColorSpace::Create(array);
  ASSERT_TRUE(cs);
  EXPECT_EQ(cs->components(), 3);
  EXPECT_EQ(cs->base()->family(), ColorFamily::DeviceRGB);  // no /Alternate: by /N
  // The bytes are handed back as stored and are not a real profile, so creating the space must not
  // depend on decoding them.
  EXPECT_EQ(cs->IccProfileBytes(), "profile-bytes");
  EXPECT_EQ(cs->ComponentRanges()[1], (std::pair<double, double>{-1, 1}));

  // DeviceGray has one component where /N says 4, so the alternate is ignored and the base is
  // again chosen by /N. An /N of 2, tried next, is refused.
  array.setArrayItem(1, f.Stream("x", "<< /N 4 /Alternate /DeviceGray >>"));  // alternate of the wrong size
  EXPECT_EQ(ColorSpace::Create(array)->base()->family(), ColorFamily::DeviceCMYK);
  array.setArrayItem(1, f.Stream("x", "<< /N 2 >>"));
  EXPECT_FALSE(ColorSpace::Create(array));
}

TEST_F(ColorSpaceTest, NamedSpacesAndLoops) {
  // CS0 needs a second lookup to find its base CS1. Loop1 and Loop2 refer to each other through
  // arrays, and Self names itself directly, so both kinds of cycle must end in a refusal instead
  // of endless recursion.
  auto resources = QPDFObjectHandle::parse(
      "<< /CS0 [/Indexed /CS1 0 <00>] /CS1 /DeviceGray /Loop1 [/Indexed /Loop2 0 <00>] /Loop2 [/Pattern /Loop1] "
      "/Self /Self >>");
  auto cs = Make("/CS0", resources);
  ASSERT_TRUE(cs);
  EXPECT_EQ(cs->base()->family(), ColorFamily::DeviceGray);
  EXPECT_FALSE(Make("/Loop1", resources));
  EXPECT_FALSE(Make("/Self", resources));
  EXPECT_FALSE(Make("/CS9", resources));
}

TEST_F(ColorSpaceTest, SeparationTintTransform) {
  auto cs = Make("[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0 0 0] /C1 [0 0.2 1 0] >>]");
  ASSERT_TRUE(cs);
  EXPECT_EQ(cs->colorants(), std::vector<std::string>{"Gold"});
  const float tint = 0.5f;
  float out[4];
  ASSERT_TRUE(cs->tint_transform()->Evaluate(&tint, out));
  // A type 2 function gives C0 + x^N * (C1 - C0), so with N = 1 a tint of 0.5 halves C1: 0.2
  // becomes 0.1 and 1 becomes 0.5.
  EXPECT_FLOAT_EQ(out[1], 0.1f);
  EXPECT_FLOAT_EQ(out[2], 0.5f);
  // A Separation space starts at full tint, unlike the device spaces, which start at black.
  EXPECT_EQ(cs->InitialColor(), std::vector<double>{1.0});
}

}  // namespace
}  // namespace pdfl::resources
