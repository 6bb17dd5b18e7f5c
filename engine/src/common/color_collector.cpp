/*
 * Turns colours of PDF colour spaces into COLORREF values, one at a time, as palette entries or as
 * whole images in DIB blocks. A space must be set first: that loads the family, the component
 * count, the decode ranges and whatever the family needs, such as a transform, a palette or a
 * nested collector for the alternate space. Convert works from that state, and the image and entry
 * methods scale raw samples and hand them to it. Transforms belong to the cache, which nested
 * collectors share, so it must outlive the collectors that use it. The functions at the end
 * evaluate PDF functions and read number arrays.
 */
#include "common/color_collector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "common/document_support.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"

namespace engine {

namespace res = pdfl::resources;

namespace {

struct FamilyEntry {
  const char* name;
  int code;
};
// Only the full names are listed. A short form such as G or RGB gives kFamilyNone in
// FindColorSpaceFamily.
constexpr FamilyEntry kFamilies[] = {
    {"DeviceGray", kFamilyDeviceGray}, {"DeviceRGB", kFamilyDeviceRGB}, {"DeviceCMYK", kFamilyDeviceCMYK},
    {"CalGray", kFamilyCalGray},       {"CalRGB", kFamilyCalRGB},       {"Lab", kFamilyLab},
    {"ICCBased", kFamilyICCBased},     {"Pattern", kFamilyPattern},     {"Indexed", kFamilyIndexed},
    {"Separation", kFamilySeparation}, {"DeviceN", kFamilyDeviceN},
};

// (c × 255) / 65536 as one byte, the fraction dropped toward zero.
std::uint8_t Scaled(ASFixed c) {
  // One (65536) gives 255 and a half (32768) gives 127. The product is formed in 64 bits because c
  // × 255 can pass the 32-bit range.
  return static_cast<std::uint8_t>(static_cast<std::int32_t>(static_cast<std::int64_t>(c) * 255 / 65536));
}

COLORREF ColourOf(int r, int g, int b) {
  return platform::Rgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
}

bool IsNumber(CosObj o) {
  const CosType t = CosObjGetType(o);
  return t == CosInteger || t == CosFixed;
}

// A dictionary entry of exactly count numbers as doubles.
bool ReadDoubles(CosObj dict, const char* key, double* out, int count) {
  CosObj a = CosDictGetKeyString(dict, key);
  // The length must match exactly. When the entry is missing or has another length, out keeps what
  // it held, which lets callers preset defaults and ignore the result.
  if (CosObjGetType(a) != CosArray || CosArrayLength(a) != count) return false;
  for (int i = 0; i < count; ++i) {
    CosObj e = CosArrayGet(a, i);
    if (!IsNumber(e)) return false;
    out[i] = CosFloatValue(e);
  }
  return true;
}

// The cache kind of the CMYK transform. Other entries use their family code as the kind, so this
// value must differ from the codes of the calibrated and ICC families.
constexpr std::uint32_t kColorTransformKindCMYK = 3;

// A raw sample mapped onto its component's decode range.
ASFixed DecodedSample(std::uint32_t raw, ASFixed min, ASFixed max, int maxRaw) {
  // With raw 128 of 255 and a range of 0 to 65536 the result is 32896. A reversed range works too:
  // from 65536 down to 0, raw 255 gives 0.
  return static_cast<ASFixed>(std::int64_t(raw) * (std::int64_t(max) - min) / maxRaw) + min;
}

}  // namespace

// A null atom or an unlisted name gives kFamilyNone. The atom test includes the null check so that
// a null name can't match an entry.
int FindColorSpaceFamily(ASAtom name) {
  // Atoms are looked up once and kept beside the names.
  static const std::vector<std::pair<ASAtom, int>> atoms = [] {
    std::vector<std::pair<ASAtom, int>> v;
    for (const auto& f : kFamilies) v.emplace_back(ASAtomFromString(f.name), f.code);
    return v;
  }();
  for (const auto& [atom, code] : atoms)
    if (atom == name && name != ASAtomNull) return code;
  return kFamilyNone;
}

// The code is cast straight to res::RenderingIntent in MakeTransformToSRGB and is part of every
// cache key, so its numbers must follow that enumeration. An unknown intent counts as relative
// colorimetric, 1.
int RenderingIntentCode(ASAtom intent) {
  const std::string name = ASAtomGetString(intent);
  if (name == "AbsoluteColorimetric") return 3;
  if (name == "Saturation") return 2;
  if (name == "Perceptual") return 0;
  return 1;
}

// ---- transform cache --------------------------------------------------------

bool PDFColorTransformCollection::Find(int kind, const std::vector<double>& parameters, int intent,
                                       const res::ColorTransform** transform) const {
  // Parameters are compared as exact doubles, so spaces share a transform only when all their
  // numbers are equal.
  for (const auto& e : entries_)
    if (e.kind == kind && e.intent == intent && e.parameters == parameters) {
      *transform = e.transform.get();
      // The transform found may be null: true then means that making it was tried before and
      // failed, and the caller doesn't try again.
      return true;
    }
  return false;
}

// Doesn't look for an existing entry, so callers use Find first. The pointer returned is to the
// transform that the entry owns, not to the entry, so later additions don't disturb it.
const res::ColorTransform* PDFColorTransformCollection::Add(int kind, std::vector<double> parameters, int intent,
                                                            res::ColorTransformRef transform) {
  PDFColorTransform e;
  e.kind = kind;
  e.intent = intent;
  e.parameters = std::move(parameters);
  e.transform = std::move(transform);
  entries_.push_back(std::move(e));
  return entries_.back().transform.get();
}

res::ColorTransformRef PDFColorTransformCollection::MakeTransformToSRGB(const res::ColorProfileRef& profile,
                                                                        int intent) {
  // No profile gives no transform. Callers can store that null result, and Convert then uses its
  // own arithmetic or the alternate space.
  if (!profile) return nullptr;
  res::ColorProfileRef srgb = res::ProfileFromCode(res::kProfileSRGB);
  return res::MakeColorTransform(profile, srgb, static_cast<res::RenderingIntent>(intent));
}

// ---- loading ------------------------------------------------------------------

void PDFColorCollector::Reset() {
  // Puts back the state in which Convert refuses everything. The old palette_ values may stay,
  // since a paletteCount_ of 0 rules out every index, and transform_ is only let go because the
  // cache owns it. The intent is left alone; SetColorSpace sets it right after.
  family_ = kFamilyNone;
  paletteCount_ = 0;
  tintFunction_ = CosObj();
  tint_.reset();
  components_ = 0;
  std::fill(std::begin(decodeMin_), std::end(decodeMin_), 0);
  std::fill(std::begin(decodeMax_), std::end(decodeMax_), 0);
  alternate_.reset();
  transform_ = nullptr;
}

// Clears the collector before checking the family, so a refused family leaves it empty. The range
// test needs the grey, RGB and CMYK codes to be consecutive. No transform is loaded here, even
// when there is a cache.
bool PDFColorCollector::SetDeviceFamily(int family) {
  Reset();
  if (family < kFamilyDeviceGray || family > kFamilyDeviceCMYK) return false;
  family_ = family;
  components_ = family == kFamilyDeviceGray ? 1 : family == kFamilyDeviceRGB ? 3 : 4;
  for (int i = 0; i < kMaxColorComponents; ++i) decodeMax_[i] = fixedOne;
  return true;
}

// Unlike SetDeviceFamily, a name that is no device family leaves the collector as it was.
bool PDFColorCollector::SetDeviceColorSpaceName(ASAtom name) {
  const int family = FindColorSpaceFamily(name);
  if (family < kFamilyDeviceGray || family > kFamilyDeviceCMYK) return false;
  return SetDeviceFamily(family);
}

// Loads everything Convert needs for the space. Errors raised by the library while loading are
// caught and reported as false. Nested spaces come back here through LoadAlternate, each with a
// collector of its own.
bool PDFColorCollector::SetColorSpace(PDEColorSpace space, ASAtom intent) {
  Reset();
  intent_ = RenderingIntentCode(intent);
  if (!space) return false;
  bool ok = false;
  DURING
  const int family = FindColorSpaceFamily(PDEColorSpaceGetName(space));
  if (family == kFamilyNone) return false;
  components_ = PDEColorSpaceGetNumComps(space);
  if (components_ > kMaxColorComponents || components_ < 0) return false;
  // The plain range of 0 to 1 goes in first; LoadDecodeRanges then replaces it for the families
  // that differ.
  for (int i = 0; i < kMaxColorComponents; ++i) {
    decodeMin_[i] = 0;
    decodeMax_[i] = fixedOne;
  }
  // The family must be set before the loaders run, since they branch on it. The ranges must come
  // before LoadCalibrated, which builds the Lab profile from them.
  family_ = family;
  LoadDecodeRanges(space);
  switch (family) {
    // These need nothing more: device grey and RGB values are used as they are, and a pattern gets
    // a fixed colour.
    case kFamilyDeviceGray:
    case kFamilyDeviceRGB:
    case kFamilyPattern:
      ok = true;
      break;
    case kFamilyDeviceCMYK:
      // The cache has to own the transform, so without one CMYK stays with the arithmetic in
      // Convert. The key has no parameters, which makes one CMYK transform per intent.
      if (cache_) {
        const std::vector<double> none;
        if (!cache_->Find(kColorTransformKindCMYK, none, intent_, &transform_)) {
          auto t = PDFColorTransformCollection::MakeTransformToSRGB(res::ProfileFromCode(res::kProfileCMYK), intent_);
          transform_ = cache_->Add(kColorTransformKindCMYK, none, intent_, std::move(t));
        }
      }
      ok = true;
      break;
    case kFamilyCalGray:
    case kFamilyCalRGB:
    case kFamilyLab:
      ok = LoadCalibrated(space);
      break;
    case kFamilyICCBased:
      ok = LoadIcc(space);
      break;
    case kFamilyIndexed:
      ok = LoadPalette(space);
      break;
    case kFamilySeparation:
    case kFamilyDeviceN:
      ok = LoadAlternate(space);
      break;
    default:
      break;
  }
  HANDLER
  ok = false;
  END_HANDLER
  if (!ok) Reset();
  return ok;
}

// Sets the ranges onto which raw samples are stretched when an image brings no decode array. Lab
// and Indexed get defaults of their own, and a Range entry can then replace those of Lab's a* and
// b* or of an ICC space.
void PDFColorCollector::LoadDecodeRanges(PDEColorSpace space) {
  constexpr int kIndexMaximum = 255;
  if (family_ == kFamilyLab) {
    decodeMin_[0] = 0;
    decodeMax_[0] = Int32ToFixed(100);
    for (int i = 1; i < 3; ++i) {
      decodeMin_[i] = Int32ToFixed(-100);
      decodeMax_[i] = Int32ToFixed(100);
    }
  } else if (family_ == kFamilyIndexed) {
    decodeMin_[0] = 0;
    decodeMax_[0] = Int32ToFixed(kIndexMaximum);
  }
  if (family_ != kFamilyLab && family_ != kFamilyICCBased) return;
  CosObj array = PDEColorSpaceGetCosObj(space);
  if (CosObjGetType(array) != CosArray) return;
  CosObj second = CosArrayGet(array, 1);
  // In a Lab array the second element is the dictionary itself; in an ICCBased array it is the
  // profile stream, whose dictionary holds Range.
  if (CosObjGetType(second) == CosStream) second = CosStreamDict(second);
  CosObj range = CosDictGetKeyString(second, "Range");
  if (CosObjGetType(range) != CosArray) return;
  const int n = CosArrayLength(range);
  // An ICC space needs a pair for each component, so 6 numbers for 3 components. Another length
  // leaves the defaults in place.
  const int wanted = family_ == kFamilyLab ? 4 : 2 * components_;
  if (n != wanted) return;
  const int first = family_ == kFamilyLab ? 1 : 0;  // Lab's ranges are those of a* and b*
  // Even positions are minimums and odd ones maximums. For Lab, i = 3 goes to index 1 + 3 / 2 = 2,
  // the maximum of b*.
  for (int i = 0; i < n; ++i) {
    CosObj e = CosArrayGet(range, i);
    if (!IsNumber(e)) break;
    const ASFixed v = FloatToASFixed(CosFloatValue(e));
    if (i % 2 == 0)
      decodeMin_[first + i / 2] = v;
    else
      decodeMax_[first + i / 2] = v;
  }
}

// Returns true on every path: a missing white point, cache or transform only means that Convert
// uses its own arithmetic. The profile is built only when the cache has no entry for the same
// numbers.
bool PDFColorCollector::LoadCalibrated(PDEColorSpace space) {
  CosObj array = PDEColorSpaceGetCosObj(space);
  if (CosObjGetType(array) != CosArray || CosArrayLength(array) != 2) return true;
  CosObj dict = CosArrayGet(array, 1);
  double white[3];
  if (CosObjGetType(dict) != CosDict || !ReadDoubles(dict, "WhitePoint", white, 3)) return true;
  // The black point is optional and stays at zero when the entry is missing or has another length.
  double black[3] = {0, 0, 0};
  ReadDoubles(dict, "BlackPoint", black, 3);

  std::vector<double> params;
  res::ColorProfileRef profile;
  if (family_ == kFamilyCalGray) {
    res::CalGrayRecord r{1.0, {white[0], white[1], white[2]}, {black[0], black[1], black[2]}};
    CosObj g = CosDictGetKeyString(dict, "Gamma");
    if (IsNumber(g)) r.gamma = CosFloatValue(g);
    // The key must hold every number that goes into the profile. One left out would let two
    // different spaces share a transform.
    params = {r.gamma, white[0], white[1], white[2], black[0], black[1], black[2]};
    if (!cache_) return true;
    if (cache_->Find(family_, params, intent_, &transform_)) return true;
    profile = res::MakeCalGrayProfile(r);
  } else if (family_ == kFamilyCalRGB) {
    res::CalRgbRecord r{};
    // Gamma 1 and the identity matrix stand in when the dictionary has no such entries.
    double gamma[3] = {1, 1, 1};
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ReadDoubles(dict, "Gamma", gamma, 3);
    ReadDoubles(dict, "Matrix", matrix, 9);
    std::copy(gamma, gamma + 3, r.gamma);
    std::copy(matrix, matrix + 9, r.matrix);
    std::copy(white, white + 3, r.white);
    std::copy(black, black + 3, r.black);
    params.assign(gamma, gamma + 3);
    params.insert(params.end(), matrix, matrix + 9);
    params.insert(params.end(), white, white + 3);
    params.insert(params.end(), black, black + 3);
    if (!cache_) return true;
    if (cache_->Find(family_, params, intent_, &transform_)) return true;
    profile = res::MakeCalRgbProfile(r);
  } else {
    res::CalLabRecord r{};
    std::copy(white, white + 3, r.white);
    std::copy(black, black + 3, r.black);
    // The division drops the fraction, so -100.5 becomes -100. The key below is taken from these
    // whole numbers, so it matches the profile that is built.
    r.a_min = decodeMin_[1] / 65536;
    r.a_max = decodeMax_[1] / 65536;
    r.b_min = decodeMin_[2] / 65536;
    r.b_max = decodeMax_[2] / 65536;
    params.assign(white, white + 3);
    params.insert(params.end(), black, black + 3);
    params.insert(params.end(), {double(r.a_min), double(r.a_max), double(r.b_min), double(r.b_max)});
    if (!cache_) return true;
    if (cache_->Find(family_, params, intent_, &transform_)) return true;
    profile = res::MakeCalLabProfile(r);
  }
  auto t = PDFColorTransformCollection::MakeTransformToSRGB(profile, intent_);
  transform_ = cache_->Add(family_, std::move(params), intent_, std::move(t));
  return true;
}

// The transform is optional here but the alternate is not: Convert falls back on it when the
// profile gives no transform, when the engine fails or when the component count has no pixel
// format.
bool PDFColorCollector::LoadIcc(PDEColorSpace space) {
  CosObj array = PDEColorSpaceGetCosObj(space);
  if (CosObjGetType(array) != CosArray) return false;
  CosObj stream = CosArrayGet(array, 1);
  if (CosObjGetType(stream) != CosStream) return false;
  if (cache_) {
    // Profiles are compared by object.
    const std::vector<double> params{double(CosObjGetID(stream))};
    // Direct streams have no number to share by: they are read each time.
    if (params[0] == 0 || !cache_->Find(family_, params, intent_, &transform_)) {
      const std::string bytes = ReadCosStreamBytes(stream);
      auto t = PDFColorTransformCollection::MakeTransformToSRGB(res::MakeBufferProfile(bytes), intent_);
      // A null transform is stored too for a numbered stream, so a profile that failed is not read
      // again.
      if (params[0] != 0)
        transform_ = cache_->Add(family_, params, intent_, std::move(t));
      else if (t)
        transform_ = cache_->Add(family_, {-1.0 - cache_->GetCount()}, intent_, std::move(t));
    }
  }
  return LoadAlternate(space);
}

// Loads the space on which an ICC, Indexed, Separation or DeviceN space rests, and for the last
// two the tint function that leads to it. A space without a base is refused.
bool PDFColorCollector::LoadAlternate(PDEColorSpace space) {
  PDEColorSpace base = PDEColorSpaceGetBase(space);
  if (!base) return false;
  if (family_ == kFamilySeparation || family_ == kFamilyDeviceN) {
    CosObj array = PDEColorSpaceGetCosObj(space);
    if (CosObjGetType(array) != CosArray) return false;
    // The array is the family name, the colourant names, the alternate space and then the tint
    // function, hence index 3.
    tintFunction_ = CosArrayGet(array, 3);
    // A tint function that can't be loaded doesn't refuse the space: tint_ stays empty and Convert
    // turns to EvaluatePDFFunction with tintFunction_.
    DURING
    tint_ = pdfl::LoadPdfFunction(tintFunction_);
    HANDLER
    tint_.reset();
    END_HANDLER
  }
  // The nested collector shares the cache and may nest further, as when a palette is based on a
  // Separation space. Its intent is always relative colorimetric, whatever intent_ is here.
  auto alternate = std::make_unique<PDFColorCollector>(cache_);
  if (!alternate->SetColorSpace(base, ASAtomFromString("RelativeColorimetric"))) return false;
  alternate_ = std::move(alternate);
  return true;
}

// Converts the whole colour table once at loading, so that Convert only has to look an index up.
// The highest index is one less than the count: 255 means 256 entries.
bool PDFColorCollector::LoadPalette(PDEColorSpace space) {
  int count = PDEColorSpaceGetHiVal(space) + 1;
  // The library clamps the highest index; a palette that claims more than
  // 256 entries is refused rather than cut.
  CosObj array = PDEColorSpaceGetCosObj(space);
  if (CosObjGetType(array) == CosArray && IsNumber(CosArrayGet(array, 2))) {
    const double hival = CosFloatValue(CosArrayGet(array, 2));
    if (hival > 255 || hival < 0) return false;
    count = static_cast<int>(hival) + 1;
  }
  if (count < 1 || count > 256) return false;
  if (!LoadAlternate(space)) return false;
  const int baseComponents = alternate_->GetComponentCount();
  if (baseComponents < 1 || baseComponents > kMaxColorComponents) return false;
  // The library's table is packed, with baseComponents bytes per entry. ConvertEntries works on
  // slots of 8 bytes, so the entries are spread out before the call.
  std::vector<std::uint8_t> table(static_cast<std::size_t>(count) * baseComponents);
  PDEColorSpaceGetCTable(space, table.data(), static_cast<ASInt32>(table.size()));
  std::vector<std::uint8_t> entries(static_cast<std::size_t>(count) * 8);
  for (int i = 0; i < count; ++i)
    std::memcpy(&entries[i * 8], &table[static_cast<std::size_t>(i) * baseComponents], baseComponents);
  // With no decode array the bytes are stretched over the base space's own ranges, so 255 becomes
  // 100 for the lightness of a Lab base.
  if (!alternate_->ConvertEntries(entries.data(), count, 8, nullptr)) return false;
  // ConvertEntries has left each colour in the first four bytes of its slot.
  for (int i = 0; i < count; ++i) std::memcpy(&palette_[i], &entries[i * 8], 4);
  paletteCount_ = count;
  return true;
}

// ---- converting ---------------------------------------------------------------

bool PDFColorCollector::ApplyEngine(res::PixelFormat format, const std::uint8_t* in, COLORREF* out) const {
  // On failure out is left untouched. Convert relies on this: it stores the arithmetic colour
  // first and lets the engine replace it.
  if (!transform_) return false;
  std::uint8_t rgb[3];
  if (res::ApplyTransform(*transform_, format, in, res::PixelFormat::Rgb8, rgb, 1) != 0) return false;
  *out = ColourOf(rgb[0], rgb[1], rgb[2]);
  return true;
}

// Goes from Lab to XYZ with the D65 white point, then through the linear sRGB matrix and the sRGB
// curve.
COLORREF PDFColorCollector::LabToRGB(double L, double a, double b) {
  const double fy = (L + 16) / 116;
  const double fx = fy + a * 0.002;
  const double fz = fy - b * 0.005;
  auto inverse = [](double f) {
    // The cube is undone by a straight line near black, where the Lab curve is linear.
    const double f3 = f * f * f;
    return f3 > 0.008856 ? f3 : (f - 16.0 / 116) * 0.1284191601386927;
  };
  const double Y = inverse(fy);
  const double X = inverse(fx) * 0.95047;
  const double Z = inverse(fz) * 1.08883;
  const double linear[3] = {3.2406 * X - 1.5372 * Y - 0.4986 * Z, -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
                            0.0557 * X - 0.2040 * Y + 1.0570 * Z};
  int channel[3];
  for (int i = 0; i < 3; ++i) {
    const double c = linear[i];
    // Colours outside sRGB can give a negative channel here. Such values take the linear branch,
    // which keeps pow from getting a negative base, and the clamp then makes them 0.
    double v = c > 0.0031308 ? 1.055 * std::pow(c, 1 / 2.4) - 0.055 : 12.92 * c;
    v = std::clamp(v, 0.0, 1.0);
    channel[i] = static_cast<int>(v * 255);
  }
  return ColourOf(channel[0], channel[1], channel[2]);
}

// The array must hold kMaxColorComponents values with the unused ones set, since the Separation
// case copies all of them and an alternate space may read it as well. When the result is false,
// out has no usable colour.
bool PDFColorCollector::Convert(const ASFixed c[kMaxColorComponents], COLORREF* out) const {
  switch (family_) {
    case kFamilyDeviceGray:
    case kFamilyCalGray: {
      const std::uint8_t g = Scaled(c[0]);
      *out = ColourOf(g, g, g);
      if (transform_) ApplyEngine(res::PixelFormat::Gray8, &g, out);
      return true;
    }
    case kFamilyDeviceRGB:
    case kFamilyCalRGB: {
      const std::uint8_t rgb[3] = {Scaled(c[0]), Scaled(c[1]), Scaled(c[2])};
      *out = ColourOf(rgb[0], rgb[1], rgb[2]);
      // Only calibrated RGB goes through the engine; device RGB is taken as sRGB already.
      if (family_ == kFamilyCalRGB && transform_) ApplyEngine(res::PixelFormat::Rgb8, rgb, out);
      return true;
    }
    case kFamilyDeviceCMYK: {
      auto channel = [&](ASFixed x) {
        // Black is added to each ink and the sum stops at full cover. Cyan 0.5 with black 0.25
        // gives 49152, which leaves 16384 and so a red of 63.
        const std::int64_t sum = std::min<std::int64_t>(65536, std::int64_t(x) + c[3]);
        return static_cast<int>((65536 - sum) * 255 / 65536);
      };
      *out = ColourOf(channel(c[0]), channel(c[1]), channel(c[2]));
      if (transform_) {
        const std::uint8_t cmyk[4] = {Scaled(c[0]), Scaled(c[1]), Scaled(c[2]), Scaled(c[3])};
        ApplyEngine(res::PixelFormat::Cmyk8, cmyk, out);
      }
      return true;
    }
    case kFamilyLab: {
      const int L = c[0] / 65536;
      // This removes the fixed-point scale and divides by 1.28, so 64.0 becomes 50. The product
      // needs 64 bits.
      const int a = static_cast<int>(std::int64_t(c[1]) * 25 / (1 << 21));
      const int b = static_cast<int>(std::int64_t(c[2]) * 25 / (1 << 21));
      *out = LabToRGB(L, a, b);
      if (transform_) {
        auto clampByte = [](double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); };
        // The engine's 8-bit Lab form spreads lightness 0 to 100 over 0 to 255 and moves a* and b*
        // up by 128, so lightness 50 gives 127 and a neutral a* gives 128.
        const std::uint8_t lab[3] = {clampByte(c[0] / 65536.0 * 255 * 0.01), clampByte(c[1] / 65536.0 + 128),
                                     clampByte(c[2] / 65536.0 + 128)};
        ApplyEngine(res::PixelFormat::Lab8, lab, out);
      }
      return true;
    }
    case kFamilyICCBased: {
      // Only 1, 3 and 4 components have a pixel format to hand to the engine. Other counts, and a
      // failed transform, go to the alternate space with the same values.
      if (transform_ && (components_ == 1 || components_ == 3 || components_ == 4)) {
        std::uint8_t bytes[4];
        for (int i = 0; i < components_; ++i) bytes[i] = Scaled(c[i]);
        const auto format = components_ == 1   ? res::PixelFormat::Gray8
                            : components_ == 3 ? res::PixelFormat::Rgb8
                                               : res::PixelFormat::Cmyk8;
        if (ApplyEngine(format, bytes, out)) return true;
      }
      return alternate_ && alternate_->Convert(c, out);
    }
    // A pattern has no single colour, so a light grey stands for it. Its three channels are equal.
    case kFamilyPattern:
      *out = 0xE0E0E0;
      return true;
    case kFamilyIndexed: {
      // The decode range for Indexed spaces keeps raw values as whole numbers, so the integer part
      // is the index. One past the palette fails the conversion.
      const int index = c[0] / 65536;
      if (index < 0 || index >= paletteCount_) return false;
      *out = palette_[index];
      return true;
    }
    case kFamilySeparation:
    case kFamilyDeviceN: {
      if (!alternate_) return false;
      float in[kMaxColorComponents];
      for (int i = 0; i < kMaxColorComponents; ++i) in[i] = static_cast<float>(c[i] / 65536.0);
      float result[kMaxColorComponents] = {};
      const int outCount = alternate_->GetComponentCount();
      bool done = false;
      // The loaded function is used only if it takes exactly this space's components and gives at
      // least as many values as the alternate needs.
      if (tint_ && tint_->inputs() == components_ && tint_->outputs() >= outCount) {
        std::vector<float> input(in, in + components_), output;
        done = tint_->Evaluate(input, &output);
        for (int i = 0; done && i < outCount && i < static_cast<int>(output.size()); ++i) result[i] = output[i];
      }
      // Loading through pdfl was already tried in LoadAlternate, so only the evaluation written
      // here is asked for. If that fails too, result keeps its zeros and the alternate converts
      // those.
      if (!done) EvaluatePDFFunction(tintFunction_, in, result, outCount, true);
      ASFixed converted[kMaxColorComponents] = {};
      for (int i = 0; i < outCount && i < kMaxColorComponents; ++i)
        converted[i] = static_cast<ASFixed>(result[i] * 65536.0);
      return alternate_->Convert(converted, out);
    }
    default:
      return false;
  }
}

