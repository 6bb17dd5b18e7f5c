// The readings of a recognised character: a hypothesis is a run of glyph
// matches (ink boxes paired with glyph models of the language pack) with fit
// figures computed from them (ocr/recognize/char_hypothesis.h). A character
// keeps its hypotheses best first.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ocr/model/geometry.h"

namespace ocr {

struct CharRecord;
struct GlyphModel;

// A distance at or above this marks a reading that is not usable.
constexpr double kUnusableScore = 9999999.0;
// A figure with no glyph to rest on; also the start of running minima.
constexpr double kNoFigure = 1.7e308;
// Shape or penalised distance above which a match is an outlier.
constexpr double kOutlierDistance = 0.17425;

// One box of ink read as one glyph model. A plain record: the glyph service
// copies its first 88 bytes into the converter's result candidates.
struct GlyphMatch {
  double penalizedDistance = 0;  // shape distance plus the height penalty
  double shapeDistance = 0;
  ORectD box;                         // page pixels
  const GlyphModel* model = nullptr;  // not owned; lives as long as the fonts
  float modelFigure = 0;              // the glyph's ink density as measured
  // In a grouped reading: 1 + the place of the group's reading in the
  // hypothesis's subRecords; else 0.
  int32_t tag = 0;
  float anchorX = 0;  // the model's reference point mapped into `box`
  float anchorY = 0;
  float modelExtent = 0;  // the glyph's reference width in pixels
  float auxFigure = 0;    // the glyph's reference height in pixels
  double adjustment = 0;
};
static_assert(sizeof(GlyphMatch) == 88, "the glyph service copies 88 bytes of a match");

struct CharHypothesis {
  double shapeFit = kNoFigure;         // RMS shape distance of the ordinary glyphs
  double penalizedFit = kNoFigure;     // RMS penalised distance of the ordinary non-outliers
  double shapeFitAll = kNoFigure;      // RMS shape distance of all glyphs
  double penalizedFitAll = kNoFigure;  // RMS penalised distance of all non-outliers
  ORectD box;                          // union of the match boxes
  int32_t outlierCount = 0;
  int32_t ordinaryCount = 0;
  int32_t glyphCount = 0;
  double meanAdjustment = 0;
  std::vector<GlyphMatch> glyphMatches;  // left to right
  uint8_t joined = 0;                    // 255: assembled from a segmentation path
  // A reading of the same ink offered only for the word it spells: the
  // codes of the reading whose fit it is held to. The word search takes it
  // only where the language prefers its word to that reading's.
  std::vector<int32_t> heldTo;
  int32_t extra[6] = {0, 0, 0, 0, 0, 0};
  // The readings of the component groups that matches of a grouped reading
  // stand for; such a match's `tag` is its 1-based place here.
  std::vector<std::shared_ptr<CharRecord>> subRecords;
};

}  // namespace ocr
