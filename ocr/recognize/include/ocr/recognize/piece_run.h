// Reading a run of pieces that may hold several glyphs (touching or broken
// letters): the pieces are grouped into column clusters, the best way to
// cut the clusters into glyphs is searched, and the result becomes one
// record whose reading spans the whole run, or an unresolved box (kind 7)
// for the second pass.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ocr/recognize/component_grouping.h"

namespace ocr {

struct CharRecord;
struct LineWork;

// Reads pieces first..last. With `out` the record goes there; without, it
// is appended to the region's last line (a rule directly, anything else
// through the appender, whose verdict is not acted upon). 0, or -5 when
// cancelled.
int32_t RecognizePieceRun(LineWork& work, CharRecord* out, int32_t first, int32_t last);

// Searches the ways to cut a sequence of boxes (each a range of the line's
// pieces, `areas` their ink; `boxes` ends with a closing pair) into glyphs
// of one or more consecutive boxes, each group read once through the run
// cache. `readings` receives the complete cuts followed by the working one.
// 0, or -5 when cancelled.
int32_t RecognizeBoxSequence(LineWork& work, GroupPaths& readings, const GroupIndexPairs& boxes,
                             const std::vector<OSimpleArea>& areas);

// The record's readings from the cuts found: every combination of the
// groups' readings, one glyph match per group, best first; its counter
// becomes the number of cuts.
void BuildRecordFromSequence(LineWork& work, const GroupPaths& readings, const GroupIndexPairs& boxes,
                             CharRecord& record);

}  // namespace ocr
