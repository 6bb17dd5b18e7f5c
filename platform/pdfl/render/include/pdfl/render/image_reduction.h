// An image drawn smaller than its own pixels (a 400 dpi scan on a 300 dpi
// page, a large picture shown small), averaged over the device pixels it
// covers. Splash reduces with boxes of whole image pixels whose size
// varies along the row: from 4 to 3 pixels, one device pixel in three is a
// single scan pixel taken alone and the others average two. A thin stroke
// then comes out black or half grey depending on where it falls, and a
// pattern finer than the device pixels turns into full black and white.
// Here each device pixel is the mean of the image area it covers, pixels
// cut by its edge counted by the share that lies inside.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "pdfl/render/image_placement.h"

namespace pdfl::render {

// The reduction of an image of width x height pixels under the device
// matrix `ctm` (y down); nullopt when the image is turned, mirrored, or not
// smaller on both axes by more than a pixel.
std::optional<ImagePlacement> PlanReduction(const std::array<double, 6>& ctm, int width, int height);

// Reads the next image row (width x comps bytes) into its argument; false
// when the data has ended.
using RowSource = std::function<bool(std::uint8_t*)>;

// The image, its rows read in order from `next_row` (every one of them, as
// an inline image's data must be read to its end; rows past the end of the
// data are paper white), averaged to the size and position of `plan`, rows
// packed.
std::vector<std::uint8_t> ReduceRows(int width, int height, int comps, const ImagePlacement& plan,
                                     const RowSource& next_row);

}  // namespace pdfl::render
