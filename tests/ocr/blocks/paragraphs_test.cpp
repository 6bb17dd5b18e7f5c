// Paragraphs of a text block: where they break, blank lines in large gaps,
// and the indents of their records.
#include <gtest/gtest.h>

#include <vector>

#include "block_kit.h"
#include "ocr/blocks/paragraphs.h"

namespace {

using ocr_test::BlockKit;

struct LineSpec {
  double baseline, left, right;
  int32_t numbering = 0;
};

// A block 10..500 px wide, type 20 px (a tolerance of 8 px), pitch 30.
void Build(BlockKit& kit, const std::vector<LineSpec>& lines, int32_t alignment = ocr::kAlignLeft) {
  kit.AddModelFonts();
  ocr::PageRegion& r = kit.region();
  r.fontSize = 20;
  r.linePitch = 30;
  r.paragraphSpacing = 0;
  r.alignment = alignment;
  r.thirdBox = ocr::ORectD{0, 10, 500, 1000};
  for (const LineSpec& s : lines) {
    const ocr::GlyphModel* m = &kit.Model(0, 'a');
    kit.Add({m, ocr::ORectD{s.baseline - 15, s.left, s.left + 10, s.baseline}}, true);
    kit.Add({m, ocr::ORectD{s.baseline - 15, s.right - 10, s.right, s.baseline}});
    ocr::TextLine& line = r.lines.back();
    line.baseLine = s.baseline;
    line.box = ocr::ORectD{s.baseline - 15, s.left, s.right, s.baseline};
    line.numbering.kind = s.numbering;
  }
}

std::vector<int32_t> Indexes(const ocr::PageRegion& r) {
  std::vector<int32_t> out;
  for (const ocr::TextLine& line : r.lines) out.push_back(line.paragraphIndex);
  return out;
}

// Every paragraph's last line ends with exactly one line break; no other
// line holds one.
void ExpectBreaksEndParagraphs(const ocr::PageRegion& r) {
  for (size_t i = 0; i < r.lines.size(); ++i) {
    int breaks = 0;
    for (const ocr::CharRecord& c : r.lines[i].characters) breaks += c.kind == ocr::kCharLineBreak;
    const bool lastOfParagraph = i + 1 == r.lines.size() || r.lines[i + 1].paragraphIndex != r.lines[i].paragraphIndex;
    EXPECT_EQ(breaks, lastOfParagraph ? 1 : 0) << "line " << i;
    if (breaks) {
      EXPECT_EQ(r.lines[i].characters.back().kind, ocr::kCharLineBreak);
    }
  }
}

TEST(Paragraphs, SplitsOfABlock) {
  const struct {
    const char* name;
    std::vector<LineSpec> lines;
    int32_t alignment;
    std::vector<int32_t> indexes;
  } cases[] = {
      {"even lines, one left edge", {{100, 10, 500}, {130, 10, 500}, {160, 10, 300}}, 1, {0, 0, 0}},
      {"first-line indent within the tolerance", {{100, 15, 500}, {130, 10, 500}, {160, 10, 300}}, 1, {0, 0, 0}},
      {"indented line starts a paragraph",
       {{100, 40, 500}, {130, 10, 500}, {160, 10, 300}, {190, 40, 500}, {220, 10, 400}},
       1,
       {0, 0, 0, 1, 1}},
      {"numbered lines start paragraphs", {{100, 10, 500}, {130, 10, 500, 2}, {160, 10, 500, 2}}, 1, {0, 1, 2}},
      {"gap of three pitches: two blank lines",
       {{100, 10, 500}, {130, 10, 500}, {160, 10, 300}, {250, 10, 500}, {280, 10, 500}},
       1,
       {0, 0, 0, 1, 2, 3, 3}},
      {"justified: a short line ends its paragraph", {{100, 10, 500}, {130, 10, 300}, {160, 10, 498}}, 4, {0, 0, 1}},
      {"centred lines join", {{100, 100, 400}, {130, 60, 450}}, 3, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BlockKit kit;
    Build(kit, c.lines, c.alignment);
    EXPECT_EQ(ocr::BuildParagraphs(kit.region()), 0);
    EXPECT_EQ(Indexes(kit.region()), c.indexes);
    ASSERT_EQ(kit.region().paragraphs.size(), static_cast<size_t>(c.indexes.back() + 1));
    ExpectBreaksEndParagraphs(kit.region());
  }
}

TEST(Paragraphs, RecordsHoldIndentsAndSpacing) {
  BlockKit kit;
  Build(kit, {{100, 40, 500}, {130, 10, 500}, {160, 10, 300}, {250, 15, 500}, {280, 10, 500}});
  kit.region().indentUnit = 30;
  ocr::BuildParagraphs(kit.region());
  const auto& p = kit.region().paragraphs;
  ASSERT_EQ(p.size(), 4u);
  EXPECT_DOUBLE_EQ(p[0].firstLineIndent, 30);
  EXPECT_DOUBLE_EQ(p[0].leftIndent, 0);
  EXPECT_EQ(p[0].indentLevel, 0);
  EXPECT_DOUBLE_EQ(p[0].rightEdge, 490);
  EXPECT_DOUBLE_EQ(p[0].spaceAfter, 0);       // blank lines follow: the paragraph spacing
  EXPECT_DOUBLE_EQ(p[3].firstLineIndent, 0);  // 5 px is within the tolerance
  EXPECT_DOUBLE_EQ(p[3].spaceAfter, 0);
  // The blank lines sit a pitch apart below the paragraph.
  EXPECT_DOUBLE_EQ(kit.region().lines[3].baseLine, 190);
  EXPECT_DOUBLE_EQ(kit.region().lines[4].baseLine, 220);

  ocr::MeasureParagraphs(kit.region());
  EXPECT_DOUBLE_EQ(p[0].linePitch, 30);
  EXPECT_DOUBLE_EQ(p[1].linePitch, 1.12 * 20);  // a blank line: the font's own pitch
  EXPECT_DOUBLE_EQ(p[3].linePitch, 30);
}

TEST(Paragraphs, GapsWithoutAPitchOrWithANegativeSpacingStayBounded) {
  {  // no pitch: nothing to divide by, no blank line
    BlockKit kit;
    Build(kit, {{100, 10, 500}, {400, 10, 500}});
    kit.region().linePitch = 0;
    ocr::BuildParagraphs(kit.region());
    EXPECT_EQ(kit.region().lines.size(), 2u);
    ExpectBreaksEndParagraphs(kit.region());
  }
  {  // spacing cancelling the pitch: no more blank lines than pitches fit in the gap
    BlockKit kit;
    Build(kit, {{100, 10, 500}, {190, 10, 500}});
    kit.region().paragraphSpacing = -29.9;
    kit.region().lineLefts = {10, 10};
    kit.region().lineRights = {500, 500};
    ocr::BuildParagraphs(kit.region());
    EXPECT_EQ(kit.region().lines.size(), 4u);
    EXPECT_EQ(kit.region().lineLefts.size(), 4u);
    EXPECT_EQ(kit.region().lineRights.size(), 4u);
    ExpectBreaksEndParagraphs(kit.region());
  }
}

}  // namespace
