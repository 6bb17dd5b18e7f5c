// Writes PNG files: grey or RGB, 8 or 16 bits a sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 grey, 3 RGB
  int bitDepth = 8;  // 8 or 16 (16-bit samples stored high byte first)
  std::vector<std::uint8_t> pixels;  // rows top first, no padding
};

// Written to a temporary name beside the target and moved into place.
// Returns false (and leaves nothing behind) when it cannot be written.
bool WritePng(const std::string& path, const PngImage& image);
