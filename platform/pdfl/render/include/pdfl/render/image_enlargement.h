// An image drawn larger than its own pixels (a 200 dpi scan on a 300 dpi
// page), resampled to the device pixels it covers with a cubic kernel.
// Splash enlarges by a factor under four with a bilinear blend: a stroke
// one or two scan pixels wide comes out unevenly grey and wider than it
// was, which is what the OCR then has to read. A cubic kernel keeps the
// edges as steep as the scan had them. A grey or colour scan carries its
// compression's ringing and noise next to every stroke, which a sharp
// kernel amplifies into halos and specks; it gets a softer cubic that
// still keeps strokes dark but overshoots far less.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "pdfl/render/image_placement.h"

namespace pdfl::render {

// Where an enlarged image lands.
using Enlargement = ImagePlacement;

// The enlargement of an image of width x height pixels under the device
// matrix `ctm` (y down), in a bitmap of the given sides; nullopt when the
// image is turned, mirrored, not enlarged on both axes by more than a
// pixel, enlarged four times or more (there Splash keeps the pixels square,
// which a drawing of a few pixels wants), or would cover far more pixels
// than the bitmap has.
std::optional<Enlargement> PlanEnlargement(const std::array<double, 6>& ctm, int width, int height,
                                           int bitmap_width, int bitmap_height);

// The cubic an enlargement is made with: sharp (Catmull-Rom) for an image
// of two levels, whose edges are exact, soft (Mitchell-Netravali, B = C =
// 1/3) for one of many levels, whose edges carry noise.
enum class EnlargementKernel { kSharp, kSoft };

// `samples` (width x height pixels of `comps` bytes, rows packed) at the
// size and position of `plan`, rows packed.
std::vector<std::uint8_t> EnlargeSamples(const std::uint8_t* samples, int width, int height, int comps,
                                         const Enlargement& plan, EnlargementKernel kernel);

}  // namespace pdfl::render
