// The converter's own glyph-name tables: the Latin character set with its
// codes in the four Latin text encodings, extra glyph names that fonts use
// outside the Adobe Glyph List, and the remap of fonts that put Cyrillic
// letters on Latin positions. (The glyph list itself, the Symbol encoding
// and the other base encodings live in platform/pdfl/resources.)
#pragma once

#include <cstdint>

namespace engine {

// Encoding kinds of a PDF font.
enum EncodingKind : int {
  kEncodingStandard = 0,
  kEncodingMacRoman = 1,
  kEncodingWinAnsi = 2,
  kEncodingPDFDoc = 3,
  kEncodingMacExpert = 4,
  kEncodingSymbol = 5,
  kEncodingZapfDingbats = 6,
  kEncodingNone = 7,
};

// Values of a code-to-Unicode table besides UTF-16 values (0 and above).
enum CodeValue : int {
  kCodeSpace = -1,
  kCodeNone = -2,
  kCodeNoOverride = -3,
  kCodeLigatureTh = -10,
  kCodeLigatureFj = -11,
  kCodeLigatureFt = -12,
};

// One row of the Latin set: codes in StandardEncoding, MacRomanEncoding,
// WinAnsiEncoding and PDFDocEncoding, -1 where an encoding has none.
struct LatinCharsetRow {
  const char* name;
  int codes[4];
};
constexpr int kLatinCharsetRows = 230;
extern const LatinCharsetRow LatinCharsetTable[kLatinCharsetRows];

// A glyph name and its value, in the layout of the glyph list (count 1).
struct ExtraGlyphName {
  const char* name;
  int value;
};
constexpr int kExtraGlyphNames = 99;
extern const ExtraGlyphName ExtraGlyphNames[kExtraGlyphNames];

struct CodeRemap {
  std::uint16_t from, to;
};
constexpr int kCyrillicLatinRemap = 63;
extern const CodeRemap CyrillicLatinRemap[kCyrillicLatinRemap];

}  // namespace engine
