// The case of glyphs whose two cases differ only in size, decided by the
// size the rest of the word implies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_kit.h"
#include "ocr/blocks/letter_case.h"

namespace {

using ocr_test::BlockKit;

// A face whose type size is 20 px: x-height glyphs 10 px, capitals and
// digits 14 px. ('u', not 'n': the recognition context does not trust the
// height of an 'n'.)
class CaseKit : public BlockKit {
 public:
  CaseKit() {
    AddModelFonts();
    for (int c = 33; c < 127; ++c) document().classMap[c] = static_cast<uint16_t>(c - 33);
    for (char c : std::string("uUoOkK0-s85")) {
      const bool small = c == 'u' || c == 'o' || c == 'k' || c == 's';
      ocr::GlyphModel& m = Model(0, c);
      m.utf16 = static_cast<uint16_t>(c);
      m.sizeFactor = small ? 2.0f : 20.0f / 14.0f;
      m.inkHeight = small ? 10 : 14;
      m.auxFigure = static_cast<float>(m.inkHeight);
      m.shapeFlag = std::string("oOkKs").find(c) != std::string::npos ? 255 : 0;
      if (c >= 'a' && c <= 'z') m.otherCaseCode = c - 32, m.secondCaseCode = c;
      if (c >= 'A' && c <= 'Z') m.otherCaseCode = c, m.secondCaseCode = c + 32;
    }
    region().fontModel = &Font(0);
  }

  // One line; `heights` gives each glyph's height: 's' 10 px, 'L' 14 px.
  void AddLine(const std::string& text, const std::string& heights) {
    region().lines.emplace_back();
    double x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == ' ') {
        region().lines.back().characters.emplace_back(ocr::kCharSpace);
        continue;
      }
      const double h = heights[i] == 'L' ? 14 : 10;
      ocr::CharRecord& r = Add({&Model(0, text[i]), ocr::ORectD{100 - h, x, x + 8, 100}});
      r.hypotheses[0].glyphMatches[0].auxFigure = static_cast<float>(h);
      x += 10;
    }
  }

  std::string Text() {
    std::string out;
    for (const ocr::TextLine& line : region().lines) {
      if (!out.empty()) out += '|';
      for (const ocr::CharRecord& r : line.characters) {
        if (r.kind == ocr::kCharSpace) {
          out += ' ';
          continue;
        }
        const ocr::GlyphModel* m = r.hypotheses[0].glyphMatches[0].model;
        EXPECT_EQ(r.code, m->utf16);  // the code follows the model
        out += static_cast<char>(m->code);
      }
    }
    return out;
  }
};

TEST(LetterCase, AmbiguousGlyphsTakeTheCaseTheirWordsSizeImplies) {
  const struct {
    std::vector<std::string> lines, heights;
    double fontSize, styleSize;  // styleSize 0: no style
    const char* expected;
  } cases[] = {
      {{"uOu"}, {"sss"}, 20, 0, "uou"},  // a capital at x-height
      {{"UoU"}, {"LLL"}, 20, 0, "UOU"},  // a small letter among capitals
      {{"u0u"}, {"sss"}, 20, 0, "uou"},  // a zero at x-height
      // A typewriter 's' read as '8' or '5': no digit stands at x-height.
      {{"8u5 8U"}, {"sss sL"}, 20, 0, "sus sU"},
      {{"U8U5 8U"}, {"LLLL LL"}, 20, 0, "U8U5 8U"},
      {{"uOu UoU"}, {"sss LLL"}, 20, 0, "uou UOU"},
      {{"uku KuK"}, {"sLs sLs"}, 20, 0, "uku KuK"},  // k and K never change
      {{"OO"}, {"ss"}, 20, 0, "oo"},                 // all ambiguous: the block size breaks the tie
      {{"OO"}, {"ss"}, 20, 14, "OO"},                // ... or the last style's size
      // A word hyphenated over two lines is judged as one.
      {{"O-", "uu"}, {"ss", "ss"}, 14, 0, "o-|uu"},
      {{"O- ", "uu"}, {"ss ", "ss"}, 14, 0, "O- |uu"},  // the space ends the word
  };
  for (const auto& c : cases) {
    CaseKit kit;
    for (size_t i = 0; i < c.lines.size(); ++i) kit.AddLine(c.lines[i], c.heights[i]);
    kit.region().fontSize = c.fontSize;
    if (c.styleSize > 0) kit.region().styles.emplace_back().size = c.styleSize;
    EXPECT_EQ(ocr::CorrectLetterCaseBySize(kit.region()), 0);
    EXPECT_EQ(kit.Text(), c.expected) << c.lines[0];
  }
}

