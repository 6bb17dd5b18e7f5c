// Where an upright image drawn at a scale other than its own lands on the
// device, for the renderer's own resampling of scans and pictures.
#pragma once

#include <array>
#include <optional>

namespace pdfl::render {

// The device pixels an image covers, the device position of its top left
// corner, and device pixels per image pixel.
struct ImagePlacement {
  int left = 0, top = 0, width = 0, height = 0;
  double origin_x = 0, origin_y = 0;
  double scale_x = 1, scale_y = 1;
};

// The placement of an image of width x height pixels under the device
// matrix `ctm` (y down); nullopt when the image is turned, mirrored, empty
// or lands absurdly far or large.
std::optional<ImagePlacement> UprightPlacement(const std::array<double, 6>& ctm, int width, int height);

}  // namespace pdfl::render
