// Whether a text block is set in a monospaced font: the centres of its
// glyphs fall on a regular grid.
#pragma once

#include <cstdint>

namespace ocr {

class PageRegion;

// 255 when the block's glyph centres keep one pitch, else 0. Changes
// nothing.
uint8_t IsMonospacedBlock(const PageRegion& region);
// Erases from every line what the space analysis inserted: every element
// that is neither recognised nor an underlined space. Always 0.
int32_t StripNonCharacterElements(PageRegion& region);

}  // namespace ocr
