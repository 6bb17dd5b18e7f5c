// Scoring a glyph against its candidate models: the coarse score of every
// candidate, the cuts, the fine distance of the survivors and the ranked
// readings written into the glyph's character record. All on the calling
// thread.
#pragma once

#include <cstdint>

#include "ocr/model/page.h"

namespace ocr {

class CandidateSet;
class FeatureVariants;
class ImageView;
class ODocument;
class RecognitionContext;
struct GlyphFeatures;
struct GlyphModel;
struct ModelCandidate;

// The feature variant (0..15) a model is compared with: bit 0 left, 1 top,
// 2 right, 3 bottom, set where the model placed on the glyph sticks out of
// its box by more than half a pixel.
int32_t ChooseFeatureVariant(const GlyphFeatures& variant0, const GlyphModel& model);

// The fine distance of a glyph (its 16 feature variants) to a candidate
// model; 9999999 when rejected. Writes the candidate's fit and, when it
// has none yet (negative), its feature variant. A candidate whose distance
// is sure to reach `ceiling` is rejected as soon as that is known.
double GlyphDistance(const FeatureVariants& features, ModelCandidate& candidate, double cutOff,
                     double ceiling = 1.7e308);

// Ranks the set's candidates by distance into set.top, one per character
// code, in `keep` slots and one overflow slot after them; equal distances
// keep their order in the list, and a better candidate of a ranked code
// takes over its place.
void BuildTopList(CandidateSet& set, int32_t keep);

// Mode 0 scores a selection from the context, any other value a full one.
// Always 0; the record becomes kind 2 with at least one reading.
int32_t ScoreGlyphCandidates(CandidateSet& set, const ODocument* document, const RecognitionContext* context,
                             const ImageView& view, const FeatureVariants& features, CharRecord& record, int32_t mode);
// The same with all 16 variants measured.
int32_t ScoreGlyphCandidates(CandidateSet& set, const ODocument* document, const RecognitionContext* context,
                             const ImageView& view, const GlyphFeatures* features, CharRecord& record, int32_t mode);

}  // namespace ocr
