// Reading font dictionaries: kind, names, descriptor, metrics, widths and
// font matrix, as a PDF consumer sees them (PDF 1.7 section 9).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfl/resources/font_metrics.h"

namespace pdfl::resources {

enum class FontType {
  Unknown,
  Type1,
  MMType1,
  TrueType,
  Type3,
  Type0,
  CIDFontType0,  // only as the descendant of a Type0 font
  CIDFontType2,
};

FontType FontTypeOf(QPDFObjectHandle font);

// The /BaseFont name without its leading slash; "" when absent. Subset tags
// ("ABCDEF+") are kept: callers decide what to strip.
std::string FontBaseName(QPDFObjectHandle font);

// For a Type0 font, its first descendant (null object when missing); for
// any other font, the font itself.
QPDFObjectHandle FontDescendant(QPDFObjectHandle font);

// The font descriptor (of the descendant for Type0 fonts); a null object
// when missing or not a dictionary.
QPDFObjectHandle FontDescriptor(QPDFObjectHandle font);

// A font uses multi-byte codes when it is a Type0 font.
bool FontIsMultiByte(QPDFObjectHandle font);

// The font program stream (FontFile, FontFile2 or FontFile3, first found) of
// the descriptor; a null object when the font is not embedded.
QPDFObjectHandle FontProgramStream(QPDFObjectHandle font);
bool FontIsEmbedded(QPDFObjectHandle font);

FontMetrics ReadFontMetrics(QPDFObjectHandle font);

// The glyph-space to text-space matrix: /FontMatrix of a Type 3 font (when
// it has six numbers), else {0.001, 0, 0, 0.001, 0, 0}.
std::array<double, 6> FontMatrix(QPDFObjectHandle font);

// Advance widths of a simple font's 256 codes in thousandths of the text
// size: /Widths from /FirstChar (codes outside it take /MissingWidth);
// without /Widths, a standard-14 font's published widths by glyph name
// through its encoding; Type 3 widths are scaled by FontMatrix × 1000.
// Values are rounded and clamped to the 16-bit range. Type0 fonts give
// all zeros (use CidWidths).
std::array<std::int16_t, 256> SimpleFontWidths(QPDFObjectHandle font);

// /W and /DW of a CIDFont (or of the descendant of a Type0 font).
class CidWidths {
 public:
  CidWidths() = default;
  explicit CidWidths(QPDFObjectHandle font);

  // Width of a CID in thousandths; /DW (default 1000) when /W lists none.
  int Width(std::uint32_t cid) const;
  int default_width() const { return default_width_; }

 private:
  struct Range {
    std::uint32_t first, last;
    std::vector<int> widths;  // one per CID, or a single width for the range
  };
  int default_width_ = 1000;
  std::vector<Range> ranges_;  // sorted by first
};

// The CIDToGIDMap of a CIDFontType2 descendant: two bytes per CID, high byte
// first. Empty for /Identity, a missing map or a map of odd length. At most
// `max_bytes` of the stream are read.
std::vector<std::uint32_t> CidToGidMap(QPDFObjectHandle font, std::size_t max_bytes = 131072);

}  // namespace pdfl::resources
