// The sixteen feature variants of a glyph: its ink box grown by a pixel on
// the sides that the bits of ChooseFeatureVariant name. A glyph is compared
// with most models in a few of them, so each is measured when first asked
// for. The coarse comparison reads only a variant's shape, which costs a
// fraction of the whole measurement: most candidates end there, and the
// variants only they ask for are never measured whole.
#pragma once

#include <cstdint>

#include "ocr/glyphs/glyph_features.h"
#include "ocr/model/geometry.h"

namespace ocr {

class ImageView;

class FeatureVariants {
 public:
  // All sixteen records given, already measured.
  explicit FeatureVariants(const GlyphFeatures* all) : records_(all), measured_(0xFFFF) {}
  // records[0] measured over `ink`; the others are measured into records[1..15]
  // from `pixels` on first use. A variant whose box leaves `within` is the
  // record of variant 0. The view, the pixels and the records must outlive
  // this object and stay unchanged.
  FeatureVariants(GlyphFeatures* records, const ImageView& view, const GlyphInk& pixels, const ORect& ink,
                  const ORect& within);

  const GlyphFeatures& operator[](int32_t bits) const;
  // The shape figures of variant `bits`, equal to those of (*this)[bits].
  // Asked for once per candidate model: a shape already worked out is
  // returned without a call.
  const GlyphShape& Shape(int32_t bits) const {
    if (shaped_ & (1u << (bits & 15))) return shapes_[bits & 15];
    return MakeShape(bits);
  }

 private:
  // The box of variant `bits`; false when it leaves `within` (the variant
  // is variant 0 then).
  bool BoxOf(int32_t bits, ORect& box) const;
  // Works out the shape of variant `bits` and keeps it.
  const GlyphShape& MakeShape(int32_t bits) const;

  const GlyphFeatures* records_;
  GlyphFeatures* toMeasure_ = nullptr;  // the same records, when measured on demand
  const ImageView* view_ = nullptr;
  const GlyphInk* pixels_ = nullptr;
  ORect ink_, within_;
  mutable uint32_t measured_;
  mutable uint32_t shaped_ = 0;
  mutable GlyphShape shapes_[16];
};

}  // namespace ocr
