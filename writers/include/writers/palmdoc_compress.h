// PalmDOC compression of one text record of a Mobipocket book.
//
// The parse is greedy and fully determined (longest back reference first,
// nearest start among equal lengths, never overlapping the current position,
// at most 2047 bytes back), so the compressed size of every record, and with
// it every record offset in a book, is reproducible byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Compresses `size` bytes starting at `data` from an empty history. Returns
// false, with `out` emptied, when no working memory could be obtained; the
// caller must then treat the record as failed rather than store it empty.
bool PalmDocCompress(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);
