// Reads PNG files for comparisons, as 8-bit RGB (or the stored 16-bit samples).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
  int width = 0;
  int height = 0;
  int channels = 0;  // 3 for RGB reads; as stored for raw reads
  int bitDepth = 8;
  std::vector<std::uint8_t> pixels;
};

// Palette, grey and low depths expanded, 16 bits cut to 8: three bytes a pixel.
bool ReadPngAsRgb(const std::string& path, RgbImage* out);
// Samples as stored (16-bit samples high byte first), only depths 8 and 16.
bool ReadPngRaw(const std::string& path, RgbImage* out);
