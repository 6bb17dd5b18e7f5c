/*
 * Resolves glyph names for a base encoding by indexing the shared stdfonts tables with a table
 * number and a character code. The whole-array form goes through the single-code lookup, so both
 * agree on every code.
 */
#include "pdfl/resources/base_encodings.h"

#include "pdfl/stdfonts/standard_glyph_encodings.h"

namespace pdfl::resources {

namespace {

// The library's encodings share the standard tables of the PDF output, so
// the glyph data has one source.
int TableOf(BaseEncoding encoding) {
  switch (encoding) {
    case BaseEncoding::Standard: return stdfonts::kEncodingStandard;
    case BaseEncoding::MacRoman: return stdfonts::kEncodingMacRoman;
    case BaseEncoding::WinAnsi: return stdfonts::kEncodingWinAnsi;
    case BaseEncoding::MacExpert: return stdfonts::kEncodingMacExpert;
    case BaseEncoding::Symbol: return stdfonts::kEncodingSymbol;
    case BaseEncoding::ZapfDingbats: return stdfonts::kEncodingZapfDingbats;
  }
  // Reached only by a value outside the enumerators, such as a cast integer; the table index stays
  // valid even then.
  return stdfonts::kEncodingStandard;
}

}  // namespace

const char* BaseEncodingGlyphName(BaseEncoding encoding, unsigned char code) {
  return stdfonts::StandardGlyphEncodings[TableOf(encoding)][code];
}

EncodingArray BaseEncodingArray(BaseEncoding encoding) {
  EncodingArray names;
  for (int code = 0; code < 256; ++code)
    names[code] = BaseEncodingGlyphName(encoding, static_cast<unsigned char>(code));
  return names;
}

// Symbol and ZapfDingbats have no name here, so callers must select them by value. On false, `out`
// keeps its earlier content.
bool BaseEncodingFromName(std::string_view name, BaseEncoding* out) {
  if (name == "StandardEncoding") *out = BaseEncoding::Standard;
  else if (name == "MacRomanEncoding") *out = BaseEncoding::MacRoman;
  else if (name == "WinAnsiEncoding") *out = BaseEncoding::WinAnsi;
  else if (name == "MacExpertEncoding") *out = BaseEncoding::MacExpert;
  else return false;
  return true;
}

}  // namespace pdfl::resources