// The recognition context learns the size of the block's text as it reads:
// after capitals of size 20 it pulls a word of capitals read at x-height
// away from the block size of 14, and the last style (20) makes them small.
// Capitals whose height the context trusts teach it their own size instead.
TEST(LetterCase, ContextSizeIsBlendedIntoTheExpectedSize) {
  for (const double penalty : {1.2, 1.0}) {
    CaseKit kit;
    kit.AddLine("UUU OO", "LLL ss");
    kit.region().fontSize = 14;
    kit.region().styles.emplace_back().size = 20;
    for (size_t k = 4; k < 6; ++k) {
      ocr::GlyphMatch& g = kit.region().lines[0].characters[k].hypotheses[0].glyphMatches[0];
      g.penalizedDistance = g.shapeDistance * penalty;  // above 1.15 x: a doubtful height
    }
    ocr::CorrectLetterCaseBySize(kit.region());
    EXPECT_EQ(kit.Text(), penalty > 1.15 ? "UUU oo" : "UUU OO");
  }
}

// After a later step (the dictionary) chose readings, only the glyphs it
// turned into their other case are judged again: "uOu" and "uoO" both read
// at x-height, and the first 'O' was read so before the step.
TEST(LetterCase, OnlyGlyphsWhoseCaseChangedSinceAreJudgedAgain) {
  CaseKit kit;
  kit.AddLine("uOu uoo", "sss sss");
  kit.region().fontSize = 20;
  const ocr::GlyphLetters before = ocr::ChosenLetters(kit.region());
  ocr::CharRecord& last = kit.region().lines[0].characters[6];
  last.hypotheses[0].glyphMatches[0].model = &kit.Model(0, 'O');  // the step's choice
  last.code = u'O';
  kit.region().lines[0].characters[5].hypotheses[0].glyphMatches[0].model = &kit.Model(0, 'u');  // not a case
  kit.region().lines[0].characters[5].code = u'u';
  const ocr::GlyphCorners changed = ocr::CaseChangedSince(kit.region(), before);
  ASSERT_EQ(changed.size(), 1u);
  ocr::CorrectLetterCaseBySize(kit.region(), &changed);
  EXPECT_EQ(kit.Text(), "uOu uuo");
}

// The step's new reading may fit its model a pixel or two off the old box:
// the glyph in the same place still counts as changed, its neighbour's place
// does not.
TEST(LetterCase, ACaseChangeIsFoundWhereTheNewBoxIsShifted) {
  const struct {
    double dx, dy;
    size_t changed;
  } cases[] = {{0, 0, 1}, {1, -1, 1}, {-2, 2, 1}, {10, 0, 0}};
  for (const auto& c : cases) {
    CaseKit kit;
    kit.AddLine("uoo", "sss");
    kit.region().fontSize = 20;
    const ocr::GlyphLetters before = ocr::ChosenLetters(kit.region());
    ocr::CharRecord& first = kit.region().lines[0].characters[1];
    ocr::GlyphMatch& g = first.hypotheses[0].glyphMatches[0];
    g.model = &kit.Model(0, 'O');
    first.code = u'O';
    g.box.left += c.dx, g.box.right += c.dx, g.box.top += c.dy, g.box.bottom += c.dy;
    const ocr::GlyphCorners changed = ocr::CaseChangedSince(kit.region(), before);
    EXPECT_EQ(changed.size(), c.changed) << c.dx << ", " << c.dy;
    ocr::CorrectLetterCaseBySize(kit.region(), &changed);
    EXPECT_EQ(kit.Text(), c.changed ? "uoo" : "uOo") << c.dx << ", " << c.dy;
  }
}

TEST(LetterCase, BlockWithoutFontModelOrSizeIsLeftAlone) {
  CaseKit kit;
  kit.AddLine("uOu", "sss");
  kit.region().fontModel = nullptr;
  ocr::CorrectLetterCaseBySize(kit.region());
  EXPECT_EQ(kit.Text(), "uOu");
  CaseKit empty;  // no size from anywhere
  empty.AddLine("OO", "ss");
  empty.region().fontSize = 0;
  empty.Model(0, 'O').sizeFactor = 0;
  ocr::CorrectLetterCaseBySize(empty.region());
  EXPECT_EQ(empty.Text(), "OO");
}

}  // namespace