// Loads the spec's space afresh on each call, replacing whatever the collector held before.
bool PDFColorCollector::ConvertColorSpec(const PDEColorSpec* spec, COLORREF* out, ASAtom intent) {
  if (!spec || !SetColorSpace(spec->space, intent)) return false;
  ASFixed values[kMaxColorComponents];
  std::copy(spec->value.color, spec->value.color + kMaxColorComponents, values);
  if (family_ == kFamilyDeviceN && spec->value.colorObj &&
      PDEObjectGetType(spec->value.colorObj) == kPDEDeviceNColors) {
    DURING
    ASFixed replaced[kMaxColorComponents];
    // The values are gathered in a separate array, so an error halfway leaves the spec's own
    // values whole.
    auto* colors = reinterpret_cast<PDEDeviceNColors>(spec->value.colorObj);
    for (int i = 0; i < components_; ++i) replaced[i] = PDEDeviceNColorsGetColorValue(colors, i);
    std::copy(replaced, replaced + components_, values);
    HANDLER
    END_HANDLER
  }
  return Convert(values, out);
}

void PDFColorCollector::DecodeComponents(const ASFixed* decode, std::vector<ASFixed>* mins, std::vector<ASFixed>* maxs,
                                         int maxRaw) const {
  // A decode array given by the caller comes first and must hold a minimum and a maximum for each
  // component. Without one, an Indexed space maps raw values to themselves: with 4 bits the range
  // is 0 to 15 and raw 5 becomes 5.0.
  mins->assign(components_, 0);
  maxs->assign(components_, 0);
  for (int i = 0; i < components_; ++i) {
    if (decode) {
      (*mins)[i] = decode[2 * i];
      (*maxs)[i] = decode[2 * i + 1];
    } else if (family_ == kFamilyIndexed) {
      (*mins)[i] = 0;
      (*maxs)[i] = Int32ToFixed(maxRaw);
    } else {
      (*mins)[i] = decodeMin_[i];
      (*maxs)[i] = decodeMax_[i];
    }
  }
}

