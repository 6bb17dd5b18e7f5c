#pragma once
// Small images made in the tests, with every pixel known.

#include <cstdlib>

#include "imagekit/image.h"

namespace testimages {

using imagekit::Image;
using imagekit::Rgb;

// Colour of pixel (x, y) in the 24-bit test picture: all distinct.
inline Rgb ColourAt(int x, int y) {
  return Rgb::Of(static_cast<std::uint8_t>(x * 37 + y * 5), static_cast<std::uint8_t>(200 - y * 41),
                 static_cast<std::uint8_t>(x * 11 + 90));
}

inline Image Colour(int w, int h) {
  Image img;
  img.Create(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.SetPixelColor(x, y, ColourAt(x, y));
  return img;
}

// 8 bits with a small non-grey palette.
inline Image Paletted(int w, int h) {
  Image img;
  img.Create(w, h, 8);
  img.SetPalette({Rgb::Of(255, 0, 0), Rgb::Of(0, 128, 0), Rgb::Of(10, 20, 250), Rgb::Of(255, 255, 0), Rgb::Of(1, 2, 3)});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.SetPixelIndex(x, y, (x + 2 * y) % 5);
  return img;
}

inline Image Grey(int w, int h) {
  Image img;
  img.Create(w, h, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.SetPixelIndex(x, y, (x * 29 + y * 53) % 256);
  return img;
}

inline Image Bilevel(int w, int h) {
  Image img;
  img.Create(w, h, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.SetPixelIndex(x, y, (x * x + y) % 3 == 0 ? 1 : 0);
  return img;
}

// Largest difference of any channel of any pixel; -1 when the sizes differ.
inline int MaxDifference(const Image& a, const Image& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const Rgb p = a.GetPixelColor(x, y), q = b.GetPixelColor(x, y);
      worst = std::max({worst, std::abs(p.red - q.red), std::abs(p.green - q.green), std::abs(p.blue - q.blue)});
    }
  return worst;
}

}  // namespace testimages
