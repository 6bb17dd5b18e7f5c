// The question the block analysis asks the recognition about a run of
// characters: does it read as a word of the language?
#pragma once

#include <functional>

namespace ocr {

struct CharRecord;

// The best-reading search over the records [first, last): true when the
// run's best reading is plausible as a whole. It may move each record's
// chosen reading to the front (with `applyPartial` also for a run that only
// partly reads). An empty search finds nothing plausible.
using WordSearch = std::function<bool(CharRecord* first, CharRecord* last, bool applyPartial)>;

}  // namespace ocr