// Works in place on slots of 8 bytes: one byte per component goes in, and a COLORREF in the first
// four bytes comes out. A failure stops at that entry, with the earlier ones already overwritten.
bool PDFColorCollector::ConvertEntries(std::uint8_t* entries, int count, int bits, const ASFixed* decode) const {
  if (!entries || count <= 0 || bits < 1 || bits > 16 || components_ < 1) return false;
  const int maxRaw = (1 << bits) - 1;
  std::vector<ASFixed> mins, maxs;
  DecodeComponents(decode, &mins, &maxs, maxRaw);
  for (int e = 0; e < count; ++e) {
    std::uint8_t* entry = entries + e * 8;
    ASFixed values[kMaxColorComponents] = {};
    for (int i = 0; i < components_; ++i)
      values[i] = DecodedSample(entry[i], mins[i], maxs[i], maxRaw);
    COLORREF colour = 0;
    if (!Convert(values, &colour)) return false;
    std::memcpy(entry, &colour, 4);
  }
  return true;
}

int DibStride(int width, int bits) {
  // Bits are rounded up to bytes and bytes up to a multiple of four. A row of 5 pixels at 24 bits
  // takes 15 bytes and so gets 16.
  return static_cast<int>(((static_cast<std::int64_t>(width) * bits + 7) / 8 + 3) / 4 * 4);
}

