#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdfl/render/render_request.h"

namespace pdfl::render::testing {

// A tightly packed image: rows top first, `channels` bytes a pixel.
struct Image {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<std::uint8_t> pixels;

  const std::uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * channels]; }
};

// A fixture from tests/platform/pdfl/render/data.
std::string FixturePath(const std::string& name);

// A private folder for one test, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The full path of a program on PATH, or empty.
std::string FindProgram(const std::string& name);

// Runs a shell command; returns its exit status.
int Run(const std::string& command);

// Reads a binary PPM (P6) or PGM (P5) file; an empty image when unreadable.
Image ReadPnm(const std::string& path);

// The image a renderer wrote into `buffer` for `request`, without row padding.
Image FromBuffer(const std::vector<std::uint8_t>& buffer, const RenderRequest& request);

// Part of an image (clipped to it).
Image Crop(const Image& image, int left, int top, int width, int height);

// Share of bytes that differ by more than `threshold`.
double ShareDiffering(const Image& a, const Image& b, int threshold);

// Pixels in the rectangle (device pixels, half-open) that are not white.
int InkedPixels(const Image& image, int left, int top, int right, int bottom);

}  // namespace pdfl::render::testing
