/*
 * Resolves a PDF base font name to one of the 14 standard fonts and answers name, glyph width and
 * header queries for it. StandardFontIndex tries the exact name first, then reduces the name to a
 * family key plus style words and looks the key up in a family table. The other functions take
 * that index and check its range, so the -1 of a failed lookup can be passed straight to them. The
 * one piece of state is a glyph index, built on first use and only read afterwards.
 */
#include "pdfl/resources/standard_fonts.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdfl/stdfonts/standard_font_metrics.h"

namespace pdfl::resources {

// The bounds checks below use kStandardFontCount, so this size must stay equal to it.
extern const StandardFontHeader kStandardFontHeaders[14];

namespace {

// Each value is a position in StandardFontMetrics, so the order must follow that table: kSymbol is
// 8 and kZapfDingbats is 13.
enum : int {
  kCourier, kCourierBold, kCourierBoldOblique, kCourierOblique,
  kHelvetica, kHelveticaBold, kHelveticaBoldOblique, kHelveticaOblique,
  kSymbol, kTimesBold, kTimesBoldItalic, kTimesItalic, kTimesRoman, kZapfDingbats,
};

// Family names that producers write for the standard faces, compared
// without spaces, hyphens or case.
struct Family {
  const char* name;
  int regular, bold, italic, bold_italic;
};
// Names must be written as Squeeze leaves them, or they can never match. Symbol and the dingbats
// have a single face, so all four columns repeat it.
const Family kFamilies[] = {
    {"courier", kCourier, kCourierBold, kCourierOblique, kCourierBoldOblique},
    {"couriernew", kCourier, kCourierBold, kCourierOblique, kCourierBoldOblique},
    {"couriernewps", kCourier, kCourierBold, kCourierOblique, kCourierBoldOblique},
    {"helvetica", kHelvetica, kHelveticaBold, kHelveticaOblique, kHelveticaBoldOblique},
    {"arial", kHelvetica, kHelveticaBold, kHelveticaOblique, kHelveticaBoldOblique},
    {"arialmt", kHelvetica, kHelveticaBold, kHelveticaOblique, kHelveticaBoldOblique},
    {"times", kTimesRoman, kTimesBold, kTimesItalic, kTimesBoldItalic},
    {"timesroman", kTimesRoman, kTimesBold, kTimesItalic, kTimesBoldItalic},
    {"timesnewroman", kTimesRoman, kTimesBold, kTimesItalic, kTimesBoldItalic},
    {"timesnewromanps", kTimesRoman, kTimesBold, kTimesItalic, kTimesBoldItalic},
    {"symbol", kSymbol, kSymbol, kSymbol, kSymbol},
    {"symbolmt", kSymbol, kSymbol, kSymbol, kSymbol},
    {"zapfdingbats", kZapfDingbats, kZapfDingbats, kZapfDingbats, kZapfDingbats},
    {"itczapfdingbats", kZapfDingbats, kZapfDingbats, kZapfDingbats, kZapfDingbats},
};

// The cast to unsigned char matters because tolower is undefined for negative char values.
std::string Squeeze(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '-' && c != '_')
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

int StandardFontIndex(std::string_view base_font) {
  // Drops a subset tag: "ABCDEF+Arial" becomes "Arial". A length above 7 ensures that some name is
  // left after it.
  if (base_font.size() > 7 && base_font[6] == '+') {
    bool tag = true;
    for (int i = 0; i < 6; ++i) tag = tag && base_font[i] >= 'A' && base_font[i] <= 'Z';
    if (tag) base_font.remove_prefix(7);
  }
  for (int i = 0; i < stdfonts::kStandardFontCount; ++i)
    if (base_font == stdfonts::StandardFontMetrics[i].fontName) return i;

  // "Family[,-]Style": split the style words off the end.
  std::string family(base_font), style;
  const std::size_t comma = family.find(',');
  if (comma != std::string::npos) {
    style = Squeeze(family.substr(comma + 1));
    family = family.substr(0, comma);
  }
  std::string key = Squeeze(family);
  static const char* const kStyleWords[] = {"bolditalic", "boldoblique", "bold", "italic", "oblique",
                                            "roman", "regular", "medium", "book", "ps", "mt", "psmt"};
  bool changed = true;
  // Takes one style word off per pass and starts again, as removing one may expose another:
  // "arialbolditalicmt" loses "mt", then "bolditalic", leaving "arial".
  while (changed) {
    changed = false;
    for (const char* word : kStyleWords) {
      const std::string w = word;
      if (key.size() > w.size() && EndsWith(key, w)) {
        bool is_family = false;
        for (const Family& f : kFamilies) is_family = is_family || key == f.name;
        // A key that is already a family stays whole, so "timesroman" keeps its "roman". Since
        // changed is still false, this ends the outer loop too.
        if (is_family) break;
        key.resize(key.size() - w.size());
        style += w;
        changed = true;
        break;
      }
    }
  }
  const bool bold = style.find("bold") != std::string::npos;
  const bool italic = style.find("italic") != std::string::npos || style.find("oblique") != std::string::npos;
  for (const Family& f : kFamilies) {
    if (key != f.name) continue;
    if (bold && italic) return f.bold_italic;
    if (bold) return f.bold;
    if (italic) return f.italic;
    return f.regular;
  }
  return -1;
}

const char* StandardFontName(int index) {
  if (index < 0 || index >= stdfonts::kStandardFontCount) return "";
  return stdfonts::StandardFontMetrics[index].fontName;
}

int StandardGlyphWidth(int index, std::string_view glyph_name) {
  if (index < 0 || index >= stdfonts::kStandardFontCount) return -1;
  // One read-only index per font, built once.
  using Index = std::unordered_map<std::string_view, int>;
  // The keys are views of the names in the constant metrics table, so nothing is copied. Should a
  // name occur twice, emplace keeps the first width.
  static const std::vector<Index> indexes = [] {
    std::vector<Index> all(stdfonts::kStandardFontCount);
    for (int f = 0; f < stdfonts::kStandardFontCount; ++f) {
      const stdfonts::StandardFontTable& t = stdfonts::StandardFontMetrics[f];
      for (int e = 0; e < t.entryCount; ++e) all[f].emplace(t.entries[e].glyphName, t.entries[e].width);
    }
    return all;
  }();
  const auto it = indexes[index].find(glyph_name);
  // Widths are unsigned in the table, so -1 cannot be mistaken for one.
  return it == indexes[index].end() ? -1 : it->second;
}

const StandardFontHeader* StandardFontHeaderMetrics(int index) {
  if (index < 0 || index >= stdfonts::kStandardFontCount) return nullptr;
  return &kStandardFontHeaders[index];
}

}  // namespace pdfl::resources
