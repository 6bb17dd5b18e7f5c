/*
 * Holds one decoded picture and measures or paints it for a device. Loading from a path or a
 * stream ends in LoadFromMemory, which replaces picture_; the size methods and Draw then read it,
 * giving zero sizes or painting nothing when it is empty. Pixel sizes go through hundredths of a
 * millimetre, so they are rounded twice on the way to the device.
 */
#include "imagekit/picture_loader.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace imagekit {

// Rounds to nearest, halves away from zero, with a 64-bit product so that the multiplication
// cannot overflow. For -5 * 1 / 2 the magnitude is (5 + 1) / 2 = 3, so the result is -3. A zero
// denominator gives -1.
std::int32_t MulDiv(std::int32_t value, std::int32_t numerator, std::int32_t denominator) {
  if (denominator == 0) return -1;
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = std::llabs(static_cast<long long>(denominator)) / 2;
  const bool negative = (product < 0) != (denominator < 0);
  const long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(denominator));
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

bool PictureLoader::LoadFromResource(unsigned) { return false; }

bool PictureLoader::LoadFromPath(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  return LoadFromStream(file);
}

bool PictureLoader::LoadFromStream(std::istream& stream) {
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  return LoadFromMemory(bytes.data(), bytes.size());
}

// Returns true even when nothing was decoded; a failure shows only as an empty picture_.
bool PictureLoader::LoadFromMemory(const std::uint8_t* data, std::size_t size) {
  picture_.reset();  // the old picture goes before the new one is decoded
  auto image = std::make_unique<Image>();
  if (data != nullptr && size > 0 && image->Decode(data, size, ImageType::Unknown)) picture_ = std::move(image);
  return true;
}

void PictureLoader::GetSizeHimetric(std::int32_t& width, std::int32_t& height) {
  width = 0;
  height = 0;
  if (!picture_) return;
  width = MulDiv(picture_->Width(), kHimetricPerInch, kScreenDpi);
  height = MulDiv(picture_->Height(), kHimetricPerInch, kScreenDpi);
  lastResult_ = 0;
}

PictureSize PictureLoader::GetSizeInPixels(const PictureDevice* device) const {
  if (!picture_) return {};
  const PictureDevice screen;
  const PictureDevice& d = device ? *device : screen;
  const std::int32_t w = MulDiv(picture_->Width(), kHimetricPerInch, kScreenDpi);
  const std::int32_t h = MulDiv(picture_->Height(), kHimetricPerInch, kScreenDpi);
  // Example: 1000 units on a surface 1920 pixels and 480 mm wide give 1000 * 1920 / 48000 = 40
  // pixels. A surface of 0 mm gives -1, which Draw treats as nothing to paint.
  if (d.mapMode >= kMmLoMetric && d.mapMode <= kMmTwips) {
    // Measured as in HIMETRIC mode, whose window is the surface in
    // hundredths of a millimetre and whose viewport is the same in pixels.
    return {MulDiv(w, std::abs(d.widthPixels), std::abs(d.widthMm) * 100),
            MulDiv(h, std::abs(d.heightPixels), std::abs(d.heightMm) * 100)};
  }
  return {MulDiv(w, d.logPixelsX, kHimetricPerInch), MulDiv(h, d.logPixelsY, kHimetricPerInch)};
}

bool PictureLoader::Draw(const PictureDevice* device, PictureRect dest) {
  if (!picture_) return true;
  // An all-zero rectangle asks for the picture's own size at the origin.
  if (dest.left == 0 && dest.top == 0 && dest.right == 0 && dest.bottom == 0) {
    const PictureSize size = GetSizeInPixels(device);
    dest = {0, 0, size.width, size.height};
  }
  if (device == nullptr || device->canvas == nullptr) return true;
  const int width = dest.right - dest.left;
  const int height = dest.bottom - dest.top;
  if (width <= 0 || height <= 0) return true;
  // Works on a copy, because conversion and scaling change the image in place. Going to 24 bits
  // first lets the bilinear filter blend colours rather than palette indexes.
  Image scaled = *picture_;
  if (scaled.Bpp() != 24) scaled.IncreaseBpp(24);
  if ((scaled.Width() != width || scaled.Height() != height) &&
      !scaled.Resample(width, height, ResampleFilter::Bilinear))
    return true;
  device->canvas->Paste(scaled, dest.left, dest.top);
  return true;
}

}  // namespace imagekit
