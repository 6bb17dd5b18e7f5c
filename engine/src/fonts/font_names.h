// Base font names of PDF fonts: cleaning off subset tags and makers'
// prefixes and suffixes, splitting off style words, and the family
// substitutions used when looking for an installed face.
#pragma once

#include <string>

namespace engine {

// Font names inside the document code fit 128-byte buffers.
constexpr int kFontNameSize = 128;

// Cleans a base font name in place (subset tags, "pdf-"/"TeX-"... prefixes,
// "~"/"*" tails, encoding suffixes, "+T42"; with dropMakerSuffix a trailing
// "MT" and then "PS").
void NormalizeBaseFontName(char* name, bool dropMakerSuffix);
std::string NormalizeBaseFontName(std::string name, bool dropMakerSuffix);

// Takes the style words off one name suffix ("BoldItalic", "Cn", "BI"):
// each word found is removed and sets what its row carries; values a row
// does not carry stay as they were.
void ParseStyleSuffix(char* suffix, int* weight, int* widthClass, bool* italic, bool* script, bool* smallCaps);

// What a base font name says about a font.
struct FontNameStyle {
  std::string clean_name;   // cleaned, maker suffixes dropped
  std::string family_name;  // the clean name without its style words
  bool monospace = false;
  bool serif = false;
  bool sans_serif = false;
  bool script = false;
  bool italic = false;
  bool small_caps = false;
  bool bold = false;
  int weight = 0;
  int width_class = 0;
};

// Cleans the raw base font name and splits off its style words.
FontNameStyle ParseFontNameStyle(const std::string& rawBaseFontName);

// The family to try next when no installed face answers for `name`
// (compared without regard to case); null when the table has none.
const char* FontFamilySubstitute(const std::string& name);

// The name rewrites made before each installed-face search: "Arial" becomes
// "ArialNarrow" (width class 3) or "ArialBlack" (weight >= 800); "Arial"
// followed by digits only becomes "Arial" (not "ArialUnicodeMS"); "Symbol"
// becomes "TimesNewRoman".
std::string WindowsFaceSearchName(const std::string& name, int weight, int widthClass);

}  // namespace engine
