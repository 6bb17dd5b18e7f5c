// Reading the character a glyph view shows when it may hold more than one
// ink component: a broken letter, a letter with its dot or accent, a letter
// touching a fragment of its neighbour. The components are gathered in
// chains that overlap horizontally and grouped by the component grouping
// search; the best groupings become the readings of one character.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/model/geometry.h"
#include "ocr/model/page.h"
#include "ocr/recognize/component_grouping.h"

namespace ocr {

class ImageView;
class RecognitionContext;
struct WordReadingTask;

// Reads the view (whose image may be enlarged and whose rectangle ends on
// the ink box). With `out` the result is assigned there; without, it is
// committed to the region. Callers that read parts of one glyph several
// times pass `componentBoxes` and `groupResults`: the first such call
// fills them with the glyph's components and delivers nothing; later calls
// reuse the readings of groups met before. 0, or -5 when cancelled.
int32_t RecognizeGlyphView(RecognitionContext* context, GroupTable* groupResults, WordReadingTask& task,
                           ImageView& view, PageRegion* region, CharRecord* out, std::vector<ORectD>* componentBoxes);

}  // namespace ocr
