#pragma once
// Several images written as the pages of one TIFF file.

#include <cstdint>
#include <vector>

#include "imagekit/image.h"

namespace imagekit {

// Each page keeps its own resolution and TIFF compression (Group 4 needs a
// 1-bit page). False when a page is empty or cannot be encoded.
bool EncodeMultiPageTiff(const std::vector<const Image*>& pages, std::vector<std::uint8_t>& out);

// The number of pages of a TIFF file held in memory (0 when unreadable), and
// one page of it.
int CountTiffPages(const std::uint8_t* data, std::size_t size);
bool DecodeTiffPage(const std::uint8_t* data, std::size_t size, int page, Image& out);

}  // namespace imagekit
