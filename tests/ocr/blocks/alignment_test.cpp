// Alignment of a block from the agreement of its line edges, and wide
// blanks kept as runs of spaces.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "block_kit.h"
#include "ocr/blocks/alignment.h"

namespace {

using ocr_test::BlockKit;

void AddEdges(BlockKit& kit, double left, double right) {
  const ocr::GlyphModel* m = &kit.Model(0, 'a');
  const ocr::ORectD a{85, left, left + 10, 100}, b{85, right - 10, right, 100};
  kit.Add({m, a}, true).hypotheses[0].box = a;
  kit.Add({m, b}).hypotheses[0].box = b;
  kit.region().lines.back().box = ocr::ORectD{85, left, right, 100};
}

// A 20-point block 500 wide whose grid of `unit` starts at 10, holding lines
// with the given edges.
ocr::PageRegion& BlockOfLines(BlockKit& kit, double unit, const std::vector<std::pair<double, double>>& lines) {
  kit.AddModelFonts();
  ocr::PageRegion& r = kit.region();
  r.fontSize = 20;
  r.thirdBox = ocr::ORectD{0, 10, 500, 900};
  r.indentOrigin = 10;
  r.indentUnit = unit;
  for (const auto& [left, right] : lines) AddEdges(kit, left, right);
  return r;
}

TEST(Alignment, EdgesThatAgreeDecideTheAlignment) {
  const struct {
    const char* name;
    std::vector<std::pair<double, double>> lines;  // left, right
    int32_t alignment;
  } cases[] = {
      {"common left, ragged right", {{10, 500}, {10, 400}, {10, 450}, {10, 300}}, ocr::kAlignLeft},
      {"both edges common", {{10, 500}, {10, 500}, {10, 500}, {10, 300}}, ocr::kAlignJustified},
      {"one right miss in three lines", {{10, 500}, {10, 500}, {10, 420}}, ocr::kAlignJustified},
      {"common right", {{100, 500}, {200, 500}, {50, 500}}, ocr::kAlignRight},
      {"common centre", {{100, 400}, {150, 350}, {50, 450}}, ocr::kAlignCentre},
      {"nothing common", {{100, 400}, {150, 300}, {50, 480}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BlockKit kit;
    ocr::PageRegion& r = BlockOfLines(kit, 30, c.lines);
    r.lines.emplace_back();  // a line without elements has no edges
    int32_t alignment = -1;
    EXPECT_EQ(ocr::DetectAlignment(r, alignment), 0);
    EXPECT_EQ(alignment, c.alignment);
    EXPECT_EQ(r.lineLefts, std::vector<double>(c.lines.size(), 10));
    EXPECT_EQ(r.lineRights, std::vector<double>(c.lines.size(), 500));
    const bool keepsGrid = alignment == ocr::kAlignLeft || alignment == ocr::kAlignJustified;
    EXPECT_DOUBLE_EQ(r.indentUnit, keepsGrid ? 30 : 0);
  }
}

// Without an indentation grid (unit -1) a line start is never a left miss,
// so indented first lines leave a block of paragraphs justified; a unit of 0
// measures against the origin alone.
TEST(Alignment, BlockWithoutAGridIsJudgedByItsRightEdges) {
  const struct {
    const char* name;
    double unit;
    std::vector<std::pair<double, double>> lines;  // left, right
    int32_t alignment;
  } cases[] = {
      {"indented first line, short last line", -1, {{33, 500}, {10, 420}}, ocr::kAlignJustified},
      {"two paragraphs with indented first lines",
       -1,
       {{51, 500}, {10, 500}, {10, 300}, {51, 500}, {10, 200}},
       ocr::kAlignJustified},
      {"ragged right", -1, {{51, 500}, {10, 400}, {10, 300}, {10, 450}}, ocr::kAlignLeft},
      {"unit 0, starts off the origin", 0, {{51, 500}, {10, 500}, {10, 300}, {51, 500}, {10, 200}}, ocr::kAlignRight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BlockKit kit;
    ocr::PageRegion& r = BlockOfLines(kit, c.unit, c.lines);
    int32_t alignment = -1;
    ocr::DetectAlignment(r, alignment);
    EXPECT_EQ(alignment, c.alignment);
  }
}

TEST(Alignment, GroupEdgesAndNumberingOffTheGrid) {
  BlockKit kit;
  ocr::PageRegion& r = BlockOfLines(kit, 30, {});
  for (double left : {40.0, 41.0, 39.0}) {
    AddEdges(kit, left, 480);
    r.lines.back().leftLimit = 0;
    r.lines.back().rightLimit = 3;
  }
  AddEdges(kit, 55, 512);  // numbered, both its starts off the grid, no group
  r.lines.back().numbering.kind = 2;
  r.lines.back().numberingValue = 1;
  int32_t alignment = 0;
  ocr::DetectAlignment(r, alignment);
  ASSERT_EQ(r.lineLefts.size(), 4u);
  EXPECT_EQ(r.lineLefts[0], 39);  // of agreeing lefts the ones further right are penalised
  EXPECT_EQ(r.lineLefts[3], 10);
  EXPECT_EQ(r.lineRights, (std::vector<double>{480, 480, 480, 500}));
  EXPECT_EQ(r.lines[3].numbering.kind, 0);
}

TEST(Alignment, WideBlankAfterASpaceBecomesARunOfSpaces) {
  for (int32_t alignment : {ocr::kAlignLeft, ocr::kAlignJustified}) {
    BlockKit kit;
    kit.AddModelFonts();
    ocr::PageRegion& r = kit.region();
    r.fontModel = &kit.Font(0);
    r.fontSize = 20;
    r.glyphScale = 1;
    r.spaceWidthFactor = 0.25;  // a space is 5 px
    r.alignment = alignment;
    for (char c : {'a', 'b'}) {
      ocr::GlyphModel& m = kit.Model(0, c);
      m.modelWidth = 10;
      m.modelAdvance = 10;  // no side bearings
    }
    const ocr::ORectD a{80, 0, 10, 100}, b{80, 25, 35, 100};
    kit.Add({&kit.Model(0, 'a'), a}).hypotheses[0].box = a;
    r.lines[0].characters.emplace_back(ocr::kCharSpace);
    kit.Add({&kit.Model(0, 'b'), b}).hypotheses[0].box = b;
    EXPECT_EQ(ocr::ExpandSpaces(r), 0);
    const int32_t wide = alignment == ocr::kAlignJustified ? ocr::kCharExtraSpace : ocr::kCharSpace;
    std::vector<int32_t> kinds;
    for (const ocr::CharRecord& c : r.lines[0].characters) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{ocr::kCharRecognised, ocr::kCharSpace, wide, wide, ocr::kCharRecognised}));

    r.spaceWidthFactor = 0;  // no width to count in: nothing more
    EXPECT_EQ(ocr::ExpandSpaces(r), 0);
    EXPECT_EQ(r.lines[0].characters.size(), 5u);
  }
  BlockKit empty;
  empty.region().fontSize = 20;
  empty.region().glyphScale = 1;
  empty.region().lines.emplace_back().characters.emplace_back(ocr::kCharSpace);
  EXPECT_EQ(ocr::ExpandSpaces(empty.region()), -13);
}

}  // namespace
