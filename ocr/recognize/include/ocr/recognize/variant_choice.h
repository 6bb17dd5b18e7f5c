// The choice of a glyph's feature variant for one model (see
// ChooseFeatureVariant), with the glyph's own figures taken once for all
// the models it is compared with: a glyph is checked against some
// thousand models before most are cut.
#pragma once

#include <cstdint>

#include "ocr/recognize/models.h"

namespace ocr {

class VariantChoice {
 public:
  explicit VariantChoice(const GlyphFeatures& v)
      : spreadX_(v.spreadX),
        spreadY_(v.spreadY),
        centreX_(v.centreX),
        centreY_(v.centreY),
        right_(v.width + 0.5),
        bottom_(v.height + 0.5) {}

  int32_t Of(const GlyphModel& m) const {
    if (m.extentFigure == 0 || m.auxFigure == 0) return 0;
    const double kx = spreadX_ / static_cast<double>(m.extentFigure);
    const double ky = spreadY_ / static_cast<double>(m.auxFigure);
    int32_t bits = 0;
    if (centreX_ - m.referenceX * kx < -0.5) bits |= 1;
    if (centreY_ - m.referenceY * ky < -0.5) bits |= 2;
    if (right_ < (static_cast<double>(m.inkWidth) - m.referenceX) * kx + centreX_) bits |= 4;
    if (bottom_ < (static_cast<double>(m.inkHeight) - m.referenceY) * ky + centreY_) bits |= 8;
    return bits;
  }

 private:
  double spreadX_, spreadY_, centreX_, centreY_, right_, bottom_;
};

}  // namespace ocr
