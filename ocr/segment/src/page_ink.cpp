#include "ocr/segment/page_ink.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ocr/model/image.h"

namespace ocr {

PageInk::PageInk(const OImage& image, OColor background, bool grey, const ORect& measured)
    : width_(std::max(image.width, 0)), height_(std::max(image.height, 0)) {
  contrast_.resize(static_cast<size_t>(width_) * height_);
  auto contrast = [&](const OColor& p) {
    return static_cast<uint8_t>(grey ? GrayDistance(p, background) : MaxChannelDistance(p, background));
  };
  if ((image.format == kFormatGrey || image.format == kFormatBilevel) && image.HasPixels()) {
    // One channel: each of the 256 levels is measured once.
    uint8_t of[256];
    for (int v = 0; v < 256; ++v) of[v] = contrast(OColor::Grey(static_cast<uint8_t>(v)));
    // A one-bit row's whole bytes are written eight contrasts at a time.
    uint8_t eight[256][8];
    if (image.format == kFormatBilevel)
      for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k) eight[b][k] = of[(b & (0x80 >> k)) ? 255 : 0];
    for (int32_t y = 0; y < height_; ++y) {
      uint8_t* out = contrast_.data() + static_cast<size_t>(y) * width_;
      const uint8_t* row = image.Row(y);
      if (image.format == kFormatGrey) {
        for (int32_t x = 0; x < width_; ++x) out[x] = of[row[x]];
      } else {
        int32_t x = 0;
        for (; x + 8 <= width_; x += 8) std::memcpy(out + x, eight[row[x / 8]], 8);
        for (; x < width_; ++x) out[x] = of[(row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0];
      }
    }
  } else if (image.format == kFormatColour && (image.bitsPerPixel == 24 || image.bitsPerPixel == 32) &&
             image.HasPixels()) {
    ColourContrasts(image, background, grey);
  } else {
    for (int32_t y = 0; y < height_; ++y) {
      uint8_t* out = contrast_.data() + static_cast<size_t>(y) * width_;
      for (int32_t x = 0; x < width_; ++x) out[x] = contrast(image.GetPixel(x, y));
    }
  }
  const int32_t top = std::max(measured.top, 0), left = std::max(measured.left, 0);
  const int32_t right = std::min(measured.right, width_ - 1), bottom = std::min(measured.bottom, height_ - 1);
  int best = 0;
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = left; x <= right; ++x) best = std::max(best, Contrast(x, y));
  maxContrast_ = best;
  half_ = 0.5 * maxContrast_;
}

// True-colour rows read straight, each channel's distances looked up: the
// general pixel reader and the distance call per pixel were most of the
// page scan's cost on colour pages. Against a grey background both measures
// compare the blue byte; against a coloured one the grey measure compares
// weighted greys and the other takes the largest channel distance.
void PageInk::ColourContrasts(const OImage& image, OColor background, bool grey) {
  const int32_t step = image.bitsPerPixel / 8;
  uint8_t blue[256], green[256], red[256];
  const int reference = background.kind == kColorRgb && grey ? background.ToGray() : background.blue;
  for (int v = 0; v < 256; ++v) {
    blue[v] = static_cast<uint8_t>(std::abs(v - reference));
    green[v] = static_cast<uint8_t>(std::abs(v - background.green));
    red[v] = static_cast<uint8_t>(std::abs(v - background.red));
  }
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* out = contrast_.data() + static_cast<size_t>(y) * width_;
    const uint8_t* p = image.Row(y);
    if (background.kind != kColorRgb) {
      for (int32_t x = 0; x < width_; ++x, p += step) out[x] = blue[p[0]];
    } else if (grey) {
      for (int32_t x = 0; x < width_; ++x, p += step) out[x] = blue[OColor::Rgb(p[2], p[1], p[0]).ToGray()];
    } else {
      for (int32_t x = 0; x < width_; ++x, p += step) out[x] = std::max({blue[p[0]], green[p[1]], red[p[2]]});
    }
  }
}

bool PageInk::RowHasInk(int32_t y, int32_t left, int32_t right) const {
  if (y < 0 || y >= height_) return false;
  for (int32_t x = std::max(left, 0); x <= std::min(right, width_ - 1); ++x)
    if (Contrast(x, y) > half_) return true;
  return false;
}

bool PageInk::ColumnHasInk(int32_t x, int32_t top, int32_t bottom) const {
  if (x < 0 || x >= width_) return false;
  for (int32_t y = std::max(top, 0); y <= std::min(bottom, height_ - 1); ++y)
    if (Contrast(x, y) > half_) return true;
  return false;
}

}  // namespace ocr