namespace {

// The header and palette of a DIB, with room reserved for its rows and
// the two spare bytes; empty when the size is not acceptable.
std::vector<std::uint8_t> DibHead(int width, int height, int bits, int* strideOut) {
  if (width <= 0 || height <= 0 || bits <= 0) return {};
  const std::int64_t stride = ((static_cast<std::int64_t>(width) * bits + 7) / 8 + 3) / 4 * 4;
  const std::int64_t image = stride * height;
  const int paletteBytes = bits == 8 ? 256 * 4 : 0;
  // The margin of 4096 leaves room for the header, the palette and the two spare bytes within 31
  // bits.
  if (image > (std::int64_t(1) << 31) - 4096) return {};
  std::vector<std::uint8_t> dib;
  // Reserving the whole block now means that adding the rows later moves nothing.
  dib.reserve(static_cast<std::size_t>(40 + paletteBytes + image + 2));
  dib.resize(static_cast<std::size_t>(40 + paletteBytes), 0);
  // Writes the low byte first, as the Windows bitmap header needs, whatever the machine's byte
  // order. The offsets below are those of BITMAPINFOHEADER, and fields not set stay zero.
  auto put32 = [&](int offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(width));
  put32(8, static_cast<std::uint32_t>(height));
  dib[12] = 1;
  dib[14] = static_cast<std::uint8_t>(bits);
  put32(20, static_cast<std::uint32_t>(image));
  // Pixels per metre in both directions, about 72 to the inch.
  put32(24, 2834);
  put32(28, 2834);
  put32(32, bits == 8 ? 256 : 0);
  // Entry i is the grey i, so a pixel's byte in an 8-bit picture is its grey level.
  // DecodeGreyImage depends on this.
  for (int i = 0; i < paletteBytes / 4; ++i) dib[40 + 4 * i] = dib[41 + 4 * i] = dib[42 + 4 * i] = std::uint8_t(i);
  if (strideOut) *strideOut = static_cast<int>(stride);
  return dib;
}

}  // namespace

