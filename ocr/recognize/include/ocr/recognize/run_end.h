// How far the next record of a line reaches when a run of pieces did not
// read well as one glyph, and the correction of a box's fit by the number
// of ink pieces it holds against the number its glyph models expect.
#pragma once

#include <cstdint>

namespace ocr {

struct CharRecord;
struct LineWork;

// Reads pieces first..S for every end S from `last` down to the last piece
// of the first piece's component, scores each reading by its fit and the
// gap after it, and returns the best end with its reading in `out`. When no
// end can be scored, the end is found from the shapes of the pieces; a
// reading without hypothesis or fitting worse than the outlier limit is
// then marked unrecognised. -5 when cancelled.
int32_t ChooseRunEnd(LineWork& work, CharRecord& out, int32_t first, int32_t last);

// Lowers the fit of readings whose glyph models expect fewer ink pieces
// than the box has (0.027 x (1 - 2^-n) for n extra pieces per glyph) and
// eases a broken italic "!". Always 0.
int32_t AdjustForPieceCount(CharRecord& record, int32_t pieces);

// The 33 characters a run is never cut after on its own reading: they are
// too easily parts of other glyphs.
bool IsExcludedRunEnd(char16_t c);

}  // namespace ocr
