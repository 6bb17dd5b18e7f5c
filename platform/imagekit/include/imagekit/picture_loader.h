#pragma once
// Holds at most one decoded picture, loaded from a file, an open stream or
// bytes in memory, and reports its size in HIMETRIC units (hundredths of a
// millimetre) the way the OLE picture service does for bitmaps: pixels at the
// screen's 96 dpi, whatever resolution the file records.
//
// Every load that reaches the decoder first lets go of the held picture and
// answers true even when nothing could be decoded; callers learn whether a
// picture was decoded from IsLoaded() or a size of 0 by 0. A load that stops
// earlier (a file that cannot be opened) changes nothing.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "imagekit/image.h"

namespace imagekit {

// HIMETRIC units per inch, and the screen resolution pictures are measured at.
constexpr int kHimetricPerInch = 2540;
constexpr int kScreenDpi = 96;

// Mapping modes of a device (logical units to device pixels).
enum MapMode : int {
  kMmText = 1,  // logical units are pixels
  kMmLoMetric = 2,
  kMmHiMetric = 3,
  kMmLoEnglish = 4,
  kMmHiEnglish = 5,
  kMmTwips = 6,
  kMmIsotropic = 7,
  kMmAnisotropic = 8,
};

// A drawing surface: a canvas, its logical pixels per inch, its mapping mode
// and its surface in millimetres and in pixels, by which the fixed-scale
// modes (kMmLoMetric .. kMmTwips) map.
struct PictureDevice {
  Image* canvas = nullptr;
  int logPixelsX = kScreenDpi;
  int logPixelsY = kScreenDpi;
  int mapMode = kMmText;
  int widthMm = 0;
  int heightMm = 0;
  int widthPixels = 0;
  int heightPixels = 0;
};

struct PictureRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct PictureSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// (value * numerator / denominator) to the nearest integer, halves away from zero.
std::int32_t MulDiv(std::int32_t value, std::int32_t numerator, std::int32_t denominator);

class PictureLoader {
 public:
  PictureLoader() = default;
  PictureLoader(const PictureLoader&) = delete;
  PictureLoader& operator=(const PictureLoader&) = delete;

  // This program ships no picture resources: always false, nothing changes.
  bool LoadFromResource(unsigned id);
  // False when the file cannot be opened; otherwise LoadFromStream's result.
  bool LoadFromPath(const std::string& path);
  // Reads from the stream's current position to its end. Always true.
  bool LoadFromStream(std::istream& stream);
  bool LoadFromMemory(const std::uint8_t* data, std::size_t size);
  void Unload() { picture_.reset(); }

  bool IsLoaded() const { return picture_ != nullptr; }
  const Image* Picture() const { return picture_.get(); }

  // 0 by 0 when nothing is held.
  void GetSizeHimetric(std::int32_t& width, std::int32_t& height);
  // In device pixels of `device`, or of the 96-dpi screen when null. A
  // device in a fixed-scale mapping mode measures by its surface (pixels per
  // hundredth of a millimetre); any other by its logical pixels per inch.
  PictureSize GetSizeInPixels(const PictureDevice* device) const;
  // Stretches the whole picture into `dest` on the device's canvas; an
  // all-zero rectangle draws it at the origin at its pixel size. Always true.
  bool Draw(const PictureDevice* device, PictureRect dest);

  std::int32_t lastResult() const { return lastResult_; }

 private:
  std::unique_ptr<Image> picture_;
  std::int32_t lastResult_ = 0;
};

}  // namespace imagekit
