// The 14 standard PDF fonts: recognising their names and their published
// widths by glyph name (the data lives in the platform_pdfl_stdfonts tables).
#pragma once

#include <string_view>

namespace pdfl::resources {

// 0..13 in the order Courier, Courier-Bold, Courier-BoldOblique,
// Courier-Oblique, Helvetica, Helvetica-Bold, Helvetica-BoldOblique,
// Helvetica-Oblique, Symbol, Times-Bold, Times-BoldItalic, Times-Italic,
// Times-Roman, ZapfDingbats; -1 for any other name. Besides the exact names
// it accepts the usual aliases that PDF producers write for them ("Arial",
// "Arial,Bold", "TimesNewRoman,Italic", "CourierNew-Bold", "Helvetica-Italic"...),
// after dropping a subset tag ("ABCDEF+").
int StandardFontIndex(std::string_view base_font);

const char* StandardFontName(int index);

// The advance of a glyph of a standard font, in thousandths; -1 when the
// font has no such glyph or the index is out of range.
int StandardGlyphWidth(int index, std::string_view glyph_name);

// Descriptor values from the font's AFM header, for fonts without a descriptor.
struct StandardFontHeader {
  int flags;
  int bbox[4];
  int cap_height, x_height, ascent, descent, stem_v, stem_h;
  double italic_angle;
  int font_weight;  // 400 regular, 700 bold
};
const StandardFontHeader* StandardFontHeaderMetrics(int index);

}  // namespace pdfl::resources
