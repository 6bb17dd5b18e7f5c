// Reading a run of pieces that may hold several glyphs (touching or broken
// letters): the pieces are grouped into column clusters, the best way to
// cut the clusters into glyphs is searched, and the result becomes one
// record whose reading spans the whole run, or an unresolved box (kind 7)
// for the second pass.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace ocr {

struct CharRecord;
struct LineWork;

// Reads pieces first..last. With `out` the record goes there; without, it
// is appended to the region's last line (a rule directly, anything else
// through the appender, whose verdict is not acted upon). 0, or -5 when
// cancelled.
int32_t RecognizePieceRun(LineWork& work, CharRecord* out, int32_t first, int32_t last);

// The cut of consecutive boxes (each a range of pieces) into glyphs whose
// readings fit best: every group of boxes the run cache allows is read
// once, and the path whose squared penalised fits sum lowest becomes the
// record's reading, one glyph match per group. The record has no reading
// when no path reads through. 0, or -5 when cancelled.
int32_t ReadBoxSequence(LineWork& work, const std::vector<std::pair<int32_t, int32_t>>& boxes, CharRecord& record);

}  // namespace ocr
