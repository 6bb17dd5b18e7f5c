/*
 * Wraps lcms2 profiles and transforms in shared pointers and runs 8-bit pixels through them. Each
 * profile factory first checks that lcms2 loaded and returns null if it did not, so code that
 * already holds a profile can call the library without checking again. MakeColorTransform joins
 * two profiles and links them at once, and ApplyTransform then checks the caller's pixel formats
 * against the profiles' colour spaces before converting. A transform keeps both of its profiles
 * alive and guards its table of lcms2 handles with a mutex.
 */
#include "pdfl/resources/color_engine.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include "lcms_library.h"

namespace pdfl::resources {

namespace {
// lcms2's functions once a profile exists (every profile is made after
// checking that they loaded).
const internal::LcmsLibrary& Cms() { return *internal::Lcms(); }
}  // namespace

class ColorProfile {
 public:
  // Takes ownership of the handle, which the destructor closes exactly once.
  explicit ColorProfile(cmsHPROFILE handle) : handle_(handle) {}
  ~ColorProfile() {
    if (handle_) Cms().CloseProfile(handle_);
  }
  // A copy would close the same handle a second time, so profiles are shared through
  // ColorProfileRef instead.
  ColorProfile(const ColorProfile&) = delete;
  ColorProfile& operator=(const ColorProfile&) = delete;
  cmsHPROFILE handle() const { return handle_; }

 private:
  cmsHPROFILE handle_;
};

// lcms2 fixes the pixel formats when a transform is made, so one transform
// of ours holds an lcms2 transform per pair of formats, made on first use.
class ColorTransform {
 public:
  ColorTransform(ColorProfileRef source, ColorProfileRef destination, RenderingIntent intent)
      : source_(std::move(source)), destination_(std::move(destination)), intent_(intent) {}
  // Runs before the members are destroyed, so the lcms2 transforms go while both profiles are
  // still open. Null entries are failed attempts recorded by For.
  ~ColorTransform() {
    for (auto& entry : transforms_)
      if (entry.second) Cms().DeleteTransform(entry.second);
  }
  ColorTransform(const ColorTransform&) = delete;
  ColorTransform& operator=(const ColorTransform&) = delete;

  // Returns a handle that this object still owns, or null if lcms2 cannot join the formats. The
  // lock is held through creation, so two threads asking for the same pair cannot both build it
  // and leak one.
  cmsHTRANSFORM For(cmsUInt32Number in, cmsUInt32Number out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto key = std::make_pair(in, out);
    const auto it = transforms_.find(key);
    if (it != transforms_.end()) return it->second;
    // No cache, so one transform can serve several threads at once.
    cmsHTRANSFORM t = Cms().CreateTransform(source_->handle(), in, destination_->handle(), out,
                                         static_cast<cmsUInt32Number>(intent_), cmsFLAGS_NOCACHE);
    // A null result is stored too, so a pair that failed once is not tried again.
    transforms_.emplace(key, t);
    return t;
  }
  const ColorProfile& source() const { return *source_; }
  const ColorProfile& destination() const { return *destination_; }

