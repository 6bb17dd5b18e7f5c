// Choosing a glyph's name among the names its shape was given: database
// matches, the plug-in's readings, and what the font's G-names say under
// the naming scheme its glyphs voted for.
#pragma once

#include <vector>

namespace engine {

struct GlyphCandidate {
  const char* name;  // never owned
  int fontId;        // database font, -1 none
  int score;         // 0 best
  int code;          // database character code, -1 none
  bool excluded;
};

// How a font's G-names read, as its glyphs' shapes voted.
struct GNameSchemes {
  bool hexIsDatabaseCode = false, decimalIsDatabaseCode = false, hexIsWinAnsi = false, decimalIsWinAnsi = false;
  bool Any() const { return hexIsDatabaseCode || decimalIsDatabaseCode || hexIsWinAnsi || decimalIsWinAnsi; }
};

// Whether glyph `glyph` takes a database match named `name`: glyph 0 is a
// program's .notdef and takes no other name.
bool TakesDatabaseMatch(int glyph, const char* name);
// The candidate score of a database match: "samekh" draws with shapes it
// only resembles (a box), so it loses ties.
int DatabaseCandidateScore(const char* name, int score);

// The name of glyph `glyph` (whose program calls it `own`, may be null) of
// database font `fontId` (-1 unknown) among `candidates`; null when the
// candidates disagree in a way that should not be guessed ("I" against "l")
// or there are none. The own name wins when a shape agrees with it; the
// naming scheme's names of the known font win over other fonts'; then the
// best score, then a Latin name, then the first found.
const char* SelectGlyphName(std::vector<GlyphCandidate> candidates, const char* own, int glyph, int fontId,
                            const GNameSchemes& schemes);

}  // namespace engine
