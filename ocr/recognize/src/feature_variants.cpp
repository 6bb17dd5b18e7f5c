/*
 * Gives a glyph's features and shape for its ink box and for boxes grown one pixel on chosen
 * sides, computing a grown variant only when asked. Variant 0, the ungrown box, is the base the
 * others derive from or fall back on.
 */
#include "ocr/recognize/feature_variants.h"

namespace ocr {

// Bit 0 of measured_ starts set, so records[0] must already be filled when variants are read.
FeatureVariants::FeatureVariants(GlyphFeatures* records, const ImageView& view, const GlyphInk& pixels,
                                 const ORect& ink, const ORect& within)
    : records_(records),
      toMeasure_(records),
      view_(&view),
      pixels_(&pixels),
      ink_(ink),
      within_(within),
      measured_(1) {}

bool FeatureVariants::BoxOf(int32_t bits, ORect& box) const {
  // Bits 5, for example, turn ink columns 10 to 20 into 9 to 21.
  const int32_t l = bits & 1, t = (bits >> 1) & 1, r = (bits >> 2) & 1, b = (bits >> 3) & 1;
  box = ORect{ink_.top - t, ink_.left - l, ink_.right + r, ink_.bottom + b};
  return !(box.left < within_.left || box.top < within_.top || box.right > within_.right ||
           box.bottom > within_.bottom);
}

const GlyphFeatures& FeatureVariants::operator[](int32_t bits) const {
  const uint32_t bit = 1u << (bits & 15);
  if (measured_ & bit) return records_[bits & 15];
  ORect box;
  // The bit stays clear here, so the box is tested again next time.
  if (!BoxOf(bits, box)) return records_[0];
  GlyphFeatures& record = toMeasure_[bits & 15];
  // The centre counts from the box's left and top; growth right or down leaves it unchanged.
  record.centreX = records_[0].centreX + (bits & 1);
  record.centreY = records_[0].centreY + ((bits >> 1) & 1);
  ExtractGlyphFeatures(record, *view_, *pixels_, box);
  measured_ |= bit;
  return record;
}

const GlyphShape& FeatureVariants::MakeShape(int32_t bits) const {
  const uint32_t bit = 1u << (bits & 15);
  GlyphShape& shape = shapes_[bits & 15];
  ORect box;
  // Variant 0 always ends here, so the Shape(0) below cannot recurse endlessly.
  if (measured_ & bit) {
    shape = ShapeOf(records_[bits & 15]);
  } else if (!BoxOf(bits, box)) {
    shape = ShapeOf(records_[0]);
  } else if (!ShapeOfGrownBox(shape, Shape(0), *view_, *pixels_, ink_, records_[0].centreX, records_[0].centreY, box)) {
    // The centre moves with the box's sides as a measured variant's does.
    const float centreX = records_[0].centreX + (bits & 1), centreY = records_[0].centreY + ((bits >> 1) & 1);
    MeasureGlyphShape(shape, *view_, pixels_, box, centreX, centreY);
  }
  shaped_ |= bit;
  return shape;
}

}  // namespace ocr
