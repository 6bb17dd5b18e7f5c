// The colour engine: ICC profiles and transforms to sRGB over lcms2, with
// profiles made from PDF calibration parameters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pdfl::resources {

// Pixel formats of transforms, one byte per component.
enum class PixelFormat : std::uint32_t {
  Gray8 = 0x67386b30,  // 'g8k0'
  Rgb8 = 0x72676220,   // 'rgb '
  Cmyk8 = 0x636d7977,  // 'cmyw'
  Lab8 = 0x6c616220,   // 'lab ': L × 255 / 100, a* + 128, b* + 128
};

// Codes of the built-in profiles.
constexpr std::uint32_t kProfileSRGB = 0x73524742;  // 'sRGB'
constexpr std::uint32_t kProfileCMYK = 0x61637235;  // 'acr5': the default press CMYK

// Rendering intents as ICC numbers them.
enum class RenderingIntent { Perceptual = 0, RelativeColorimetric = 1, Saturation = 2, AbsoluteColorimetric = 3 };

// Maps a /RenderingIntent name; any unknown name is RelativeColorimetric.
RenderingIntent RenderingIntentFromName(const std::string& name);

class ColorProfile;
class ColorTransform;
using ColorProfileRef = std::shared_ptr<ColorProfile>;
using ColorTransformRef = std::shared_ptr<ColorTransform>;

// Built-in profiles: sRGB is lcms2's own; the CMYK profile is read from
// $ORVANT_CMYK_PROFILE or Ghostscript's default_cmyk.icc. Null when the
// code is unknown or the profile cannot be read.
ColorProfileRef ProfileFromCode(std::uint32_t code);

// Profiles from PDF calibration dictionaries (white and black points in
// CIE XYZ). Null when the parameters cannot make a profile (a white point
// with Y <= 0, a singular matrix).
struct CalGrayRecord {
  double gamma;
  double white[3];
  double black[3];
};
struct CalRgbRecord {
  double gamma[3];
  double matrix[9];  // XA YA ZA XB YB ZB XC YC ZC
  double white[3];
  double black[3];
};
struct CalLabRecord {
  double white[3];
  double black[3];
  int a_min, a_max, b_min, b_max;
};
ColorProfileRef MakeCalGrayProfile(const CalGrayRecord& params);
ColorProfileRef MakeCalRgbProfile(const CalRgbRecord& params);
ColorProfileRef MakeCalLabProfile(const CalLabRecord& params);

// A profile from ICC bytes; null when lcms2 rejects them.
ColorProfileRef MakeBufferProfile(const std::string& icc);

// The colour space of a profile as its component count (1 grey, 3 RGB or
// Lab, 4 CMYK); 0 for other spaces.
int ProfileComponents(const ColorProfile& profile);
bool ProfileIsLab(const ColorProfile& profile);

// A transform from `source` to `destination`. Null when either is null or
// lcms2 cannot link them.
ColorTransformRef MakeColorTransform(const ColorProfileRef& source, const ColorProfileRef& destination,
                                     RenderingIntent intent);

// Converts `pixels` pixels. Returns 0 on success, non-zero when the formats
// do not fit the transform's profiles or lcms2 fails (the output is then
// left untouched). Safe to call from several threads on one transform.
int ApplyTransform(const ColorTransform& transform, PixelFormat source_format, const std::uint8_t* source,
                   PixelFormat destination_format, std::uint8_t* destination, std::size_t pixels);

}  // namespace pdfl::resources
