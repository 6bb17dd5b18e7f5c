// The fit figures of a reading and the two reorderings of a character's
// readings. The records live with the page model; the figures need the
// glyph models, which the classifier knows.
#include "ocr/recognize/char_hypothesis.h"

#include <cmath>
#include <utility>

#include "ocr/recognize/models.h"

namespace ocr {

// Condenses the glyph matches of a reading into root-mean-square fit figures, and moves one of a
// character's readings to the front. The figures are rebuilt from the matches' own distances,
// while both reorderings judge a reading by its first match and pass over readings without
// matches. Promotion by model also rewrites shape figures, whereas bringing the best first only
// swaps two readings. Both reorderings return -11 when no reading qualifies, 0 when nothing had to
// change and 5 otherwise.
bool IsOrdinaryGlyph(const GlyphModel* model) { return model && model->hasBody; }

namespace {
// A distance that is not a number counts as unusable, so that it lands in
// no sum and no sort.
double Sane(double d) { return std::isnan(d) ? kUnusableScore : d; }
}  // namespace

int32_t ComputeStatistics(CharHypothesis& h) {
  const double limit = kOutlierDistance;
  double ordinaryShape = 0, allShape = 0, ordinaryPenalized = 0, allPenalized = 0, adjustments = 0;
  h.outlierCount = h.ordinaryCount = h.glyphCount = 0;
  h.meanAdjustment = 0;
  h.box = ORectD();
  for (const GlyphMatch& m : h.glyphMatches) {
    const double s = Sane(m.shapeDistance);
    const double p = Sane(m.penalizedDistance);
    if (IsOrdinaryGlyph(m.model)) {
      ordinaryShape += s * s;
      allShape += s * s;
      // A match past the limit in either distance stays out of the penalised sum, yet its shape
      // distance has already been added above.
      if (s <= limit && p <= limit) {
        ordinaryPenalized += p * p;
        allPenalized += p * p;
      }
      ++h.ordinaryCount;
    } else {
      allShape += s * s;
      if (s <= limit) allPenalized += p * p;
    }
    ++h.glyphCount;
    adjustments += std::isnan(m.adjustment) ? 0 : m.adjustment;
    ORectD::Union(m.box, h.box);
    if (s > limit || p > limit) ++h.outlierCount;
  }
  if (h.glyphCount > 0) h.meanAdjustment = adjustments / h.glyphCount;

  if (h.ordinaryCount > 0) {
    // Two ordinary matches at 0.3 and 0.4 give sqrt(0.25 / 2), about 0.354, so one bad glyph
    // weighs more than in a plain mean.
    h.shapeFit = std::sqrt(ordinaryShape / h.ordinaryCount);
    h.shapeFitAll = std::sqrt(allShape / h.glyphCount);
  } else if (h.glyphCount > 0) {
    h.shapeFit = h.shapeFitAll = std::sqrt(allShape / h.glyphCount);
  } else {
    h.shapeFit = h.shapeFitAll = kNoFigure;
  }

  // The outlier count covers every glyph, so k can fall to 0 or below while
  // ordinary glyphs exist: the all-glyph figure (or none) stands in then.
  const int32_t k = h.ordinaryCount - h.outlierCount;
  const int32_t all = h.glyphCount - h.outlierCount;
  if (k > 0) {
    h.penalizedFit = std::sqrt(ordinaryPenalized / k);
    h.penalizedFitAll = std::sqrt(allPenalized / all);
    // The penalty on the ordinary glyphs may not look smaller than the one on all glyphs: with
    // shape 0.10 and 0.12 and penalised 0.11 and 0.16, the gap 0.01 is raised to 0.04 and the fit
    // becomes 0.14.
    if (h.penalizedFit - h.shapeFit < h.penalizedFitAll - h.shapeFitAll)
      h.penalizedFit = h.shapeFit + (h.penalizedFitAll - h.shapeFitAll);
  } else if (all > 0) {
    h.penalizedFit = std::sqrt(allPenalized / all);
  } else {
    h.penalizedFit = kNoFigure;
  }
  return 0;
}

namespace {
void SetFirstShape(CharHypothesis& h, double f) {
  h.shapeFit = f;
  if (!h.glyphMatches.empty()) h.glyphMatches.front().shapeDistance = f;
}
}  // namespace

int32_t PromoteHypothesisOfModel(std::vector<CharHypothesis>& hypotheses, const GlyphModel* model) {
  double smallest = kNoFigure;
  int32_t found = -1;
  for (size_t i = 0; i < hypotheses.size(); ++i) {
    const CharHypothesis& h = hypotheses[i];
    if (h.glyphMatches.empty()) continue;
    const double d = Sane(h.glyphMatches.front().shapeDistance);
    if (d < smallest) smallest = d;
    if (found < 0 && h.glyphMatches.front().model == model) {
      found = static_cast<int32_t>(i);
      // A match further back ends the scan, so the smallest distance then covers the readings up
      // to it; a match at index 0 lets the scan run through all of them.
      if (i > 0) break;
    }
  }
  if (found < 0) return -11;
  if (found == 0) {
    CharHypothesis& first = hypotheses[0];
    if (first.shapeFit == smallest) return 0;
    const double f0 = first.shapeFit;
    for (size_t i = 1; i < hypotheses.size(); ++i) {
      CharHypothesis& h = hypotheses[i];
      // Better readings give up a tenth of their lead: 0.10 against 0.20 becomes 0.11.
      if (h.shapeFit < f0) SetFirstShape(h, h.shapeFit + (f0 - h.shapeFit) * 0.1);
    }
    SetFirstShape(first, smallest);
    return 5;
  }
  CharHypothesis kept = std::move(hypotheses[found]);
  const double f0 = kept.shapeFit;
  // Running downwards moves each reading out before its place is overwritten, and keeps the order
  // of those passed over.
  for (int32_t c = found; c >= 1; --c) {
    hypotheses[c] = std::move(hypotheses[c - 1]);
    SetFirstShape(hypotheses[c], hypotheses[c].shapeFit + (f0 - hypotheses[c].shapeFit) * 0.1);
  }
  hypotheses[0] = std::move(kept);
  SetFirstShape(hypotheses[0], smallest);
  return 5;
}

int32_t BringBestHypothesisFirst(std::vector<CharHypothesis>& hypotheses) {
  int32_t best = -1;
  double bestDistance = 0;
  for (size_t i = 0; i < hypotheses.size(); ++i) {
    if (hypotheses[i].glyphMatches.empty()) continue;
    const double d = Sane(hypotheses[i].glyphMatches.front().penalizedDistance);
    if (best < 0 || d < bestDistance) {
      best = static_cast<int32_t>(i);
      bestDistance = d;
    }
  }
  if (best < 0) return -11;
  if (best == 0) return 0;
  std::swap(hypotheses[0], hypotheses[best]);
  return 5;
}

}  // namespace ocr
