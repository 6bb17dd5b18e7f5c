// Line extents: runs by style, the characters that count, and widths
// checked against the faces' own advances read with FreeType.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <string>
#include <vector>

#include "gdi/font_enumerator.h"
#include "ocr/model/text_metrics.h"

namespace {

using ocr::CharRecord;
using ocr::OSize;
using ocr::TextLine;
using ocr::TextStyle;

// Records each measured run and answers its length x 100 wide, 10 x style size high.
class Recording : public ocr::OTextMetricsCalc {
 public:
  OSize& GetTextExtent(OSize& size, const std::u16string& text, const TextStyle& style) override {
    runs.push_back(text);
    size = OSize{static_cast<int32_t>(text.size()) * 100, static_cast<int32_t>(style.size * 10)};
    return size;
  }
  std::vector<std::u16string> runs;
};

CharRecord Char(int kind, char16_t code = 0, int style = 0) {
  CharRecord c(kind);
  c.code = code;
  c.styleIndex = style;
  return c;
}

TEST(TextMetrics, RunsAndTheCharactersThatCount) {
  std::vector<TextStyle> styles(2);
  styles[1].size = 20;
  struct Case {
    const char* what;
    std::vector<CharRecord> chars;
    std::vector<std::u16string> runs;
    int width, height;
  } cases[] = {
      {"one style, one run", {Char(2, u'a'), Char(3), Char(2, u'b')}, {u"a b"}, 300, 120},
      {"two styles, two runs",
       {Char(2, u'a'), Char(2, u'b'), Char(2, u'c', 1), Char(2, u'd', 1)},
       {u"ab", u"cd"},
       400,
       200},
      {"backslash twice, tab kept", {Char(2, u'\\'), Char(4)}, {u"\\\\\t"}, 300, 120},
      {"breaks and unknowns measure nothing", {Char(5), Char(1, u'x'), Char(7)}, {}, 0, 0},
      {"a style out of range is the first", {Char(2, u'a', 9), Char(2, u'b')}, {u"ab"}, 200, 120},
  };
  for (const Case& c : cases) {
    Recording calc;
    TextLine line;
    line.characters = c.chars;
    OSize size;
    calc.MeasureLine(size, line, styles);
    EXPECT_EQ(calc.runs, c.runs) << c.what;
    EXPECT_EQ(size.width, c.width) << c.what;
    EXPECT_EQ(size.height, c.height) << c.what;
  }
  Recording calc;
  TextLine line;
  OSize size{5, 5};
  calc.MeasureLine(size, line, styles);
  EXPECT_EQ(size.width, 0);
}

// The sum of the face's advances at `twentieths` per em, from the font file itself.
int FreeTypeWidth(const char* file, const std::u16string& text, double twentieths) {
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  const std::string path = std::string("/usr/share/fonts/truetype/liberation2/") + file;
  EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0) << path;
  double sum = 0;
  for (char16_t c : text) {
    FT_Load_Char(face, c, FT_LOAD_NO_SCALE);
    sum += std::round(face->glyph->metrics.horiAdvance * twentieths / face->units_per_EM);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return static_cast<int>(sum);
}

TEST(TextMetrics, WidthsAreTheFacesAdvancesInTwentiethsOfAPoint) {
  const std::u16string text = u"Straight lines, 0123";
  struct Case {
    int family;
    bool bold;
    double size;
    const char* file;
  } cases[] = {{1, false, 12, "LiberationSerif-Regular.ttf"},
               {5, false, 12, "LiberationSerif-Regular.ttf"},  // unknown families set in Times New Roman
               {2, true, 10, "LiberationSans-Bold.ttf"},
               {3, false, 9, "LiberationMono-Regular.ttf"}};
  ocr::OWinTextMetricsCalc calc;
  for (const Case& c : cases) {
    TextStyle style;
    style.family = c.family;
    style.bold = c.bold ? 255 : 0;
    style.size = c.size;
    OSize size;
    calc.GetTextExtent(size, text, style);
    // Advances come in thousandths of the em: one unit in twenty characters at most.
    EXPECT_NEAR(size.width, FreeTypeWidth(c.file, text, c.size * 20), 20) << c.file;
    EXPECT_GT(size.height, c.size * 20);  // ascent and descent exceed the em
    EXPECT_LT(size.height, c.size * 20 * 1.3);
  }
}

// The font list read on its own thread measures as one read at the first
// measurement; measuring while it is still being read waits for it, and a
// run that ends before any measurement leaves no thread behind.
TEST(TextMetrics, AFontListBuiltAheadMeasuresAsOneBuiltOnTheSpot) {
  const std::u16string text = u"Straight lines, 0123";
  TextStyle style;
  style.family = 2;
  style.size = 11;
  gdi::InstalledFonts().Clear();
  OSize onTheSpot;
  ocr::OWinTextMetricsCalc().GetTextExtent(onTheSpot, text, style);
  ASSERT_GT(onTheSpot.width, 0);

  gdi::InstalledFonts().Clear();
  { ocr::FontListAhead stopped; }
  gdi::InstalledFonts().Clear();
  OSize ahead;
  {
    ocr::FontListAhead fonts;
    ocr::OWinTextMetricsCalc().GetTextExtent(ahead, text, style);
  }
  EXPECT_EQ(ahead.width, onTheSpot.width);
  EXPECT_EQ(ahead.height, onTheSpot.height);
}

}  // namespace