std::vector<std::uint8_t> CreateDib(int width, int height, int bits, int* strideOut) {
  int stride = 0;
  std::vector<std::uint8_t> dib = DibHead(width, height, bits, &stride);
  if (dib.empty()) return {};
  // The rows come zeroed, which also clears the padding at the end of each.
  dib.resize(dib.size() + static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) + 2, 0);
  if (strideOut) *strideOut = stride;
  return dib;
}

// Makes a 24-bit DIB with its rows in the order of the samples. Samples are unpacked, one byte
// each up to 8 bits and two at 16, with no padding between rows; mask has one byte per pixel, and
// a non-zero one paints maskColour. An empty result means a refused size or depth, or a pixel that
// could not be converted.
std::vector<std::uint8_t> PDFColorCollector::DecodeImage(const std::uint8_t* samples, const std::uint8_t* mask,
                                                         COLORREF maskColour, int width, int height, int bits,
                                                         const ASFixed* decode) const {
  if (!samples || width <= 0 || height <= 0 || components_ < 1 || (bits > 8 && bits != 16) || bits < 1) return {};
  int stride = 0;
  std::vector<std::uint8_t> dib = CreateDib(width, height, 24, &stride);
  if (dib.empty()) return {};
  const int maxRaw = (1 << bits) - 1;
  std::vector<ASFixed> mins, maxs;
  DecodeComponents(decode, &mins, &maxs, maxRaw);
  // Plain means that the bytes already cover 0 to 1 evenly, so they can go to the engine without
  // decoding.
  bool plain = bits == 8;
  for (int i = 0; i < components_; ++i) plain = plain && mins[i] == 0 && maxs[i] == fixedOne;
  const int bytesPerSample = bits == 16 ? 2 : 1;
  const std::size_t rowSamples = static_cast<std::size_t>(width) * components_;
  // One component of at most 8 bits has at most 256 values: each is
  // converted once, when a pixel first has it (a scan's grey page would
  // otherwise convert nearly every pixel).
  const bool tabled = components_ == 1 && bytesPerSample == 1;
  COLORREF table[256];
  bool known[256] = {};
  ASFixed previous[kMaxColorComponents] = {};
  bool havePrevious = false;
  COLORREF previousColour = 0;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = dib.data() + 40 + static_cast<std::size_t>(y) * stride;
    const std::uint8_t* in = samples + static_cast<std::size_t>(y) * rowSamples * bytesPerSample;
    // A whole CMYK row goes through the engine in one call, which a mask would prevent as it works
    // pixel by pixel. If the call fails, the row falls through to the loop below.
    if (family_ == kFamilyDeviceCMYK && transform_ && !mask && plain) {
      std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
      if (res::ApplyTransform(*transform_, res::PixelFormat::Cmyk8, in, res::PixelFormat::Rgb8, rgb.data(), width) ==
          0) {
        for (int x = 0; x < width; ++x) {
          // The engine gives red first, while a DIB stores blue first.
          row[3 * x] = rgb[3 * x + 2];
          row[3 * x + 1] = rgb[3 * x + 1];
          row[3 * x + 2] = rgb[3 * x];
        }
        continue;
      }
    }
    for (int x = 0; x < width; ++x) {
      COLORREF colour;
      if (mask && mask[static_cast<std::size_t>(y) * width + x]) {
        colour = maskColour;
      } else if (tabled) {
        const std::uint8_t raw = in[x];
        if (!known[raw]) {
          ASFixed values[kMaxColorComponents] = {};
          values[0] = DecodedSample(raw, mins[0], maxs[0], maxRaw);
          // One failed value gives up the picture, for example an index past the end of the
          // palette.
          if (!Convert(values, &table[raw])) return {};
          known[raw] = true;
        }
        colour = table[raw];
      } else {
        ASFixed values[kMaxColorComponents] = {};
        for (int i = 0; i < components_; ++i) {
          const std::uint8_t* s = in + (static_cast<std::size_t>(x) * components_ + i) * bytesPerSample;
          std::uint32_t raw = s[0];
          if (bytesPerSample == 2) {
            std::uint16_t wide;  // machine byte order
            // Copied rather than read through a pointer, since the samples need not be aligned for
            // 16-bit access.
            std::memcpy(&wide, s, 2);
            raw = wide;
          }
          values[i] = DecodedSample(raw, mins[i], maxs[i], maxRaw);
        }
        // Neighbouring pixels are often equal, so the last converted colour is used again while
        // the values stay the same, across row ends too.
        if (havePrevious && std::equal(values, values + components_, previous)) {
          colour = previousColour;
        } else {
          if (!Convert(values, &colour)) return {};
          std::copy(values, values + kMaxColorComponents, previous);
          havePrevious = true;
          previousColour = colour;
        }
      }
      row[3 * x] = platform::BlueOf(colour);
      row[3 * x + 1] = platform::GreenOf(colour);
      row[3 * x + 2] = platform::RedOf(colour);
    }
  }
  return dib;
}

