// Base lines under the lines of a text block, and the line pitch and
// spacing of a run of its lines.
#pragma once

#include <cstdint>

namespace ocr {

class PageRegion;
struct TextParagraph;

// Each line's base line: the mean bottom of its good glyphs that rest on
// the base line, else of all its glyphs, else -1.0 (no glyph). Always 0.
int32_t EstimateLineBaselines(PageRegion& region);

// The typical pitch of the lines first..last (negative: the block's first,
// its last) and its ratio to the font's own line height. With a record it
// writes the record's spacing, pitch and space after; without one the
// region's spacing, pitch and paragraph spacing. A block without a font
// size has nothing to measure against and is left as it is. Always 0.
int32_t EstimateLineSpacing(PageRegion& region, int32_t first, int32_t last, TextParagraph* record);

}  // namespace ocr
