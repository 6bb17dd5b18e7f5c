// Joins of text regions for the reading order: side by side on one line,
// and stacked. The page has 72 dpi, so pixels and points are the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_kit.h"
#include "ocr/blocks/region_joins.h"
#include "ocr/model/reading_order.h"

namespace {

using ocr::PageRegion;
using ocr_test::BlockKit;

class JoinKit : public BlockKit {
 public:
  JoinKit() {
    AddModelFonts();
    region().page->dpiX = region().page->dpiY = 72;
    other_ = region().page->AddRegion(nullptr);
    other_->kind = ocr::kRegionText;
  }
  PageRegion& target() { return region(); }
  PageRegion& other() { return *other_; }

  // One line of 8 px glyphs from `left`, 20 px high at `top`, style 0 of
  // size 10 (a space is 2.5 px wide).
  void AddLine(PageRegion& r, const std::string& text, double left, double top) {
    if (r.styles.empty()) r.styles.emplace_back().size = 10;
    if (r.paragraphs.empty()) r.paragraphs.emplace_back();
    ocr::TextLine& line = r.lines.emplace_back();
    double x = left;
    for (char c : text) {
      ocr::CharRecord& e = line.characters.emplace_back(ocr::kCharRecognised);
      e.code = c;
      e.box = ocr::ORectD{top, x, x + 8, top + 20};
      x += 10;
    }
    line.box = ocr::ORectD{top, left, x - 2, top + 20};
    line.baseLine = top + 16;
    r.thirdBox = line.box;
    r.box = ocr::ORectD{top / 72, left / 72, (x - 2) / 72, (top + 20) / 72};
  }

  static std::string Text(const PageRegion& r) {
    std::string out;
    for (const ocr::TextLine& line : r.lines) {
      out += '[';
      for (const ocr::CharRecord& e : line.characters)
        out += e.kind == ocr::kCharSpace        ? ' '
               : e.kind == ocr::kCharExtraSpace ? '+'
               : e.kind == ocr::kCharLineBreak  ? '/'
                                                : char(e.code);
      out += ']';
    }
    return out;
  }