// Makes an 8-bit DIB when every value in the picture converts to a pure grey, and gives an empty
// result otherwise. The greys are settled before the block is allocated, so a coloured picture
// costs one pass over the samples and at most 256 conversions.
std::vector<std::uint8_t> PDFColorCollector::DecodeGreyImage(const std::uint8_t* samples, int width, int height,
                                                             int bits, const ASFixed* decode) const {
  if (!samples || width <= 0 || height <= 0 || components_ != 1 || bits < 1 || bits > 8) return {};
  const int maxRaw = (1 << bits) - 1;
  std::vector<ASFixed> mins, maxs;
  DecodeComponents(decode, &mins, &maxs, maxRaw);
  // The grey of every value the picture holds, converted as DecodeImage
  // converts it.
  bool present[256] = {};
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < count; ++i) present[samples[i]] = true;
  std::uint8_t grey[256] = {};
  for (int raw = 0; raw < 256; ++raw) {
    // Values that don't occur are skipped, so an unused palette entry that is coloured, or an
    // index past the palette, doesn't refuse the picture.
    if (!present[raw]) continue;
    ASFixed values[kMaxColorComponents] = {};
    values[0] = DecodedSample(raw, mins[0], maxs[0], maxRaw);
    COLORREF colour = 0;
    if (!Convert(values, &colour)) return {};
    const std::uint8_t r = platform::RedOf(colour);
    if (platform::GreenOf(colour) != r || platform::BlueOf(colour) != r) return {};
    grey[raw] = r;
  }
  int stride = 0;
  std::vector<std::uint8_t> dib = DibHead(width, height, 8, &stride);
  if (dib.empty()) return {};
  // Each row is added as it is made (its padding cleared with it), not
  // cleared with the whole block first: a scan's page is megabytes.
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = samples + static_cast<std::size_t>(y) * width;
    dib.resize(dib.size() + static_cast<std::size_t>(stride), 0);
    // Taken after the resize, as the row lies at the new end of the block.
    std::uint8_t* row = dib.data() + dib.size() - static_cast<std::size_t>(stride);
    for (int x = 0; x < width; ++x) row[x] = grey[in[x]];
  }
  // The two spare bytes that CreateDib also leaves after the rows.
  dib.resize(dib.size() + 2, 0);
  return dib;
}

