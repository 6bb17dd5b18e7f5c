// The sixteen feature variants of a glyph: its ink box grown by a pixel on
// the sides that the bits of ChooseFeatureVariant name. A glyph is compared
// with most models in a few of them, so each is measured when first asked
// for.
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

 private:
  const GlyphFeatures* records_;
  GlyphFeatures* toMeasure_ = nullptr;  // the same records, when measured on demand
  const ImageView* view_ = nullptr;
  const GlyphInk* pixels_ = nullptr;
  ORect ink_, within_;
  mutable uint32_t measured_;
};

}  // namespace ocr
