// The base encodings a simple font can name, as 256 glyph names each, and
// the encoding array of a font dictionary (base encoding + /Differences).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pdfl::resources {

enum class BaseEncoding {
  Standard,
  MacRoman,
  WinAnsi,
  MacExpert,
  Symbol,        // built-in encoding of the Symbol font
  ZapfDingbats,  // built-in encoding of the ZapfDingbats font
};

// 256 names by code; empty where the encoding assigns no glyph. Readers
// treat an empty name as "no glyph", never as ".notdef".
using EncodingArray = std::array<std::string, 256>;

// The glyph name of one code of a base encoding ("" when unassigned).
const char* BaseEncodingGlyphName(BaseEncoding encoding, unsigned char code);

EncodingArray BaseEncodingArray(BaseEncoding encoding);

// "StandardEncoding", "MacRomanEncoding", "WinAnsiEncoding" and
// "MacExpertEncoding" (the names a font's /Encoding may carry); false for
// any other name.
bool BaseEncodingFromName(std::string_view name, BaseEncoding* out);

}  // namespace pdfl::resources
