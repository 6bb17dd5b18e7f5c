#include "pdfl/resources/base_encodings.h"

#include "pdffonts/standard_glyph_encodings.h"

namespace pdfl::resources {

namespace {

// The library's encodings share the standard tables of the PDF output, so
// the glyph data has one source.
int TableOf(BaseEncoding encoding) {
  switch (encoding) {
    case BaseEncoding::Standard: return pdffonts::kEncodingStandard;
    case BaseEncoding::MacRoman: return pdffonts::kEncodingMacRoman;
    case BaseEncoding::WinAnsi: return pdffonts::kEncodingWinAnsi;
    case BaseEncoding::MacExpert: return pdffonts::kEncodingMacExpert;
    case BaseEncoding::Symbol: return pdffonts::kEncodingSymbol;
    case BaseEncoding::ZapfDingbats: return pdffonts::kEncodingZapfDingbats;
  }
  return pdffonts::kEncodingStandard;
}

}  // namespace

const char* BaseEncodingGlyphName(BaseEncoding encoding, unsigned char code) {
  return pdffonts::StandardGlyphEncodings[TableOf(encoding)][code];
}

EncodingArray BaseEncodingArray(BaseEncoding encoding) {
  EncodingArray names;
  for (int code = 0; code < 256; ++code)
    names[code] = BaseEncodingGlyphName(encoding, static_cast<unsigned char>(code));
  return names;
}

bool BaseEncodingFromName(std::string_view name, BaseEncoding* out) {
  if (name == "StandardEncoding") *out = BaseEncoding::Standard;
  else if (name == "MacRomanEncoding") *out = BaseEncoding::MacRoman;
  else if (name == "WinAnsiEncoding") *out = BaseEncoding::WinAnsi;
  else if (name == "MacExpertEncoding") *out = BaseEncoding::MacExpert;
  else return false;
  return true;
}

}  // namespace pdfl::resources
