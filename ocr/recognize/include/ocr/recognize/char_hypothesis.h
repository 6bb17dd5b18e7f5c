// The fit figures of a reading and the reorderings of a character's
// readings: what the classifier computes on the records of
// ocr/model/char_hypothesis.h, since it needs the glyph models.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/model/char_hypothesis.h"

namespace ocr {

// Recomputes every figure, count, the box and the mean of `hypothesis` from
// its matches. Always 0.
int32_t ComputeStatistics(CharHypothesis& hypothesis);

// A glyph is ordinary when its model has a body: everything but the small
// punctuation (apostrophe, comma, hyphen, period, underscore, grave, U+2018).
bool IsOrdinaryGlyph(const GlyphModel* model);

// Moves the hypothesis whose first match uses `model` to the front and gives
// it the best first-match shape distance of those passed; the ones it passes
// move a tenth of the way towards its old fit. 5 changed, 0 already first and
// best, -11 empty list or no hypothesis with that model.
int32_t PromoteHypothesisOfModel(std::vector<CharHypothesis>& hypotheses, const GlyphModel* model);
// Swaps the hypothesis with the smallest first-match penalised distance to
// the front (the earlier of equals). 5 swapped, 0 already first, -11 empty
// list or no hypothesis with a match.
int32_t BringBestHypothesisFirst(std::vector<CharHypothesis>& hypotheses);

}  // namespace ocr