 private:
  ColorProfileRef source_, destination_;
  RenderingIntent intent_;
  // Mutable, like the map, because For fills the table from const methods.
  mutable std::mutex mutex_;
  mutable std::map<std::pair<cmsUInt32Number, cmsUInt32Number>, cmsHTRANSFORM> transforms_;
};

namespace {

// Takes over the handle and turns null into a null reference, so the factories can pass on an
// lcms2 failure without testing it.
ColorProfileRef Wrap(cmsHPROFILE handle) {
  if (!handle) return nullptr;
  return std::make_shared<ColorProfile>(handle);
}

// Scales a white point to chromaticity with luminance fixed at 1. White (0.9505, 1, 1.089) sums to
// 3.0395 and gives x 0.3127, y 0.3290. The negated comparisons also reject NaN.
bool WhiteToXyY(const double white[3], cmsCIExyY* out) {
  const double sum = white[0] + white[1] + white[2];
  if (!(white[1] > 0) || !(sum > 0) || !std::isfinite(sum)) return false;
  out->x = white[0] / sum;
  out->y = white[1] / sum;
  out->Y = 1.0;
  return true;
}

// Unlike WhiteToXyY this keeps the given Y, since a primary's luminance is not normalised. A zero
// or non-finite sum fails before the division.
bool XyzToXyY(double x, double y, double z, cmsCIExyY* out) {
  const double sum = x + y + z;
  if (!(sum > 0) || !std::isfinite(sum)) return false;
  out->x = x / sum;
  out->y = y / sum;
  out->Y = y;
  return true;
}

// A zero, negative or non-finite exponent becomes 1.0, a linear curve. The caller must free the
// result.
cmsToneCurve* Gamma(double g) { return Cms().BuildGamma(nullptr, g > 0 && std::isfinite(g) ? g : 1.0); }

// Pairs each format with the one colour space it can describe. The lcms2 code is written even when
// the answer is false, so callers must look at the result first.
bool FormatFits(PixelFormat format, cmsColorSpaceSignature space, cmsUInt32Number* lcms) {
  switch (format) {
    case PixelFormat::Gray8: *lcms = TYPE_GRAY_8; return space == cmsSigGrayData;
    case PixelFormat::Rgb8: *lcms = TYPE_RGB_8; return space == cmsSigRgbData;
    case PixelFormat::Cmyk8: *lcms = TYPE_CMYK_8; return space == cmsSigCmykData;
    case PixelFormat::Lab8: *lcms = TYPE_Lab_8; return space == cmsSigLabData;
  }
  return false;
}

}  // namespace

// Any other name, the empty one included, selects relative colorimetric.
RenderingIntent RenderingIntentFromName(const std::string& name) {
  if (name == "AbsoluteColorimetric") return RenderingIntent::AbsoluteColorimetric;
  if (name == "Saturation") return RenderingIntent::Saturation;
  if (name == "Perceptual") return RenderingIntent::Perceptual;
  return RenderingIntent::RelativeColorimetric;
}

ColorProfileRef ProfileFromCode(std::uint32_t code) {
  if (!internal::Lcms()) return nullptr;
  if (code == kProfileSRGB) return Wrap(Cms().Create_sRGBProfile());
  if (code == kProfileCMYK) {
    const char* env = std::getenv("ORVANT_CMYK_PROFILE");
    // An unset or empty variable falls back to the default path.
    const std::string path = env && *env ? env : "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    ColorProfileRef profile = Wrap(Cms().OpenProfileFromFile(path.c_str(), "r"));
    // Returning null here drops the last reference, which closes the unsuitable profile.
    if (profile && Cms().GetColorSpace(profile->handle()) != cmsSigCmykData) return nullptr;
    return profile;
  }
  return nullptr;
}

ColorProfileRef MakeCalGrayProfile(const CalGrayRecord& p) {
  if (!internal::Lcms()) return nullptr;
  cmsCIExyY white;
  if (!WhiteToXyY(p.white, &white)) return nullptr;
  cmsToneCurve* curve = Gamma(p.gamma);
  if (!curve) return nullptr;
  ColorProfileRef profile = Wrap(Cms().CreateGrayProfile(&white, curve));
  // The profile holds its own copy of the curve, so ours is freed whether or not creation
  // succeeded.
  Cms().FreeToneCurve(curve);
  return profile;
}

ColorProfileRef MakeCalRgbProfile(const CalRgbRecord& p) {
  if (!internal::Lcms()) return nullptr;
  cmsCIExyY white;
  cmsCIExyYTRIPLE primaries;
  // The matrix holds the XYZ of red, green and blue in turn, three numbers each. One unusable
  // primary rejects the whole record before any curve is allocated.
  if (!WhiteToXyY(p.white, &white) || !XyzToXyY(p.matrix[0], p.matrix[1], p.matrix[2], &primaries.Red) ||
      !XyzToXyY(p.matrix[3], p.matrix[4], p.matrix[5], &primaries.Green) ||
      !XyzToXyY(p.matrix[6], p.matrix[7], p.matrix[8], &primaries.Blue))
    return nullptr;
  cmsToneCurve* curves[3] = {Gamma(p.gamma[0]), Gamma(p.gamma[1]), Gamma(p.gamma[2])};
  ColorProfileRef profile;
  if (curves[0] && curves[1] && curves[2]) profile = Wrap(Cms().CreateRGBProfile(&white, &primaries, curves));
  // Frees whichever curves were built, so a failure of one does not leak the others.
  for (cmsToneCurve* c : curves)
    if (c) Cms().FreeToneCurve(c);
  return profile;
}

ColorProfileRef MakeCalLabProfile(const CalLabRecord& p) {
  if (!internal::Lcms()) return nullptr;
  cmsCIExyY white;
  if (!WhiteToXyY(p.white, &white)) return nullptr;
  return Wrap(Cms().CreateLab4Profile(&white));
}

ColorProfileRef MakeBufferProfile(const std::string& icc) {
  if (!internal::Lcms()) return nullptr;
  if (icc.empty()) return nullptr;
  // lcms2 copies the block when opening it for reading, so the string need not outlive the
  // profile.
  return Wrap(Cms().OpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
}

// Gives 0 for a colour space that the pixel formats here cannot carry.
int ProfileComponents(const ColorProfile& profile) {
  switch (Cms().GetColorSpace(profile.handle())) {
    case cmsSigGrayData: return 1;
    case cmsSigRgbData:
    case cmsSigLabData: return 3;
    case cmsSigCmykData: return 4;
    default: return 0;
  }
}

// Needed because Lab and RGB profiles both report three components.
bool ProfileIsLab(const ColorProfile& profile) { return Cms().GetColorSpace(profile.handle()) == cmsSigLabData; }

ColorTransformRef MakeColorTransform(const ColorProfileRef& source, const ColorProfileRef& destination,
                                     RenderingIntent intent) {
  if (!source || !destination) return nullptr;
  auto transform = std::make_shared<ColorTransform>(source, destination, intent);
  // Link once with the profiles' natural formats to find out early whether
  // lcms2 can join them at all.
  cmsUInt32Number in = 0, out = 0;
  const cmsColorSpaceSignature s = Cms().GetColorSpace(source->handle());
  const cmsColorSpaceSignature d = Cms().GetColorSpace(destination->handle());
  bool in_ok = false, out_ok = false;
  for (PixelFormat f : {PixelFormat::Gray8, PixelFormat::Rgb8, PixelFormat::Cmyk8, PixelFormat::Lab8}) {
    cmsUInt32Number lcms;
    // The code is copied only after a match, because FormatFits overwrites it on a mismatch as
    // well.
    if (!in_ok && FormatFits(f, s, &lcms)) in = lcms, in_ok = true;
    if (!out_ok && FormatFits(f, d, &lcms)) out = lcms, out_ok = true;
  }
  // The handle made here stays in the transform's table. As each space has one format,
  // ApplyTransform asks for the same pair and finds it there.
  if (!in_ok || !out_ok || !transform->For(in, out)) return nullptr;
  return transform;
}

// Returns 0 on success, 1 for a format that does not match its profile or a null buffer, and 2 if
// lcms2 has no transform. Samples are one byte each, so 10 pixels from RGB to CMYK read 30 bytes
// and write 40.
int ApplyTransform(const ColorTransform& transform, PixelFormat source_format, const std::uint8_t* source,
                   PixelFormat destination_format, std::uint8_t* destination, std::size_t pixels) {
  cmsUInt32Number in, out;
  if (!FormatFits(source_format, Cms().GetColorSpace(transform.source().handle()), &in)) return 1;
  if (!FormatFits(destination_format, Cms().GetColorSpace(transform.destination().handle()), &out)) return 1;
  if (!source || !destination) return 1;
  cmsHTRANSFORM t = transform.For(in, out);
  if (!t) return 2;
  // lcms2 counts pixels in 32 bits.
  while (pixels > 0) {
    // 600,000,000 pixels go in three passes: two of 268,435,456 and one of 63,129,088.
    const cmsUInt32Number chunk = pixels > 0x10000000u ? 0x10000000u : static_cast<cmsUInt32Number>(pixels);
    Cms().DoTransform(t, source, destination, chunk);
    const std::size_t in_bytes = chunk * static_cast<std::size_t>(T_CHANNELS(in) + T_EXTRA(in));
    const std::size_t out_bytes = chunk * static_cast<std::size_t>(T_CHANNELS(out) + T_EXTRA(out));
    source += in_bytes;
    destination += out_bytes;
    pixels -= chunk;
  }
  return 0;
}

}  // namespace pdfl::resources
