/*
 * Gives tests a font with fixed, made-up metrics, so that text widths can be worked out by hand.
 */
#include "layoutkit/fixture_font.h"

#include <cstring>

namespace layoutkit {

int FixtureFont::Advance(char16_t c) const {
  auto it = advances_.find(c);
  if (it != advances_.end()) return it->second;
  return c == u' ' ? 250 : 500;
}

// The caller's buffer needs up to 128 bytes: longer names are cut to 127, and the returned length
// counts the terminating zero.
int FixtureFont::CopyFamilyName(char* out) const {
  const size_t n = std::min<size_t>(family_.size(), 127);
  std::memcpy(out, family_.data(), n);
  out[n] = 0;
  return static_cast<int>(n + 1);
}

void FixtureFont::GetPanose(std::uint8_t out[10]) const {
  for (int i = 0; i < 10; ++i) out[i] = static_cast<std::uint8_t>(i == 0 ? 2 : 0);
}

bool FixtureFont::GetFontSignature(std::uint8_t out[24]) const {
  std::memset(out, 0, 24);
  out[0] = 1;  // Basic Latin
  return true;
}

bool FixtureFont::GetFaceLineMetrics(double* ascent, double* descent, double* leading) const {
  if (!lineMetrics_) return false;
  if (ascent) *ascent = kAscent;
  if (descent) *descent = kDescent;
  if (leading) *leading = 0;
  return true;
}

// The result is in ems: "A B" with default advances is 500 + 250 + 500, so 1.25. Null text gives
// 0, and the unit 0xFFFF makes the whole measurement -1.
double FixtureFont::MeasureText(const char16_t* text, bool bold, bool) const {
  double sum = 0;
  for (const char16_t* p = text; p && *p; ++p) {
    if (*p == 0xFFFF) return -1;
    sum += Advance(*p);
  }
  if (bold) sum *= 1.1;
  return sum / 1000.0;
}

}  // namespace layoutkit
