// PDF colours to 0x00BBGGRR values: a collector is loaded with one colour
// space and then converts component values of that space, through the
// colour engine when a transform can be made and by fixed formulas
// otherwise. It also decodes image samples into a 24-bit DIB.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdfl/color.h"
#include "pdfl/cos.h"
#include "pdfl/pde.h"
#include "platform/win_types.h"

namespace engine {

using COLORREF = platform::COLORREF;

enum ColorSpaceFamily : int {
  kFamilyNone = 0,
  kFamilyDeviceGray = 1,
  kFamilyDeviceRGB = 2,
  kFamilyDeviceCMYK = 3,
  kFamilyCalGray = 4,
  kFamilyCalRGB = 5,
  kFamilyLab = 6,
  kFamilyICCBased = 7,
  kFamilyPattern = 8,
  kFamilyIndexed = 9,
  kFamilySeparation = 10,
  kFamilyDeviceN = 11,
};

// The family code of a colour-space name atom; kFamilyNone when unknown.
int FindColorSpaceFamily(ASAtom name);
// Intent name atom to 0 perceptual, 1 relative, 2 saturation, 3 absolute.
int RenderingIntentCode(ASAtom intent);

constexpr int kMaxColorComponents = 7;

// One cached colour-engine transform. The parameter block is compared as a
// whole, so equal calibration dictionaries share one transform.
struct PDFColorTransform {
  int kind = 0;  // 3 DeviceCMYK, 4 CalGray, 5 CalRGB, 6 Lab, 7 ICCBased
  int intent = 0;
  std::vector<double> parameters;
  pdfl::resources::ColorTransformRef transform;
};

// The document's transforms, made once per parameter set and kept until
// the collection is cleared.
class PDFColorTransformCollection {
 public:
  // Whether an entry exists; *transform is its transform, null when the
  // engine could not make one (that is remembered too, so it is not tried
  // again for every colour).
  bool Find(int kind, const std::vector<double>& parameters, int intent,
            const pdfl::resources::ColorTransform** transform) const;
  const pdfl::resources::ColorTransform* Add(int kind, std::vector<double> parameters, int intent,
                                             pdfl::resources::ColorTransformRef transform);
  int GetCount() const { return static_cast<int>(entries_.size()); }
  void Clear() { entries_.clear(); }

  static pdfl::resources::ColorTransformRef MakeTransformToSRGB(const pdfl::resources::ColorProfileRef& profile,
                                                                int intent);

 private:
  std::vector<PDFColorTransform> entries_;
};

class PDFColorCollector {
 public:
  explicit PDFColorCollector(PDFColorTransformCollection* cache = nullptr) : cache_(cache) {}
  virtual ~PDFColorCollector() = default;
  PDFColorCollector(const PDFColorCollector&) = delete;
  PDFColorCollector& operator=(const PDFColorCollector&) = delete;

  bool SetColorSpace(PDEColorSpace space, ASAtom intent);
  // DeviceGray 1, DeviceRGB 2, DeviceCMYK 3 without a colour-space object.
  bool SetDeviceFamily(int family);
  bool SetDeviceColorSpaceName(ASAtom name);
  // values: 16.16 in the units of the decode ranges.
  bool Convert(const ASFixed values[kMaxColorComponents], COLORREF* out) const;
  bool ConvertColorSpec(const PDEColorSpec* spec, COLORREF* out, ASAtom intent);
  // Entries 8 bytes apart, one byte per component; each entry's first 4
  // bytes receive its colour. decode: min/max pairs per component or null.
  bool ConvertEntries(std::uint8_t* entries, int count, int bits, const ASFixed* decode) const;
  // A 24-bit DIB (header, rows, 2 spare bytes), or empty on failure.
  std::vector<std::uint8_t> DecodeImage(const std::uint8_t* samples, const std::uint8_t* mask, COLORREF maskColour,
                                        int width, int height, int bits, const ASFixed* decode) const;
  // The same picture as an 8-bit DIB with the grey ramp (header, palette,
  // rows, 2 spare bytes) when it has one component of at most 8 bits and
  // every value it holds converts to a grey; empty otherwise.
  std::vector<std::uint8_t> DecodeGreyImage(const std::uint8_t* samples, int width, int height, int bits,
                                            const ASFixed* decode) const;

  int GetFamily() const { return family_; }
  int GetComponentCount() const { return components_; }
  void Reset();

  static COLORREF LabToRGB(double L, double a, double b);

 private:
  void LoadDecodeRanges(PDEColorSpace space);
  bool LoadCalibrated(PDEColorSpace space);
  bool LoadIcc(PDEColorSpace space);
  bool LoadAlternate(PDEColorSpace space);
  bool LoadPalette(PDEColorSpace space);
  bool ApplyEngine(pdfl::resources::PixelFormat format, const std::uint8_t* in, COLORREF* out) const;
  void DecodeComponents(const ASFixed* decode, std::vector<ASFixed>* mins, std::vector<ASFixed>* maxs,
                        int maxRaw) const;

  int family_ = kFamilyNone;
  int intent_ = 1;
  COLORREF palette_[256] = {};
  int paletteCount_ = 0;
  CosObj tintFunction_;
  std::shared_ptr<const pdfl::resources::PdfFunction> tint_;  // compiled once per load
  int components_ = 0;
  ASFixed decodeMin_[kMaxColorComponents] = {};
  ASFixed decodeMax_[kMaxColorComponents] = {};
  std::unique_ptr<PDFColorCollector> alternate_;
  const pdfl::resources::ColorTransform* transform_ = nullptr;
  PDFColorTransformCollection* cache_ = nullptr;
};

// Size of a DIB row: ((width × bits + 7) / 8 + 3) / 4 × 4.
int DibStride(int width, int bits);
// A zero-filled DIB: 40-byte header, a grey palette for 8 bits, the rows
// and 2 spare bytes. Empty when the sizes are not positive or too large.
std::vector<std::uint8_t> CreateDib(int width, int height, int bits, int* strideOut);

// Evaluates a type 2 or type 3 function of one input ourselves; other types
// go to the library unless ownOnly. Writes nothing when the dictionary is
// malformed; false then.
bool EvaluatePDFFunction(CosObj function, const float* in, float* out, int outCount, bool ownOnly);

// The key's value must be an array of exactly count numbers. Fixed reading
// keeps numbers outside the 16.16 range as their saturated integer part.
bool ReadFixedArray(CosObj dict, const char* key, ASFixed* out, int count);
bool ReadFloatArray(CosObj dict, const char* key, float* out, int count);

}  // namespace engine
