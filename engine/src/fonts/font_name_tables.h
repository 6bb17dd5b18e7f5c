// The tables behind the font-name clean-up and the style words.
#pragma once

namespace engine::internal {

// The prefix is sought anywhere in a lowercased name, so it must be lower case to match.
struct TeXFontPrefix {
  const char* prefix;
  bool serif, sans_serif, bold, italic, monospace, small_caps;
  int width_class;
};
constexpr int kTeXFontPrefixes = 50;
extern const TeXFontPrefix TeXFontPrefixes[kTeXFontPrefixes];

// A 0 or false means the row says nothing on that point.
struct FontStyleWord {
  const char* word;
  int weight;
  int width_class;
  bool italic, script, small_caps;
};
constexpr int kFontStyleAbbreviations = 6;
extern const FontStyleWord FontStyleAbbreviations[kFontStyleAbbreviations];
// Rows are tried in order: a word containing another is found whole only if its row comes first.
constexpr int kFontStyleWords = 207;
extern const FontStyleWord FontStyleWords[kFontStyleWords];

struct FontFamilySubstitute {
  const char* name;
  const char* substitute;
};
constexpr int kFontFamilySubstitutes = 115;
extern const FontFamilySubstitute FontFamilySubstitutes[kFontFamilySubstitutes];

}  // namespace engine::internal
