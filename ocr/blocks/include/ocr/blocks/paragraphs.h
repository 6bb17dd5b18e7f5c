// The paragraphs of a text block: where they start, the blank lines between
// them, and one record per paragraph with its indents and spacing.
#pragma once

#include <cstdint>

namespace ocr {

class PageRegion;

// Cuts the block's lines into paragraphs: ends each paragraph's last line
// with a line break, inserts an empty line for every further blank line of
// a large gap, writes the region's paragraph records and every line's
// paragraph index. Always 0.
int32_t BuildParagraphs(PageRegion& region);
// Measures the line spacing of each run of lines of one paragraph into its
// record. Always 0.
int32_t MeasureParagraphs(PageRegion& region);

}  // namespace ocr
