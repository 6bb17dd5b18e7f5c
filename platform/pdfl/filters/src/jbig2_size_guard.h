#pragma once
// A look at the sizes a JBIG2 stream declares, before a decoder allocates
// bitmaps and tables for them.

#include <cstddef>
#include <cstdint>

namespace pdfl::filters::internal {

// False when a page, region, pattern dictionary or symbol dictionary of the
// segments declares more than maxPixels pixels (or entries), or a custom
// Huffman table would need an unbounded number of lines. Segments after one
// of unknown length are not looked at; a truncated header ends the look.
bool Jbig2SizesWithinLimit(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels);

}  // namespace pdfl::filters::internal