 private:
  PageRegion* other_;
};

TEST(RegionJoins, PiecesOfOneLineJoinWithSpacesForTheGap) {
  const struct {
    double otherLeft;  // "ab" ends at 18
    bool justified;
    int32_t result;
    const char* text;
  } cases[] = {
      {19.0, false, 0, "[abcd]"},     // 0.4 of a space
      {22.0, false, 0, "[ab  cd]"},   // 1.6 spaces
      {22.0, true, 0, "[ab +cd]"},    // justified: the second blank is widened
      {18.0, false, -1, "[ab]"},      // touching: refused
      {10.0, false, -1, "[ab]"},      // overlapping: refused
      {-22.0, false, 0, "[cd  ab]"},  // other on the left: it goes first
  };
  for (const auto& c : cases) {
    JoinKit kit;
    kit.AddLine(kit.target(), "ab", 0, 100);
    kit.AddLine(kit.other(), "cd", c.otherLeft, 100);
    kit.target().paragraphs[0].alignment = c.justified ? ocr::kAlignJustified : ocr::kAlignLeft;
    EXPECT_EQ(ocr::JoinRegionsOnSameLine(kit.target(), kit.other()), c.result) << c.otherLeft;
    EXPECT_EQ(JoinKit::Text(kit.target()), c.text) << c.otherLeft;
    if (c.result != 0) {
      EXPECT_EQ(kit.target().styles.size(), 1u);
      continue;
    }
    // The other's styles follow the target's, its elements point at them.
    ASSERT_EQ(kit.target().styles.size(), 2u);
    for (const ocr::CharRecord& e : kit.target().lines[0].characters)
      if (e.code == 'c' || e.code == 'd') {
        EXPECT_EQ(e.styleIndex, 1);
      }
    const ocr::ORectD& box = kit.target().thirdBox;
    EXPECT_EQ(box.left, std::min(0.0, c.otherLeft));
    EXPECT_EQ(box.right, std::max(18.0, c.otherLeft + 18));
  }
}

TEST(RegionJoins, SideJoinWithAnEmptyOtherLineDropsIt) {
  JoinKit kit;
  kit.AddLine(kit.target(), "ab", 0, 100);
  kit.AddLine(kit.other(), "", 40, 100);
  kit.other().lines[0].box = ocr::ORectD{100, 40, 60, 120};
  EXPECT_EQ(ocr::JoinRegionsOnSameLine(kit.target(), kit.other()), 0);
  EXPECT_EQ(JoinKit::Text(kit.target()), "[ab]");
  EXPECT_EQ(kit.target().thirdBox.right, 18.0);
}

TEST(RegionJoins, StackedBlocksJoinWithTheirBlankLines) {
  // The upper base line is at 116 and its lines 20 apart; the lower one's
  // first base line lies at 116 + 20 (its own pitch) + `rest`.
  const struct {
    double rest, pitch;
    size_t blankLines, paragraphs;
  } cases[] = {
      {40, 20, 2, 2},  // exactly two steps: two blank lines of the upper paragraph
      {50, 20, 2, 3},  // between steps: the blank lines get a paragraph of their own
      {10, 20, 0, 2},  // less than a line: the space goes to the upper paragraph
      {40, 0, 0, 2},   // no pitch to count lines in
      // A pitch near 0: no more blank lines than the 40 px between the
      // base lines hold.
      {40 - 1e-6, 1e-6, 41, 3},
  };
  for (const auto& c : cases) {
    JoinKit kit;
    kit.AddLine(kit.target(), "ab", 0, 100);
    kit.AddLine(kit.other(), "cd", 10, 100 + c.pitch + c.rest);
    kit.target().paragraphs[0].linePitch = c.pitch;
    kit.target().paragraphs[0].spaceAfter = 0;
    kit.other().paragraphs[0].linePitch = c.pitch;
    EXPECT_EQ(ocr::JoinStackedRegions(kit.target(), kit.other()), 0) << c.rest;
    const PageRegion& t = kit.target();
    ASSERT_EQ(t.lines.size(), 2 + c.blankLines) << c.rest;
    std::string blanks;
    for (size_t i = 0; i < c.blankLines; ++i) blanks += "[/]";
    EXPECT_EQ(JoinKit::Text(t), "[ab]" + blanks + "[cd]") << c.rest;
    EXPECT_EQ(t.paragraphs.size(), c.paragraphs) << c.rest;
    EXPECT_EQ(t.lines.back().paragraphIndex, static_cast<int32_t>(c.paragraphs) - 1) << c.rest;
    if (c.blankLines == 2) {
      EXPECT_DOUBLE_EQ(t.lines[1].baseLine, 136.0);  // a step below the upper base line
      EXPECT_EQ(t.lines[1].paragraphIndex, c.paragraphs == 3 ? 1 : 0);
    }
    // The lower block stood 10 further right than the joined box's left.
    EXPECT_DOUBLE_EQ(t.paragraphs.back().leftIndent, 10.0) << c.rest;
    EXPECT_EQ(t.thirdBox.bottom, kit.other().thirdBox.bottom);
  }
}

TEST(RegionJoins, StackedJoinsThatCannotOrNeedNotHappen) {
  {  // overlapping vertically by one pixel
    JoinKit kit;
    kit.AddLine(kit.target(), "ab", 0, 100);
    kit.AddLine(kit.other(), "cd", 0, 119);
    EXPECT_EQ(ocr::JoinStackedRegions(kit.target(), kit.other()), -1);
    EXPECT_EQ(JoinKit::Text(kit.target()), "[ab]");
  }
  {  // the lower block has no line: nothing to join
    JoinKit kit;
    kit.AddLine(kit.target(), "ab", 0, 100);
    kit.other().thirdBox = ocr::ORectD{200, 0, 50, 220};
    EXPECT_EQ(ocr::JoinStackedRegions(kit.target(), kit.other()), 0);
    EXPECT_EQ(JoinKit::Text(kit.target()), "[ab]");
    EXPECT_EQ(kit.target().thirdBox.bottom, 120.0);
  }
  {  // the upper block has no line: refused
    JoinKit kit;
    kit.AddLine(kit.target(), "ab", 0, 100);
    kit.other().thirdBox = ocr::ORectD{0, 0, 50, 20};
    EXPECT_EQ(ocr::JoinStackedRegions(kit.target(), kit.other()), -1);
  }
}

// Through the reading-order sort of a page: a block and the line below it
// are joined, unless that line is the page's footer.
TEST(RegionJoins, BottomFooterLineIsNotJoined) {
  for (const int footerLines : {1, 2}) {
    ocr::ODocument document;
    ocr::OPage& page = *document.AddPage();
    page.image->Create(ocr::kFormatGrey, nullptr, 850, 1100, ocr::OColor::Grey(255));
    page.dpiX = page.dpiY = 100;
    auto add = [&](double top, int lines) {
      PageRegion& r = *page.AddRegion(nullptr);
      r.page = &page;
      r.kind = ocr::kRegionText;
      r.styles.emplace_back().size = 12;
      r.paragraphs.emplace_back().linePitch = 14;
      r.paragraphs[0].spaceAfter = 0;
      for (int i = 0; i < lines; ++i) {
        ocr::TextLine& line = r.lines.emplace_back();
        line.characters.emplace_back(ocr::kCharRecognised).code = 'x';
        line.box = ocr::ORectD{top + 20.0 * i, 100, 700, top + 20.0 * i + 16};
        line.baseLine = line.box.bottom - 3;
      }
      r.thirdBox = ocr::ORectD{top, 100, 700, top + 20.0 * lines - 4};
      r.box = ocr::ORectD{r.thirdBox.top / 100, 1.0, 7.0, r.thirdBox.bottom / 100};
    };
    add(700, 10);            // the body, down to 8.96 in
    add(1000, footerLines);  // in the page's bottom sixth, 0.4 in below
    ocr::ReadingOrderParams params;
    EXPECT_EQ(ocr::SortRegionsReadingOrder(&page, params, ocr::BlockRegionJoiner()), 0);
    ASSERT_EQ(page.regions.size(), footerLines == 1 ? 2u : 1u) << footerLines;
    // Joined: five blank lines stand for the 1.04 in between.
    EXPECT_EQ(page.regions[0]->lines.size(), footerLines == 1 ? 10u : 17u) << footerLines;
  }
}

// Through the reading-order sort: a narrow column whose every line stands
// beside a line of a block (line numbers, labels, a listing's comments) is
// read across, line by line; running text beside running text, a column
// out of step with the block's lines or one far from it stays apart.
TEST(RegionJoins, ANarrowColumnBesideABlockIsReadAcross) {
  const struct {
    double left, width, shift;  // the column's place; its lines' offset from the block's rows
    int lines;
    const char* text;  // the page's text, region by region, spaces collapsed
  } cases[] = {
      {940, 40, 0, 4, "[1 c0][2 c1][3 c2][4 c3][c4][c5]"},    // labels on the left
      {1620, 40, 0, 4, "[c0 1][c1 2][c2 3][c3 4][c4][c5]"},   // comments on the right
      {940, 40, 2, 4, "[1 c0][2 c1][3 c2][4 c3][c4][c5]"},    // a little out of line
      {940, 40, 10, 4, "[1][2][3][4]|[c0][c1][c2][c3][c4][c5]"},  // between two rows
      {940, 40, 0, 7, "[1][2][3][4][5][6][7]|[c0][c1][c2][c3][c4][c5]"},  // a line beyond the block
      {400, 580, 0, 4, "[1][2][3][4]|[c0][c1][c2][c3][c4][c5]"},   // a column of text as wide
      {850, 40, 0, 4, "[1][2][3][4]|[c0][c1][c2][c3][c4][c5]"},    // 110 px away: too far
      {940, 40, 0, 1, "[1]|[c0][c1][c2][c3][c4][c5]"},             // one line proves nothing
  };
  for (const auto& c : cases) {
    ocr::ODocument document;
    ocr::OPage& page = *document.AddPage();
    page.image->Create(ocr::kFormatGrey, nullptr, 1700, 1100, ocr::OColor::Grey(255));
    page.dpiX = page.dpiY = 100;
    auto add = [&](double left, double width, double top, const std::vector<std::string>& texts) {
      PageRegion& r = *page.AddRegion(nullptr);
      r.page = &page;
      r.kind = ocr::kRegionText;
      r.styles.emplace_back().size = 12;
      r.paragraphs.emplace_back().linePitch = 14;
      for (size_t i = 0; i < texts.size(); ++i) {
        ocr::TextLine& line = r.lines.emplace_back();
        for (char t : texts[i]) line.characters.emplace_back(ocr::kCharRecognised).code = t;
        line.box = ocr::ORectD{top + 20.0 * i, left, left + width, top + 20.0 * i + 16};
        line.baseLine = line.box.bottom - 3;
      }
      r.thirdBox = ocr::ORectD{top, left, left + width, top + 20.0 * texts.size() - 4};
      r.box = ocr::ORectD{r.thirdBox.top / 100, left / 100, (left + width) / 100, r.thirdBox.bottom / 100};
    };
    add(1000, 600, 100, {"c0", "c1", "c2", "c3", "c4", "c5"});
    std::vector<std::string> labels;
    for (int i = 1; i <= c.lines; ++i) labels.push_back(std::to_string(i));
    add(c.left, c.width, 100 + c.shift, labels);
    ocr::ReadingOrderParams params;
    EXPECT_EQ(ocr::SortRegionsReadingOrder(&page, params, ocr::BlockRegionJoiner()), 0);
    std::string text;
    for (const PageRegion* r : page.regions) {
      if (!text.empty()) text += '|';
      for (const ocr::TextLine& line : r->lines) {
        std::string t;
        for (const ocr::CharRecord& e : line.characters)
          if (e.kind == ocr::kCharRecognised) {
            t += char(e.code);
          } else if (!t.empty() && t.back() != ' ') {
            t += ' ';
          }
        text += '[' + t + ']';
      }
    }
    EXPECT_EQ(text, c.text) << c.left << " " << c.width << " " << c.shift << " " << c.lines;
  }
}

}  // namespace
