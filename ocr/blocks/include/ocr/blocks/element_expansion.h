// The last reshaping of a block's lines before output: one element per
// character, as the output creators read them.
#pragma once

#include <cstdint>

namespace ocr {

class PageRegion;

// Per line: an underlined space becomes one underlined space per blank it
// stands for; an element read as several glyphs becomes one element per
// glyph; two neighbouring quote marks become one double quote, a run of
// short hyphens one dash; readings past the sixth are dropped. Always 0.
int32_t ExpandElements(PageRegion& region);

}  // namespace ocr
