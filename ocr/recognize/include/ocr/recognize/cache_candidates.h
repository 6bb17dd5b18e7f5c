// Candidates from the readings of near cached glyphs: the models those
// glyphs were read as, the same characters in the fonts the context
// favours, and the characters those readings are often confused with.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/recognize/page_glyph_cache.h"

namespace ocr {

class CandidateSet;
class ODocument;
class RecognitionContext;

// Fills `set` from `matches` (as PageGlyphCache::Find left them); 0.
int32_t SelectCandidatesFromCache(CandidateSet& set, const ODocument* document, const PageGlyphCache& cache,
                                  const std::vector<CacheMatch>& matches, const RecognitionContext& context);

}  // namespace ocr
