// Colour spaces of every PDF family (PDF 1.7 section 8.6), read from their
// Cos objects into one immutable description that callers convert with.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfl/resources/pdf_function.h"

namespace pdfl::resources {

enum class ColorFamily {
  None = 0,
  DeviceGray = 1,
  DeviceRGB = 2,
  DeviceCMYK = 3,
  CalGray = 4,
  CalRGB = 5,
  Lab = 6,
  ICCBased = 7,
  Pattern = 8,
  Indexed = 9,
  Separation = 10,
  DeviceN = 11,
};

// "DeviceGray" ... "DeviceN"; "" for None.
const char* ColorFamilyName(ColorFamily family);

// The calibration dictionary of CalGray, CalRGB and Lab, with the PDF
// defaults filled in (gamma 1, identity matrix, zero black point, Lab
// range -100..100).
struct CalibrationParams {
  bool has_white_point = false;
  std::array<double, 3> white_point{};
  std::array<double, 3> black_point{};
  std::array<double, 3> gamma{1.0, 1.0, 1.0};  // CalGray uses gamma[0]
  std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<double, 4> lab_range{-100, 100, -100, 100};
};

class ColorSpace {
 public:
  // Reads a colour space from a name or array. Names other than the device
  // families, "Pattern" and the inline-image abbreviations (G, RGB, CMYK, I)
  // are looked up in `resource_spaces` (the /ColorSpace dictionary of the
  // resources). Null with a reason in `error` when the object is not a
  // colour space we can use: unknown family, a component count of 0 or
  // more than 32, an Indexed hival outside 0..255 or a base that is
  // Indexed or Pattern, a missing tint transform or one with the wrong
  // number of inputs or too few outputs, references that loop. A lookup
  // table shorter than (hival + 1) × base components is padded with zeros.
  static std::shared_ptr<const ColorSpace> Create(QPDFObjectHandle object,
                                                  QPDFObjectHandle resource_spaces = QPDFObjectHandle(),
                                                  std::string* error = nullptr);
  static std::shared_ptr<const ColorSpace> Device(ColorFamily family);  // Gray, RGB or CMYK

  ColorFamily family() const { return family_; }
  const char* name() const { return ColorFamilyName(family_); }
  int components() const { return components_; }
  QPDFObjectHandle object() const { return object_; }

  // Indexed: the base space; ICCBased, Separation, DeviceN: the alternate;
  // Pattern: the underlying space of an uncoloured pattern (may be null).
  std::shared_ptr<const ColorSpace> base() const { return base_; }

  // Indexed: highest index and the lookup table ((hival + 1) × base
  // components bytes). Pattern: components() is that of the underlying
  // space, 0 for a coloured pattern.
  int hival() const { return hival_; }
  const std::string& lookup() const { return lookup_; }

  // Separation and DeviceN.
  std::shared_ptr<const PdfFunction> tint_transform() const { return tint_; }
  QPDFObjectHandle tint_transform_object() const { return tint_object_; }
  const std::vector<std::string>& colorants() const { return colorants_; }

  // ICCBased: the profile stream; its decoded bytes are read on demand.
  QPDFObjectHandle icc_stream() const { return icc_stream_; }
  std::string IccProfileBytes() const;

  // CalGray, CalRGB, Lab.
  const CalibrationParams& calibration() const { return calibration_; }

  // Ranges of the components in their own units: 0..1 for most families,
  // L 0..100 and a*, b* from /Range for Lab, /Range of an ICC stream, and
  // 0..hival for Indexed.
  std::vector<std::pair<double, double>> ComponentRanges() const;

  // The initial colour of the space (PDF 1.7 table 74 and section 8.6).
  std::vector<double> InitialColor() const;

 private:
  ColorSpace() = default;
  friend class ColorSpaceReader;

  ColorFamily family_ = ColorFamily::None;
  int components_ = 0;
  QPDFObjectHandle object_;
  std::shared_ptr<const ColorSpace> base_;
  int hival_ = 0;
  std::string lookup_;
  std::shared_ptr<const PdfFunction> tint_;
  QPDFObjectHandle tint_object_;
  std::vector<std::string> colorants_;
  QPDFObjectHandle icc_stream_;
  std::vector<double> icc_range_;
  CalibrationParams calibration_;
};

}  // namespace pdfl::resources
