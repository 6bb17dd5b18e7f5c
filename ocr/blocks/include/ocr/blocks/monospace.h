// Whether a text block is set in a monospaced font: the centres of its
// glyphs fall on a regular grid.
#pragma once

#include <cstdint>

namespace ocr {

class PageRegion;

// 255 when the block's glyph centres keep one pitch, else 0. Changes
// nothing.
uint8_t IsMonospacedBlock(const PageRegion& region);
// Takes out the spaces the word gaps put inside a run of monospaced glyphs
// set in a block of another face (a name in typewriter type within a
// paragraph, a code line the block's face did not fit): the pens of the
// block's face see the wide blanks around a typewriter 'i' or 't' as word
// gaps. A run is a stretch of a line whose glyph centres advance by whole
// pitches, one pitch whatever the glyphs' widths, narrow and wide glyphs
// alike; a word of narrow glyphs keeps a typewriter cell of the block's size.
// In a run, an advance of one pitch holds no space and one of more holds one. Returns the spaces taken out and put in.
int32_t JoinFixedPitchRuns(PageRegion& region);
// Erases from every line what the space analysis inserted: every element
// that is neither recognised nor an underlined space. Always 0.
int32_t StripNonCharacterElements(PageRegion& region);

}  // namespace ocr
