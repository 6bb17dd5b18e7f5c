/*
 * Translates PostScript glyph names into UTF-16 text by the Adobe glyph naming rules.
 * GlyphNameToUnicode drops the suffix and splits the name at underscores, and each component is
 * looked up in the dingbats table if wanted, then in the Adobe Glyph List, and finally read as a
 * hexadecimal form. A component that matches nothing adds nothing, so an unknown name gives an
 * empty string.
 */
#include "pdfl/resources/glyph_list.h"

#include <algorithm>
#include <cstring>

namespace pdfl::resources {

// Must be sorted by name in byte order, since FindAglEntry searches it by halves and would miss
// entries out of place.
extern const AglEntry kAdobeGlyphList[];
extern const std::size_t kAdobeGlyphListSize;
// Indexed by the number after the "a" of a dingbat name; 0 marks a number without a character.
extern const char16_t kZapfDingbatsList[];
extern const std::size_t kZapfDingbatsListSize;

const AglEntry* AdobeGlyphListBegin() { return kAdobeGlyphList; }
std::size_t AdobeGlyphListSize() { return kAdobeGlyphListSize; }

const AglEntry* FindAglEntry(std::string_view name) {
  const AglEntry* begin = kAdobeGlyphList;
  const AglEntry* end = kAdobeGlyphList + kAdobeGlyphListSize;
  const AglEntry* it = std::lower_bound(begin, end, name, [](const AglEntry& e, std::string_view n) {
    return std::string_view(e.name) < n;
  });
  if (it != end && std::string_view(it->name) == name) return it;
  return nullptr;
}

namespace {

// Upper-case hexadecimal only: the glyph-naming rules reject "uni00e9".
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes *value only when every digit is valid. Callers pass at most six digits, so 32 bits cannot
// overflow.
bool ParseHex(std::string_view digits, char32_t* value) {
  char32_t v = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<char32_t>(d);
  }
  *value = v;
  return true;
}

bool IsSurrogate(char32_t v) { return v >= 0xD800 && v <= 0xDFFF; }

void AppendCodePoint(char32_t v, std::u16string* out) {
  if (v < 0x10000) {
    out->push_back(static_cast<char16_t>(v));
  } else {
    v -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
  }
}

// Accepts "a" with one to three digits, so "a12" reads entry 12. A false result leaves out
// unchanged and lets the caller go on to the general list.
bool DingbatToUnicode(std::string_view component, std::u16string* out) {
  if (component.size() < 2 || component.size() > 4 || component[0] != 'a') return false;
  std::size_t index = 0;
  for (char c : component.substr(1)) {
    if (c < '0' || c > '9') return false;
    index = index * 10 + static_cast<std::size_t>(c - '0');
  }
  if (index >= kZapfDingbatsListSize || kZapfDingbatsList[index] == 0) return false;
  out->push_back(kZapfDingbatsList[index]);
  return true;
}

void ComponentToUnicode(std::string_view component, bool zapf_dingbats, std::u16string* out) {
  if (component.empty()) return;
  if (zapf_dingbats && DingbatToUnicode(component, out)) return;
  if (const AglEntry* entry = FindAglEntry(component)) {
    out->append(entry->values, entry->count);
    return;
  }
  // One or more groups of four digits: "uni00410042" gives "AB". The text is gathered locally so
  // that one bad or surrogate group discards the whole component.
  if (component.size() >= 7 && component.substr(0, 3) == "uni" && (component.size() - 3) % 4 == 0) {
    std::u16string text;
    for (std::size_t i = 3; i < component.size(); i += 4) {
      char32_t v;
      if (!ParseHex(component.substr(i, 4), &v) || IsSurrogate(v)) return;
      text.push_back(static_cast<char16_t>(v));
    }
    out->append(text);
    return;
  }
  // Four to six digits form a single code point, so "u1F600" becomes a surrogate pair.
  if (component.size() >= 5 && component.size() <= 7 && component[0] == 'u') {
    char32_t v;
    if (ParseHex(component.substr(1), &v) && !IsSurrogate(v) && v <= 0x10FFFF) AppendCodePoint(v, out);
  }
}

}  // namespace

// Everything from the first dot is dropped before splitting: "f_i.alt" becomes "f" and "i" and
// gives "fi", while ".notdef" leaves nothing.
std::u16string GlyphNameToUnicode(std::string_view name, bool zapf_dingbats) {
  const std::size_t dot = name.find('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  std::u16string out;
  while (!name.empty()) {
    const std::size_t underscore = name.find('_');
    ComponentToUnicode(name.substr(0, underscore), zapf_dingbats, &out);
    if (underscore == std::string_view::npos) break;
    name = name.substr(underscore + 1);
  }
  return out;
}

}  // namespace pdfl::resources
