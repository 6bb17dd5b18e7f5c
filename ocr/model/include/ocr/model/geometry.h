// Pixel points and rectangles of the page analysis, and the colour record of
// its images. Rectangles are always {top, left, right, bottom} with inclusive
// bounds; {0, 0, -1, -1} is the empty value.
#pragma once

#include <cstdint>

namespace ocr {

struct OPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct ORect {
  int32_t top = 0;
  int32_t left = 0;
  int32_t right = -1;
  int32_t bottom = -1;

  static void SetEmpty(ORect& r) { r = ORect(); }
  static bool IsValid(const ORect& r) { return r.right >= r.left && r.bottom >= r.top; }
  static bool ContainsPoint(const ORect& r, OPoint p) {
    return r.right >= r.left && r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
  }
  static void AddPoint(ORect& r, OPoint p);
  static ORect& Intersect(ORect& a, const ORect& b);
  static ORect& Union(ORect& a, const ORect& b);
  static double HorizontalOverlapRatio(const ORect& a, const ORect& b);
};

struct ORectD {
  double top = 0;
  double left = 0;
  double right = -1;
  double bottom = -1;

  static bool IsValid(const ORectD& r) { return r.left <= r.right && r.top <= r.bottom; }
  static ORectD& Intersect(ORectD& a, const ORectD& b);
  // Grows `target` to cover `source`; the result is `target`.
  static ORectD& Union(const ORectD& source, ORectD& target);
  static bool IsNearlyEqual(const ORectD& a, const ORectD& b);
  static double SlantedOverlapRatio(const ORectD& a, const ORectD& b);
};

// Horizontal shift per unit of height of slanted text.
constexpr double kSlantFactor = 0.212;

// Colour kinds of OColor.
enum : uint8_t { kColorUnset = 0, kColorGrey = 2, kColorRgb = 3 };

struct OColor {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t kind = kColorUnset;

  static OColor Grey(uint8_t level) { return OColor{level, level, level, kColorGrey}; }
  static OColor Rgb(uint8_t r, uint8_t g, uint8_t b) { return OColor{b, g, r, kColorRgb}; }
  // Weighted grey for colours; grey colours keep their level in the blue byte.
  uint8_t ToGray() const {
    if (kind != kColorRgb) return blue;
    return static_cast<uint8_t>((uint32_t{red} * 19584 + uint32_t{green} * 38464 + uint32_t{blue} * 7488) >> 16);
  }
  bool SameChannels(const OColor& o) const { return blue == o.blue && green == o.green && red == o.red; }
};

// The contrast of two colours, 0..255. Inline: it is asked for every pixel
// of every glyph.
inline int GrayDistance(const OColor& a, const OColor& b) {
  if (b.kind == kColorRgb) {
    const int ga = a.kind == kColorRgb ? a.ToGray() : a.blue;
    const int d = ga - b.ToGray();
    return d < 0 ? -d : d;
  }
  const int d = int{a.blue} - int{b.blue};
  return d < 0 ? -d : d;
}
int MaxChannelDistance(const OColor& a, const OColor& b);

}  // namespace ocr
