/*
 * Draws small grey test pages in memory, encodes them as PNG and saves them in one write. The
 * plain page and the per-metre page share one drawing; the latter then patches the resolution
 * inside the encoded bytes. Each writer returns false as soon as drawing, encoding or saving
 * fails.
 */
#include "page_files.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "imagekit/image.h"

namespace ocr_test {
namespace {

bool Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so the file is closed even after a short write, and its result counts
  // because buffered bytes may fail only then.
  return std::fclose(f) == 0 && ok;
}

bool Encode(int width, int height, int dpi, std::vector<std::uint8_t>& out) {
  imagekit::Image image;
  if (!image.Create(width, height, 8)) return false;
  image.Clear(255);
  // The bar is three rows thick from a third of the way down: rows 13 to 15 on a page 40 high. The
  // second test keeps it inside very low pages.
  for (int y = height / 3; y < height / 3 + 3 && y < height; ++y)
    for (int x = 2; x < width - 2; ++x) image.SetPixelIndex(x, y, 0);
  image.SetXDpi(dpi);
  image.SetYDpi(dpi);
  return image.Encode(imagekit::ImageType::Png, out);
}

void Put32(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace

bool WritePagePng(const std::string& path, int width, int height, int dpi) {
  std::vector<std::uint8_t> bytes;
  return Encode(width, height, dpi, bytes) && Save(path, bytes);
}

bool WriteStrokesPagePng(const std::string& path, int width, int height, int dpi, int firstStroke) {
  imagekit::Image image;
  if (!image.Create(width, height, 8)) return false;
  image.Clear(255);
  for (int y = 0; y < height; ++y) {
    image.SetPixelIndex(firstStroke, y, 0);
    image.SetPixelIndex(firstStroke + 1, y, 160);
    image.SetPixelIndex(firstStroke + 2, y, 0);
  }
  image.SetXDpi(dpi);
  image.SetYDpi(dpi);
  std::vector<std::uint8_t> bytes;
  return image.Encode(imagekit::ImageType::Png, bytes) && Save(path, bytes);
}

bool WritePagePngPerMetre(const std::string& path, int width, int height, unsigned perMetre) {
  std::vector<std::uint8_t> bytes;
  if (!Encode(width, height, 300, bytes)) return false;
  // Rewrites the pHYs chunk's two values and its CRC.
  for (size_t i = 8; i + 12 <= bytes.size();) {
    // A chunk is a four-byte big-endian length, a four-byte type, the data and a four-byte CRC;
    // the walk starts after the 8-byte signature.
    const unsigned length = (bytes[i] << 24) | (bytes[i + 1] << 16) | (bytes[i + 2] << 8) | bytes[i + 3];
    if (std::memcmp(&bytes[i + 4], "pHYs", 4) == 0 && length == 9) {
      Put32(&bytes[i + 8], perMetre);
      Put32(&bytes[i + 12], perMetre);
      // The CRC covers type and data, 4 + 9 = 13 bytes, and sits at 8 + 9 = 17, so it must be
      // computed after both values are written.
      Put32(&bytes[i + 17], static_cast<unsigned>(crc32(0, &bytes[i + 4], 13)));
      return Save(path, bytes);
    }
    i += 12 + length;
  }
  return false;
}

}  // namespace ocr_test
