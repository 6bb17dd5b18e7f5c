#include "ocr/recognize/feature_variants.h"

namespace ocr {

FeatureVariants::FeatureVariants(GlyphFeatures* records, const ImageView& view, const GlyphInk& pixels,
                                 const ORect& ink, const ORect& within)
    : records_(records),
      toMeasure_(records),
      view_(&view),
      pixels_(&pixels),
      ink_(ink),
      within_(within),
      measured_(1) {}

const GlyphFeatures& FeatureVariants::operator[](int32_t bits) const {
  const uint32_t bit = 1u << (bits & 15);
  if (measured_ & bit) return records_[bits & 15];
  const int32_t l = bits & 1, t = (bits >> 1) & 1, r = (bits >> 2) & 1, b = (bits >> 3) & 1;
  const ORect box{ink_.top - t, ink_.left - l, ink_.right + r, ink_.bottom + b};
  if (box.left < within_.left || box.top < within_.top || box.right > within_.right || box.bottom > within_.bottom)
    return records_[0];
  GlyphFeatures& record = toMeasure_[bits & 15];
  record.centreX = records_[0].centreX + l;
  record.centreY = records_[0].centreY + t;
  ExtractGlyphFeatures(record, *view_, *pixels_, box);
  measured_ |= bit;
  return record;
}

}  // namespace ocr
