// Which reading of one glyph stands: the one by the fonts the recognition
// context voted for, or the one by the whole pack.
#pragma once

#include "ocr/model/page.h"

namespace ocr {

// Whether the context's fonts fit the glyph well enough that the whole
// pack is not asked.
bool ContextReadingIsGood(const CharRecord& fromContext);

// Whether they fit it at least fairly: such a reading is only in doubt.
bool ContextReadingIsFair(const CharRecord& fromContext);

// Whether the whole pack's reading of a glyph replaces the context's one.
bool BetterThanContext(const CharRecord& full, const CharRecord& fromContext);

}  // namespace ocr
