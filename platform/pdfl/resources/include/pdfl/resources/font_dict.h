// Reading font dictionaries: kind, names, descriptor, metrics, widths and
// font matrix, as a PDF consumer sees them (PDF 1.7 section 9).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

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