// ---- functions and number arrays -------------------------------------------------

bool EvaluatePDFFunction(CosObj function, const float* in, float* out, int outCount, bool ownOnly) {
  // Types 2 and 3 are evaluated here from the first input alone; other types go to pdfl unless
  // ownOnly is set. The result is true only when all outCount outputs were written.
  if (outCount <= 0 || outCount > 32) return false;
  bool written = false;
  DURING
  CosObj dict = CosObjGetType(function) == CosStream ? CosStreamDict(function) : function;
  CosObj typeObj = CosDictGetKeyString(dict, "FunctionType");
  if (CosObjGetType(typeObj) != CosInteger) return false;
  const int type = CosIntegerValue(typeObj);
  double domain[2] = {0, 1};
  ReadDoubles(dict, "Domain", domain, 2);
  std::vector<double> range(2 * outCount);
  // Without a usable Range entry the outputs are held to 0 to 1.
  for (int i = 0; i < outCount; ++i) range[2 * i] = 0, range[2 * i + 1] = 1;
  ReadDoubles(dict, "Range", range.data(), 2 * outCount);
  // std::clamp needs a lower bound no greater than the upper one, so a reversed domain is reduced
  // to its first value.
  const double x = std::clamp<double>(in[0], domain[0], std::max(domain[0], domain[1]));
  if (type == 2) {
    std::vector<double> c0(outCount, 0.0), c1(outCount, 1.0);
    // A missing C0 or C1 takes its default of zeros or ones, but one that is present with the
    // wrong length refuses the function.
    if (CosDictKnown(dict, ASAtomFromString("C0")) && !ReadDoubles(dict, "C0", c0.data(), outCount)) return false;
    if (CosDictKnown(dict, ASAtomFromString("C1")) && !ReadDoubles(dict, "C1", c1.data(), outCount)) return false;
    CosObj nObj = CosDictGetKeyString(dict, "N");
    if (!IsNumber(nObj)) return false;
    const double n = CosFloatValue(nObj);
    for (int i = 0; i < outCount; ++i) {
      // With C0 0.2, C1 1, N 2 and x 0.5 this gives 0.2 + 0.25 × 0.8 = 0.4.
      const double v = c0[i] + std::pow(x, n) * (c1[i] - c0[i]);
      out[i] = static_cast<float>(std::clamp(v, range[2 * i], std::max(range[2 * i], range[2 * i + 1])));
    }
    written = true;
  } else if (type == 3) {
    CosObj functions = CosDictGetKeyString(dict, "Functions");
    CosObj bounds = CosDictGetKeyString(dict, "Bounds");
    CosObj encode = CosDictGetKeyString(dict, "Encode");
    if (CosObjGetType(functions) != CosArray || CosObjGetType(bounds) != CosArray || CosObjGetType(encode) != CosArray)
      return false;
    const int k = CosArrayLength(functions);
    // k functions need k - 1 bounds between them and an encode pair each.
    if (k < 1 || CosArrayLength(bounds) != k - 1 || CosArrayLength(encode) != 2 * k) return false;
    double lo = domain[0], hi = domain[1];
    int selected = -1;
    for (int i = 0; i < k - 1; ++i) {
      const double b = CosFloatValue(CosArrayGet(bounds, i));
      // Intervals are closed below and open above, so an x equal to a bound belongs to the next
      // function.
      if (lo <= x && x < b) {
        selected = i;
        hi = b;
        break;
      }
      lo = b;
    }
    // The last interval includes its end, so x at the top of the domain still finds a function.
    if (selected < 0 && lo <= x && x <= domain[1]) {
      selected = k - 1;
      hi = domain[1];
    }
    if (selected < 0) return false;
    // x is moved from its interval onto the encode pair. With domain 0 to 1, a bound at 0.5 and
    // the pair 1, 0 for the second function, x = 0.6 lies a fifth of the way in and becomes 0.8.
    const double e0 = CosFloatValue(CosArrayGet(encode, 2 * selected));
    const double e1 = CosFloatValue(CosArrayGet(encode, 2 * selected + 1));
    // An empty interval maps to the start of its encoding.
    const double t = hi > lo ? (x - lo) / (hi - lo) : 0.0;
    const float sub = static_cast<float>(e0 + t * (e1 - e0));
    // The chosen function may be of another type, so pdfl is allowed for it even when ownOnly was
    // set for this one.
    written = EvaluatePDFFunction(CosArrayGet(functions, selected), &sub, out, outCount, false);
  } else if (!ownOnly) {
    auto fn = pdfl::LoadPdfFunction(function);
    if (fn && fn->inputs() == 1 && fn->outputs() >= outCount) {
      std::vector<float> input{in[0]}, output;
      if (fn->Evaluate(input, &output)) {
        for (int i = 0; i < outCount; ++i) out[i] = output[i];
        written = true;
      }
    }
  }
  HANDLER
  written = false;
  END_HANDLER
  return written;
}

