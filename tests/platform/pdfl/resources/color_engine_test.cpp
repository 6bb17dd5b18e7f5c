/*
 * Checks colour conversion from calibrated, Lab, CMYK and sRGB profiles to sRGB bytes, and the
 * ways in which building a profile or transform may fail. Most checks go through ToSrgb, which
 * builds a transform and converts a single pixel, and ExpectNear, which compares channels within a
 * tolerance because conversion rounds. Bad input is expected to give a null profile or a nonzero
 * status, not an exception.
 */
#include "pdfl/resources/color_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pdfl::resources {
namespace {

constexpr double kD65[3] = {0.9505, 1.0, 1.089};

std::array<int, 3> ToSrgb(const ColorProfileRef& source, PixelFormat format, std::vector<std::uint8_t> in,
                          RenderingIntent intent = RenderingIntent::RelativeColorimetric) {
  auto transform = MakeColorTransform(source, ProfileFromCode(kProfileSRGB), intent);
  EXPECT_TRUE(transform);
  // ASSERT macros cannot be used in a function that returns a value, so a missing transform is
  // recorded above and then left here before it is dereferenced. -1 cannot be mistaken for a
  // converted byte.
  if (!transform) return {-1, -1, -1};
  std::uint8_t out[3] = {};
  EXPECT_EQ(ApplyTransform(*transform, format, in.data(), PixelFormat::Rgb8, out, 1), 0);
  return {out[0], out[1], out[2]};
}

void ExpectNear(std::array<int, 3> got, std::array<int, 3> want, int tolerance, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " channel " << i;
}

TEST(ColorEngine, CalibratedProfilesToSrgb) {
  // CalRGB with sRGB's primaries and a 2.2 gamma behaves close to sRGB.
  CalRgbRecord rgb{{2.2, 2.2, 2.2},
                   {0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505},
                   {kD65[0], kD65[1], kD65[2]},
                   {0, 0, 0}};
  // The matrix lists the XYZ of red, then green, then blue. Their sums are 0.9505, 1 and 1.089,
  // exactly the white point, which is why full RGB must come out as white.
  auto cal_rgb = MakeCalRgbProfile(rgb);
  ASSERT_TRUE(cal_rgb);
  ExpectNear(ToSrgb(cal_rgb, PixelFormat::Rgb8, {255, 0, 0}), {255, 0, 0}, 3, "red");
  ExpectNear(ToSrgb(cal_rgb, PixelFormat::Rgb8, {255, 255, 255}), {255, 255, 255}, 2, "white");
  ExpectNear(ToSrgb(cal_rgb, PixelFormat::Rgb8, {128, 128, 128}), {129, 129, 129}, 4, "grey");

  auto cal_gray = MakeCalGrayProfile({1.0, {kD65[0], kD65[1], kD65[2]}, {0, 0, 0}});
  ASSERT_TRUE(cal_gray);
  // Linear grey 50 % is sRGB 188.
  ExpectNear(ToSrgb(cal_gray, PixelFormat::Gray8, {128}), {188, 188, 188}, 2, "linear grey");

  auto lab = MakeCalLabProfile({{kD65[0], kD65[1], kD65[2]}, {0, 0, 0}, -100, 100, -100, 100});
  ASSERT_TRUE(lab);
  EXPECT_TRUE(ProfileIsLab(*lab));
  // L* 50 neutral is sRGB 119 (0x77); L* 100 is white.
  ExpectNear(ToSrgb(lab, PixelFormat::Lab8, {128, 128, 128}), {119, 119, 119}, 2, "L 50");
  // In Lab8, L* 0 to 100 is spread over 0 to 255, and a* and b* are stored with an offset of 128,
  // so a byte of 128 there means neutral.
  ExpectNear(ToSrgb(lab, PixelFormat::Lab8, {255, 128, 128}), {255, 255, 255}, 1, "L 100");
}

TEST(ColorEngine, BadParametersMakeNoProfile) {
  // A usable white point needs a positive Y, which is 0 here and -1 in the Lab case below; the
  // all-zero matrix would map every colour to black.
  EXPECT_FALSE(MakeCalGrayProfile({1.0, {0.95, 0, 1.09}, {0, 0, 0}}));
  EXPECT_FALSE(MakeCalRgbProfile({{1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0.95, 1, 1.09}, {0, 0, 0}}));
  EXPECT_FALSE(MakeCalLabProfile({{0, -1, 0}, {0, 0, 0}, 0, 0, 0, 0}));
  EXPECT_FALSE(MakeBufferProfile(""));
  EXPECT_FALSE(MakeBufferProfile("definitely not an ICC profile, but long enough to be read as one maybe"));
  EXPECT_FALSE(ProfileFromCode(0x12345678));
  // A null profile gives a null transform, so the result of a failed profile call can be passed
  // straight on.
  EXPECT_FALSE(MakeColorTransform(nullptr, ProfileFromCode(kProfileSRGB), RenderingIntent::Perceptual));
}

TEST(ColorEngine, FormatsMustFitTheProfiles) {
  auto srgb = ProfileFromCode(kProfileSRGB);
  auto transform = MakeColorTransform(srgb, ProfileFromCode(kProfileSRGB), RenderingIntent::Perceptual);
  ASSERT_TRUE(transform);
  // The output starts with recognisable values, so a write by a rejected call would show.
  std::uint8_t in[4] = {10, 20, 30, 40}, out[3] = {1, 2, 3};
  EXPECT_NE(ApplyTransform(*transform, PixelFormat::Cmyk8, in, PixelFormat::Rgb8, out, 1), 0);
  EXPECT_EQ(out[0], 1);  // untouched on failure
  EXPECT_NE(ApplyTransform(*transform, PixelFormat::Rgb8, in, PixelFormat::Gray8, out, 1), 0);
  // The same transform must still work after the two refused calls.
  EXPECT_EQ(ApplyTransform(*transform, PixelFormat::Rgb8, in, PixelFormat::Rgb8, out, 1), 0);
  ExpectNear({out[0], out[1], out[2]}, {10, 20, 30}, 1, "sRGB to sRGB");
  // A whole row at once.
  std::vector<std::uint8_t> row(3000, 200), row_out(3000);
  // The last argument counts pixels, not bytes: 1000 RGB pixels fill 3000 bytes. The output starts
  // at zero, so checking byte 2999 proves that the final pixel was reached.
  EXPECT_EQ(ApplyTransform(*transform, PixelFormat::Rgb8, row.data(), PixelFormat::Rgb8, row_out.data(), 1000), 0);
  EXPECT_NEAR(row_out[2999], 200, 1);
}

TEST(ColorEngine, DefaultCmykProfile) {
  auto cmyk = ProfileFromCode(kProfileCMYK);
  ASSERT_TRUE(cmyk) << "the default CMYK profile (libgs-common) is needed";
  EXPECT_EQ(ProfileComponents(*cmyk), 4);
  const auto white = ToSrgb(cmyk, PixelFormat::Cmyk8, {0, 0, 0, 0});
  const auto black = ToSrgb(cmyk, PixelFormat::Cmyk8, {0, 0, 0, 255});
  const auto cyan = ToSrgb(cmyk, PixelFormat::Cmyk8, {255, 0, 0, 0});
  // The limits are loose, an average above 240 for white and below 80 for black, because the exact
  // values depend on the installed profile.
  EXPECT_GT(white[0] + white[1] + white[2], 3 * 240);
  EXPECT_LT(black[0] + black[1] + black[2], 3 * 80);
  EXPECT_LT(cyan[0], 80);    // cyan absorbs red
  EXPECT_GT(cyan[2], 180);   // and passes blue

  setenv("ORVANT_CMYK_PROFILE", "/nonexistent.icc", 1);
  // The default profile was already loaded above, so this fails if that result is reused without
  // looking at the variable again, or if a bad path falls back to the default. EXPECT rather than
  // ASSERT lets the test go on to unsetenv, so that later tests do not inherit the bad path.
  EXPECT_FALSE(ProfileFromCode(kProfileCMYK));
  unsetenv("ORVANT_CMYK_PROFILE");
}

TEST(ColorEngine, IntentNames) {
  struct Case {
    const char* name;
    RenderingIntent intent;
  };
  // An unknown name falls back to relative colorimetric instead of being an error.
  for (const Case& c : {Case{"AbsoluteColorimetric", RenderingIntent::AbsoluteColorimetric},
                        Case{"Saturation", RenderingIntent::Saturation}, Case{"Perceptual", RenderingIntent::Perceptual},
                        Case{"RelativeColorimetric", RenderingIntent::RelativeColorimetric},
                        Case{"Whatever", RenderingIntent::RelativeColorimetric}})
    EXPECT_EQ(RenderingIntentFromName(c.name), c.intent) << c.name;
}

}  // namespace
}  // namespace pdfl::resources
