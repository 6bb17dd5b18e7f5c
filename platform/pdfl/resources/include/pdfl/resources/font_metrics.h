// The flags and metrics of a font's descriptor, as the font readers give them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pdfl::resources {

// Descriptor flags (PDF 1.7 table 123), 1-based bit numbers.
enum FontFlag : std::uint32_t {
  kFontFixedPitch = 1u << 0,
  kFontSerif = 1u << 1,
  kFontSymbolic = 1u << 2,
  kFontScript = 1u << 3,
  kFontNonsymbolic = 1u << 5,
  kFontItalic = 1u << 6,
  kFontAllCap = 1u << 16,
  kFontSmallCap = 1u << 17,
  kFontForceBold = 1u << 18,
};

// Metrics in glyph space (thousandths of the text size). Taken from the
// font descriptor; for a standard-14 font without descriptor, from the
// font's published AFM header. Values a source lacks stay 0.
struct FontMetrics {
  std::uint32_t flags = 0;
  std::array<int, 4> bbox{};  // llx, lly, urx, ury
  int missing_width = 0;
  int stem_v = 0;
  int stem_h = 0;
  int cap_height = 0;
  int x_height = 0;
  int ascent = 0;
  int descent = 0;
  int leading = 0;
  int max_width = 0;
  int avg_width = 0;
  double italic_angle = 0;
  int font_weight = 0;        // /FontWeight, 0 when absent
  std::string font_stretch;   // /FontStretch name, "" when absent
  std::array<std::uint8_t, 10> panose{};  // from /Style /Panose (12 bytes: class, then PANOSE)
  bool from_descriptor = false;
};

}  // namespace pdfl::resources
