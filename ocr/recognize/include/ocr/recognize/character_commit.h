// Committing a recognised character: it joins the region's last line, its
// well-matched glyph samples teach the page glyph cache, and when the
// context reports the end of a run of characters the run is re-read as a
// word; its characters are then sent back (first pass) when a glyph fits
// badly, or validated.
#pragma once

#include <cstdint>

#include "ocr/model/page.h"

namespace ocr {

class RecognitionContext;
struct WordReadingTask;

// Results of CommitCharacter.
enum CommitResult : int32_t {
  kCommitAppended = 0,   // no run was re-chosen
  kCommitValidated = 3,  // the run was re-chosen and validated
  kCommitRejected = 4,   // the run was not re-chosen, or a character was sent back
};

// Appends `record` to the region's last line (moved from; a region without
// lines leaves it with the caller) and follows the run. `lineEnd` closes
// the line: the context is copied into `saved`, which must then be given.
int32_t CommitCharacter(WordReadingTask& task, CharRecord& record, PageRegion* region, RecognitionContext* context,
                        bool lineEnd, RecognitionContext* saved, bool learn);

// Whether a glyph match fits badly enough to look at its character again:
// its shape distance beyond the fair limit (tightened for 'B', 'R' and 'H'),
// its penalised distance more than 1.34 times its shape distance, or a
// middling fit on ink much wider than its letter at that height (two
// letters joined, as "cl" read 'd').
bool FitsBadly(const GlyphMatch& match);

}  // namespace ocr
