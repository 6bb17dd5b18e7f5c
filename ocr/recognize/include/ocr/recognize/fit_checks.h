// Checks of one glyph reading against what the recognition knows: the
// height and base line the context expects, how round a glyph's contour
// is, and whether punctuation readings sit on ink of their own size.
#pragma once

#include <cstdint>

#include "ocr/model/page.h"

namespace ocr {

class ImageView;
class RecognitionContext;

// The price (0 or more) of match `index` of `hypothesis` for its height and
// bottom against the context's size and base line. `reverse` reads right to
// left for the placement test.
double GlyphHeightPenalty(const CharHypothesis& hypothesis, int32_t index, const RecognitionContext& context,
                          bool reverse);
// 0..1: how close the contour around the view's ink centre, traced at the
// view's ink threshold, is to a circle.
double GlyphCircularity(ImageView& view, OPage* page);
// 0..1: the roundness of the ink at `box` (page pixels; the mark may reach
// half the box's height above and below it) of a region whose image
// `regionView` holds; 0 when the box misses the image.
double InkRoundnessInBox(const ImageView& regionView, const ORectD& box, OPage* page);
// Drops punctuation matches of the chosen reading that lie on no ink or on
// a piece of a much larger shape (never the last match): 2 when one was
// dropped, else 0. `removed` receives a copy of each match dropped.
int32_t CheckGlyphInk(ImageView* view, CharRecord& record, OPage* page, GlyphMatch* removed, double limit);

}  // namespace ocr