// The entry must be an array of exactly count numbers. An element that is no number stops the
// reading, and out may by then be partly filled, so it counts only when the result is true.
bool ReadFixedArray(CosObj dict, const char* key, ASFixed* out, int count) {
  if (count <= 0 || !out) return false;
  bool ok = false;
  DURING
  CosObj a = CosDictGetKeyString(dict, key);
  if (CosObjGetType(a) != CosArray || CosArrayLength(a) != count) return false;
  for (int i = 0; i < count; ++i) {
    CosObj e = CosArrayGet(a, i);
    if (!IsNumber(e)) return false;
    if (CosNumberIsWithinASFixedRange(e)) {
      out[i] = CosFixedValue(e);
    } else {
      // The limits are tested before the cast because casting a double beyond 32 bits is
      // undefined.
      const double v = std::trunc(CosFloatValue(e));
      out[i] = v >= 2147483647.0    ? 2147483647
               : v <= -2147483648.0 ? std::numeric_limits<ASFixed>::min()
                                    : static_cast<ASFixed>(v);
    }
  }
  ok = true;
  HANDLER
  ok = false;
  END_HANDLER
  return ok;
}

// The length must match exactly. A library error raised while reading is caught and gives false,
// with out perhaps partly filled.
bool ReadFloatArray(CosObj dict, const char* key, float* out, int count) {
  if (count <= 0 || !out) return false;
  bool ok = false;
  DURING
  CosObj a = CosDictGetKeyString(dict, key);
  if (CosObjGetType(a) != CosArray || CosArrayLength(a) != count) return false;
  for (int i = 0; i < count; ++i) out[i] = static_cast<float>(CosFloatValue(CosArrayGet(a, i)));
  ok = true;
  HANDLER
  ok = false;
  END_HANDLER
  return ok;
}

}  // namespace engine
