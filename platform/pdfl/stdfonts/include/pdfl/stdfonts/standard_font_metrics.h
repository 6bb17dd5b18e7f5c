// Glyph names and advance widths of the 14 standard PDF fonts, one table
// per font, equal to the Adobe Core 14 AFM files of 1997. The tables are
// constant: an index over one keeps its bucket chains to itself.
#pragma once

#include <cstdint>

namespace stdfonts {

struct GlyphWidthEntry {
  const char* glyphName;  // PostScript name as in the AFM file
  std::uint16_t width;    // advance in thousandths of the font size
};

struct StandardFontTable {
  const char* fontName;  // PostScript name, e.g. "Times-Roman"
  const GlyphWidthEntry* entries;
  int entryCount;
  int encodingType;  // the StandardGlyphEncodings table its codes use
};

constexpr int kStandardFontCount = 14;

// In alphabetical order of the font names: Courier, Courier-Bold,
// Courier-BoldOblique, Courier-Oblique, Helvetica, Helvetica-Bold,
// Helvetica-BoldOblique, Helvetica-Oblique, Symbol, Times-Bold,
// Times-BoldItalic, Times-Italic, Times-Roman, ZapfDingbats.
extern const StandardFontTable StandardFontMetrics[kStandardFontCount];

}  // namespace stdfonts
