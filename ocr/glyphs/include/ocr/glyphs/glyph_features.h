// The measures of one glyph box that the classifier compares with the glyph
// models: ink density, ink centre and spread, per-column and per-row ink
// profiles, run counts and variation, and three 4 x 4 zone grids. The pack
// builder takes the models' measures with the same routine, so both sides
// are the same float arithmetic in the same order (the library is built
// without contracted multiply-adds for that reason).
//
// Zone order, everywhere (features, pack and zone index): zone (i, j), i the
// column zone (0 left) and j the row zone (0 top), is element 4 i + j.
//
// Names the classifier uses for the same fields: originX/originY are
// centreX/centreY, scaleX/scaleY (the reference width and height) are
// spreadX/spreadY, the zone values are centreZones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ocr/model/geometry.h"

namespace ocr {

class ImageView;
class OImage;

// The largest box side the record holds; the classifier passes below 498.
constexpr int32_t kMaxFeatureSpan = 500;

struct ZoneProfile {
  float zoneInk[4];  // the line's ink in each zone of the mixed grid, over the total ink
  float totalInk;    // the line's ink over the total ink
};

struct GlyphFeatures {
  float centreX = 0;  // ink centre in box units, set by the caller
  float centreY = 0;
  float density = 0;  // total ink / (width x height x largest contrast)
  ZoneProfile columns[kMaxFeatureSpan];
  ZoneProfile rows[kMaxFeatureSpan];
  float columnDensity[kMaxFeatureSpan];
  float rowDensity[kMaxFeatureSpan];
  uint8_t columnRuns[kMaxFeatureSpan];  // twice the ink runs
  uint8_t rowRuns[kMaxFeatureSpan];
  float columnVariation[kMaxFeatureSpan];
  float rowVariation[kMaxFeatureSpan];
  float columnCentre[kMaxFeatureSpan];  // fraction of the height; 0.5 without ink
  float rowCentre[kMaxFeatureSpan];     // fraction of the width; 0.5 without ink
  float boxZones[16];                   // grid of the box quarters
  float centreZones[16];                // grid around the ink centre: the prefilter's zone values
  int32_t width = 0;
  int32_t height = 0;
  float spreadX = 0;  // mean distance of the ink from the centre
  float spreadY = 0;
};

// Measures the pixels of the view's rectangle (inclusive) in its image,
// against its background, threshold and largest contrast. The record's
// centreX and centreY must be set; the rectangle must have ink and at most
// kMaxFeatureSpan columns and rows (larger boxes are measured on their first
// kMaxFeatureSpan columns and rows). Everything else is set anew; of the
// line arrays only the first `width` columns and `height` rows hold the
// glyph, and only they may be read.
void ExtractGlyphFeatures(GlyphFeatures& record, const ImageView& view);

// The ink of every pixel of a box of a view's image, read once: a glyph is
// measured in sixteen boxes that differ by a pixel at their sides.
class GlyphInk {
 public:
  // Reads the box's pixels that lie in the image.
  void Read(const ImageView& view, const ORect& box);
  // Whether the rows top..bottom and columns left..right of this view's
  // image, against its background, were read.
  bool Covers(const ImageView& view, int32_t top, int32_t left, int32_t bottom, int32_t right) const;
  const int* At(int32_t x, int32_t y) const {
    return &cells_[static_cast<std::size_t>(y - top_) * Pitch() + static_cast<std::size_t>(x - left_)];
  }
  std::size_t Pitch() const { return static_cast<std::size_t>(right_ - left_ + 1); }

 private:
  const OImage* image_ = nullptr;
  OColor background_;
  int32_t top_ = 0, left_ = 0, bottom_ = -1, right_ = -1;
  std::vector<int> cells_;
};

// As above, taking the pixels' ink from `ink` where it covers the view's
// rectangle; the same figures as reading the image.
void ExtractGlyphFeatures(GlyphFeatures& record, const ImageView& view, const GlyphInk& ink);
// As above for `box` instead of the view's rectangle.
void ExtractGlyphFeatures(GlyphFeatures& record, const ImageView& view, const GlyphInk& ink, const ORect& box);

// The figures of a glyph box that a first, coarse comparison with the
// models reads: those of its GlyphFeatures, to the bit.
struct GlyphShape {
  float density = 0;
  float spreadX = 0, spreadY = 0;
  int32_t width = 0, height = 0;
  float centreZones[16] = {};
};

// The shape of `box` as ExtractGlyphFeatures would measure it with the
// given centre, at a fraction of its work; the pixels' ink is taken from
// `ink` where it covers the box, else (or without it) read from the image.
void MeasureGlyphShape(GlyphShape& shape, const ImageView& view, const GlyphInk* ink, const ORect& box, float centreX,
                       float centreY);
// The shape of `box`, a box that holds `innerBox` and reaches at most a
// pixel beyond it on each side, from the shape of `innerBox` (measured with
// the given centre), when the pixels it adds hold no ink: the spreads and
// centre zones are the same sums then, and only the box's size and density
// change. False (and the shape untouched) when it cannot be taken so, or
// when `ink` does not cover the box.
bool ShapeOfGrownBox(GlyphShape& shape, const GlyphShape& inner, const ImageView& view, const GlyphInk& ink,
                     const ORect& innerBox, float innerCentreX, float innerCentreY, const ORect& box);
// The shape figures of a measured record.
GlyphShape ShapeOf(const GlyphFeatures& record);

// `to` becomes `from` as far as a reader may look: its figures and its first
// `width` columns and `height` rows.
void CopyGlyphFeatures(GlyphFeatures& to, const GlyphFeatures& from);

}  // namespace ocr
