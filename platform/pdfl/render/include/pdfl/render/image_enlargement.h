// An image drawn larger than its own pixels (a 200 dpi scan on a 300 dpi
// page), resampled to the device pixels it covers with a cubic kernel.
// Splash enlarges by a factor under four with a bilinear blend: a stroke
// one or two scan pixels wide comes out unevenly grey and wider than it
// was, which is what the OCR then has to read. The cubic kernel keeps the
// edges as steep as the scan had them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace pdfl::render {

// Where an enlarged image lands: the device pixels it covers, the device
// position of its top left corner, and device pixels per image pixel.
struct Enlargement {
  int left = 0, top = 0, width = 0, height = 0;
  double origin_x = 0, origin_y = 0;
  double scale_x = 1, scale_y = 1;
};

// The enlargement of an image of width x height pixels under the device
// matrix `ctm` (y down), in a bitmap of the given sides; nullopt when the
// image is turned, mirrored, not enlarged on both axes by more than a
// pixel, enlarged four times or more (there Splash keeps the pixels square,
// which a drawing of a few pixels wants), or would cover far more pixels
// than the bitmap has.
std::optional<Enlargement> PlanEnlargement(const std::array<double, 6>& ctm, int width, int height,
                                           int bitmap_width, int bitmap_height);

// `samples` (width x height pixels of `comps` bytes, rows packed) at the
// size and position of `plan`, rows packed.
std::vector<std::uint8_t> EnlargeSamples(const std::uint8_t* samples, int width, int height, int comps,
                                         const Enlargement& plan);

}  // namespace pdfl::render
