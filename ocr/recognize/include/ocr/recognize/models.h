// The glyph models, features and zone index of ocr/glyphs, and the few
// readings of them that the classifier shares between its files.
#pragma once

#include <cstdint>

#include "ocr/glyphs/glyph_features.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/glyphs/histogram_index.h"
#include "ocr/glyphs/language_pack.h"

namespace ocr {

// Zone (column i, row j) of 16 zone values (the features' order).
inline float ZoneAt(const float* zones, int32_t column, int32_t row) { return zones[4 * column + row]; }

inline void FeatureZones(const GlyphFeatures& f, float out[16]) {
  for (int32_t k = 0; k < 16; ++k) out[k] = f.centreZones[k];
}
inline double FeatureDensity(const GlyphFeatures& f) { return f.density; }
inline void FeatureCentre(const GlyphFeatures& f, float& x, float& y) {
  x = f.centreX;
  y = f.centreY;
}
inline void FeatureSpread(const GlyphFeatures& f, float& x, float& y) {
  x = f.spreadX;
  y = f.spreadY;
}
inline double MatchAllowance(const GlyphModel* m) { return m ? m->matchAllowance : 0.0; }
inline double ModelInkDensity(const GlyphModel* m) { return m ? m->modelFigure : 0.0; }
// How wide the model's ink is at an ink height of `height` pixels; 0 when
// the model does not know its proportions.
inline double ModelWidthAtHeight(const GlyphModel* m, double height) {
  if (!m || !(m->sizeFactor > 0) || !(m->widthSizeFactor > 0)) return 0.0;
  return height * m->sizeFactor / m->widthSizeFactor;
}

}  // namespace ocr
