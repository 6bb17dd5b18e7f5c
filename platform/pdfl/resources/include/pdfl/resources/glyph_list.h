// Glyph names and the Unicode text they stand for: the Adobe Glyph List
// (AGL 2.0) and the naming rules for names outside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pdfl::resources {

// One row of the Adobe Glyph List: a name and one to four UTF-16 values.
struct AglEntry {
  const char* name;
  std::uint8_t count;
  char16_t values[4];
};

// The whole list, sorted by name in byte order (4281 rows).
const AglEntry* AdobeGlyphListBegin();
std::size_t AdobeGlyphListSize();

// Exact, case-sensitive lookup by name; null when the list has no such row.
const AglEntry* FindAglEntry(std::string_view name);

// The Unicode text of a glyph name, following the Adobe Glyph List rules:
// a suffix after the first "." is dropped, "_" joins components, and each
// component is an AGL name, "uniXXXX[XXXX...]" (groups of four upper-case
// hex digits, no surrogates), or "uXXXX".."uXXXXXX" (4 to 6 upper-case hex
// digits, at most U+10FFFF, no surrogates). Components that match no rule
// contribute nothing; an unknown name gives the empty string. For the
// ZapfDingbats font, "a1".."a206" are first looked up in the ITC Zapf
// Dingbats glyph list, as the Adobe Glyph List rules ask.
std::u16string GlyphNameToUnicode(std::string_view name, bool zapf_dingbats = false);

}  // namespace pdfl::resources
