/*
 * Checks the glyph width tables of the fourteen standard PDF fonts. Two lookup helpers turn a font
 * name and a glyph name into a width, with negative results for a failed lookup. The tests first
 * pin the order, size and uniqueness of the tables, then single widths. The last two compare
 * tables with each other: names used by the encodings must have widths, and related faces must
 * agree.
 */
#include "pdfl/stdfonts/standard_font_metrics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "pdfl/stdfonts/standard_glyph_encodings.h"

namespace stdfonts {
namespace {

const StandardFontTable* Font(const char* name) {
  for (const StandardFontTable& t : StandardFontMetrics)
    if (std::strcmp(t.fontName, name) == 0) return &t;
  return nullptr;
}

// The two failures have different numbers on purpose: a row that expects -1 for a missing glyph
// cannot pass because the font name itself was not found, which gives -2.
int Width(const char* font, const char* glyph) {
  const StandardFontTable* t = Font(font);
  if (!t) return -2;
  for (int i = 0; i < t->entryCount; ++i)
    if (std::strcmp(t->entries[i].glyphName, glyph) == 0) return t->entries[i].width;
  return -1;  // no entry
}

TEST(StandardFontMetrics, TablesInOrderWithTheirCounts) {
  const char* names[kStandardFontCount] = {
      "Courier",          "Courier-Bold",          "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
      "Helvetica-Bold",   "Helvetica-BoldOblique", "Helvetica-Oblique",   "Symbol",          "Times-Bold",
      "Times-BoldItalic", "Times-Italic",          "Times-Roman",         "ZapfDingbats"};
  for (int i = 0; i < kStandardFontCount; ++i) {
    const StandardFontTable& t = StandardFontMetrics[i];
    EXPECT_STREQ(t.fontName, names[i]);
    // Index 8 is Symbol and 13 is ZapfDingbats in the list above; the other twelve fonts share one
    // entry count and one encoding.
    const int expected = i == 8 ? 190 : i == 13 ? 202 : 315;
    EXPECT_EQ(t.entryCount, expected) << names[i];
    EXPECT_EQ(t.encodingType, i == 8 ? kEncodingSymbol : i == 13 ? kEncodingZapfDingbats : kEncodingWinAnsi);
    // Width returns the first match, so a second entry with the same name could not be reached.
    std::set<std::string> seen;
    for (int e = 0; e < t.entryCount; ++e) {
      EXPECT_TRUE(seen.insert(t.entries[e].glyphName).second) << names[i] << " " << t.entries[e].glyphName;
      // Both bounds are actual widths checked in PublishedWidths: a82 is 138 and arrowdblboth is
      // 1042.
      EXPECT_GE(t.entries[e].width, 138);
      EXPECT_LE(t.entries[e].width, 1042);
    }
  }
}

TEST(StandardFontMetrics, PublishedWidths) {
  struct Row {
    const char* glyph;
    int widths[9];  // Courier, Helvetica, Helvetica-Bold, Times-Roman, Times-Bold,
                    // Times-Italic, Times-BoldItalic, Symbol, ZapfDingbats; -1 no entry
  };
  const Row rows[] = {
      {"space", {600, 278, 278, 250, 250, 250, 250, 250, 278}},
      {"A", {600, 667, 722, 722, 722, 611, 667, -1, -1}},
      {"Euro", {600, 556, 556, 500, 500, 500, 500, 750, -1}},
      {"at", {600, 1015, 975, 921, 930, 920, 832, -1, -1}},
      {"onesuperior", {600, 333, 333, 300, 300, 300, 300, -1, -1}},
      {"fraction", {600, 167, 167, 167, 167, 167, 167, 167, -1}},
  };
  // Must stay in the order of the columns in Row::widths, because the index f picks from both.
  const char* fonts[9] = {"Courier",      "Helvetica",        "Helvetica-Bold", "Times-Roman", "Times-Bold",
                          "Times-Italic", "Times-BoldItalic", "Symbol",         "ZapfDingbats"};
  for (const Row& r : rows)
    for (int f = 0; f < 9; ++f) EXPECT_EQ(Width(fonts[f], r.glyph), r.widths[f]) << fonts[f] << " " << r.glyph;
  EXPECT_EQ(Width("Symbol", "Alpha"), 722);
  EXPECT_EQ(Width("Symbol", "arrowdblboth"), 1042);
  EXPECT_EQ(Width("ZapfDingbats", "a1"), 974);
  EXPECT_EQ(Width("ZapfDingbats", "a10"), 692);
  EXPECT_EQ(Width("ZapfDingbats", "a82"), 138);
  EXPECT_EQ(Width("ZapfDingbats", "a163"), 1016);
}

TEST(StandardFontMetrics, EveryEncodedNameHasAnEntry) {
  for (const StandardFontTable& t : StandardFontMetrics) {
    for (int code = 0; code < 256; ++code) {
      const char* name = StandardGlyphEncodings[t.encodingType][code];
      // An empty name marks a code without a glyph. The check for at least 0 catches both of
      // Width's failure numbers.
      if (*name) {
        EXPECT_GE(Width(t.fontName, name), 0) << t.fontName << " " << name;
      }
    }
  }
}

TEST(StandardFontMetrics, FacesThatShareWidths) {
  for (const char* font : {"Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique"}) {
    const StandardFontTable* t = Font(font);
    for (int e = 0; e < t->entryCount; ++e) EXPECT_EQ(t->entries[e].width, 600) << font;
  }
  for (auto pair :
       {std::make_pair("Helvetica", "Helvetica-Oblique"), std::make_pair("Helvetica-Bold", "Helvetica-BoldOblique")}) {
    // Walking only the upright face is enough: the first test shows that both faces have 315
    // entries with distinct names, so a match for each name here leaves no extra entry in the
    // oblique face.
    const StandardFontTable* a = Font(pair.first);
    for (int e = 0; e < a->entryCount; ++e)
      EXPECT_EQ(Width(pair.second, a->entries[e].glyphName), a->entries[e].width) << a->entries[e].glyphName;
  }
}

}  // namespace
}  // namespace stdfonts
