// Classification of one glyph box into one character: the page glyph cache
// first, then the fonts the context voted for (small or pale glyphs), then
// the candidates near cached glyphs suggest, then every model through the
// zone window. The result is priced by the height the context expects,
// may swap a letter for its case partner, feeds the context and, when
// confident, enters the cache.
#pragma once

#include <atomic>
#include <cstdint>

#include "ocr/model/page.h"

namespace ocr {

class ImageView;
class PageGlyphCache;
class RecognitionContext;

// What a recognition job shares with the classifier: the page (its document
// and image), the page glyph cache, and counters kept for the statistics.
struct GlyphRecognitionTask {
  OPage* page = nullptr;
  PageGlyphCache* cache = nullptr;
  std::atomic<int32_t> glyphsClassified{0};
  std::atomic<int32_t> fastClassified{0};
  std::atomic<int32_t> confidentClassified{0};
  std::atomic<int32_t> doubtfulClassified{0};
  std::atomic<int32_t> cacheHits{0};
};

// Classifies the ink of the view's rectangle. With `out` the result goes
// there and nothing else changes; without, it feeds the context and is
// appended to the region's last line. The view may be given an enlarged
// image of its own. Always 0.
int32_t RecognizeGlyph(PageRegion* region, RecognitionContext* context, GlyphRecognitionTask& task, ImageView& view,
                       CharRecord* out, bool skipContextShortcut);

// The view over a copy of its image twice as large, grey on white with the
// contrast stretched to 255: small glyphs are measured at that size.
void EnlargeViewTwice(ImageView& view);

}  // namespace ocr
