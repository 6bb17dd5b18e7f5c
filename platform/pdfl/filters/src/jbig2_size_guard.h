#pragma once
// A look at the sizes a JBIG2 stream declares, before a decoder allocates
// bitmaps and tables for them or skips data that is not there.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pdfl::filters::internal {

// False when a page, region, pattern dictionary or symbol dictionary of the
// segments declares more than maxPixels pixels (or entries), or a custom
// Huffman table would need an unbounded number of lines. Segments after one
// of unknown length are not looked at; a truncated header ends the look.
// out receives a copy of the segments in which a last segment that claims
// more bytes than remain is cut to what remains.
bool PrepareJbig2Segments(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                          std::vector<std::uint8_t>& out);

}  // namespace pdfl::filters::internal
