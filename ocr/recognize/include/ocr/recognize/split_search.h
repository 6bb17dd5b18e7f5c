// The expensive re-reading that the second sweep gives every character still
// unresolved: cheap shape rules settle flat, odd or fragmented blobs;
// otherwise the glyph is read whole and at every vertical cut as a left and
// a right character, and the best readings become its hypotheses. Also the
// correction of italic strokes in upright text, and the learning of a
// settled character's glyphs by the page glyph cache.
#pragma once

#include <cstdint>
#include <functional>

#include "ocr/model/page.h"

namespace ocr {

class ImageView;
class PageGlyphCache;
class RecognitionContext;

// Reads a part of a glyph view into `out` (fresh): 0, or -5 cancelled.
using GlyphPartReader = std::function<int32_t(ImageView& part, CharRecord& out)>;

constexpr int32_t kSplitSettledByShape = 6;
constexpr int32_t kSplitNothingBetter = -9;

// 6 settled by a shape rule; 0 settled (a split was combined into the
// record's readings, or the fragment rule applied); -9 nothing better
// found; -5 cancelled. The view's rectangle is the same on return. `read`
// reads the whole glyph; `readPart` (when given, else `read`) the two sides
// of every cut: it is first called once on the whole glyph, with nothing
// expected back, so that it can prepare what the parts share.
int32_t RecognizeWithSplitSearch(ImageView& view, RecognitionContext& context, CharRecord& record,
                                 const GlyphPartReader& read, const GlyphPartReader& readPart = {});

// In upright text, an italic stroke read as l 1 I | becomes an upright '/',
// an italic backslash an upright 'l', in the context's current font.
void ReplaceSlantedStrokes(CharRecord& record, const RecognitionContext& context);

// Adds every well-matched glyph of the record's first reading to the cache.
void LearnGlyphSamples(const ImageView& glyphView, CharRecord& record, const RecognitionContext& context,
                       PageGlyphCache& cache);

}  // namespace ocr
