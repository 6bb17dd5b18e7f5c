/*
 * Narrows a list of candidate names by one filter after another and takes the first name that is
 * left. SelectGlyphName works on its own copy of the list and marks losers as excluded instead of
 * removing them. A filter is applied only when a surviving candidate passes it, so no filter can
 * empty the list, and their order decides which evidence outweighs which.
 */
#include "fonts/glyph_candidates.h"

#include <algorithm>
#include <cstring>

#include "fonts/embedded_font_program.h"
#include "fonts/glyph_database.h"
#include "fonts/glyph_names.h"

namespace engine {

namespace {

constexpr std::size_t kMaxCandidates = 2048;

// Two null names do not count as the same.
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

bool TakesDatabaseMatch(int glyph, const char* name) { return glyph != 0 || Same(name, ".notdef"); }

// Lower scores are better, so the extra tenth is a handicap: 20 becomes 22. The division drops
// fractions, so 5 stays 5.
int DatabaseCandidateScore(const char* name, int score) { return Same(name, "samekh") ? score * 11 / 10 : score; }

const char* SelectGlyphName(std::vector<GlyphCandidate> candidates, const char* own, int glyph, int fontId,
                            const GNameSchemes& schemes) {
  if (own) {
    for (const GlyphCandidate& c : candidates) {
      if (Same(c.name, own)) return own;
    }
    // This runs only after the own name found no exact support, so "I" with both "I" and "l" among
    // the candidates is still accepted.
    for (const GlyphCandidate& c : candidates) {
      if ((Same(own, "I") && Same(c.name, "l")) || (Same(own, "l") && Same(c.name, "I"))) return nullptr;
    }
  }
  int hex = -1, dec = -1;
  const bool gName = ParseGName(own, &hex, &dec);
  auto add = [&](const char* name, int code) {
    // Added names get score 0, the best, so they survive the score filter below. The list may move
    // in memory here, so add must not be called while looping over it.
    if (name && candidates.size() < kMaxCandidates) candidates.push_back(GlyphCandidate{name, fontId, 0, code, false});
  };
  auto exclude = [&](auto keep) {
    for (GlyphCandidate& c : candidates) {
      if (!keep(c)) c.excluded = true;
    }
  };
  auto any = [&](auto test) {
    return std::any_of(candidates.begin(), candidates.end(),
                       [&](const GlyphCandidate& c) { return !c.excluded && test(c); });
  };
  if (fontId != -1) {
    if (gName) {
      if (schemes.hexIsDatabaseCode && hex >= 0) add(GetDatabaseGlyphName(fontId, hex), hex);
      if (schemes.decimalIsDatabaseCode && dec >= 0) add(GetDatabaseGlyphName(fontId, dec), dec);
      if (schemes.hexIsWinAnsi && hex >= 0) {
        // A code without a Latin name needs no test here: the lookup gives -1 for a null name and
        // add drops it.
        const char* n = LatinNameForWinAnsiCode(hex);
        add(n, GetDatabaseGlyphCode(fontId, n));
      }
      if (schemes.decimalIsWinAnsi && dec >= 0) {
        const char* n = LatinNameForWinAnsiCode(dec);
        add(n, GetDatabaseGlyphCode(fontId, n));
      }
    }
    if (any([&](const GlyphCandidate& c) { return c.fontId == fontId; })) {
      exclude([&](const GlyphCandidate& c) { return c.fontId == fontId; });
    }
  }
  // Without a voted scheme the names' numbers are only hints: first a database code equal to the
  // glyph index, then the G-name's number read as a character code.
  if (!schemes.Any()) {
    if (any([&](const GlyphCandidate& c) { return c.code == glyph; })) {
      exclude([&](const GlyphCandidate& c) { return c.code == glyph; });
    }
    if (gName && hex >= 0) {
      const char* byHex = LatinNameForWinAnsiCode(hex);
      const char* byDec = dec >= 0 ? LatinNameForWinAnsiCode(dec) : nullptr;
      for (const GlyphCandidate& c : candidates) {
        if (c.excluded) continue;
        if (Same(c.name, byHex) || Same(c.name, byDec)) {
          const char* keep = c.name;
          exclude([&](const GlyphCandidate& k) { return Same(k.name, keep); });
          // The first surviving candidate that agrees with either reading decides; going on could
          // exclude its name in favour of another.
          break;
        }
      }
      if (any([&](const GlyphCandidate& c) { return c.code == hex; })) {
        exclude([&](const GlyphCandidate& c) { return c.code == hex; });
      }
    }
  }
  int best = -1;
  for (const GlyphCandidate& c : candidates) {
    if (!c.excluded && (best < 0 || c.score < best)) best = c.score;
  }
  exclude([&](const GlyphCandidate& c) { return c.score == best; });
  if (any([](const GlyphCandidate& c) { return IsLatinGlyphName(c.name); })) {
    exclude([](const GlyphCandidate& c) { return IsLatinGlyphName(c.name); });
  }
  for (const GlyphCandidate& c : candidates) {
    if (!c.excluded) return c.name;
  }
  return nullptr;
}

}  // namespace engine
