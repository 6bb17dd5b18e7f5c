#include <gtest/gtest.h>

#include "../glyphs/ink_picture.h"
#include "ocr/model/image_view.h"
#include "ocr/segment/glyph_box_refinement.h"

namespace ocr {
namespace {

struct Refined {
  ORect box;
  float dx = 0, dy = 0;
  std::vector<std::string> picture;
};

Refined Refine(const std::vector<std::string>& rows, ORect box) {
  ImageView view;
  inkpic::MakeView(rows, view);
  Refined r;
  r.box = box;
  EXPECT_EQ(RefineGlyphBox(view, r.box, r.dx, r.dy), 0);
  r.picture = inkpic::Picture(view);
  return r;
}

void ExpectBox(const ORect& got, const ORect& want) {
  EXPECT_EQ(got.top, want.top);
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.bottom, want.bottom);
}

TEST(GlyphBoxRefinement, EmptyRightColumnIsTrimmedAndInnerInkKeepsTheBox) {
  const std::vector<std::string> rows = {
      "..........", "..........", "..........", "...###....", "...###....",
      "...###....", "...###....", "..........", "..........", "..........",
  };
  const Refined r = Refine(rows, ORect{3, 3, 6, 6});
  ExpectBox(r.box, ORect{3, 3, 5, 6});
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(r.dy, 0);
  EXPECT_EQ(r.picture, rows);
}

// Ink two pixels beyond the box is folded next to it; the box grows over it
// only when the two contrasts together pass half the largest contrast.
TEST(GlyphBoxRefinement, SmudgesBeyondTheBoxAreFoldedInAndGrowTheBoxWhenStrong) {
  const Refined strong =
      Refine({"..........", "..###.g...", "..###.....", "..###.....", ".........."}, ORect{1, 2, 4, 3});
  ExpectBox(strong.box, ORect{1, 2, 5, 3});
  EXPECT_EQ(strong.picture[1], "..###g....");
  const Refined faint =
      Refine({"..........", "..###.f...", "..###.....", "..###.....", ".........."}, ORect{1, 2, 4, 3});
  ExpectBox(faint.box, ORect{1, 2, 4, 3});
  EXPECT_EQ(faint.picture[1], "..###f....");
}

TEST(GlyphBoxRefinement, NoGatheringAtTheViewEdgeAndNoTrimmingOfNarrowBoxes) {
  // left = 1: nothing is gathered on the left, the ink at column 0 stays.
  const Refined edge = Refine({"#......", ".###...", ".###...", ".###...", "......."}, ORect{1, 1, 3, 3});
  ExpectBox(edge.box, ORect{1, 1, 3, 3});
  EXPECT_EQ(edge.picture[0], "#......");
  // Three columns wide and high: its empty border column and row stay.
  const Refined narrow =
      Refine({"........", "........", "..##....", "..##....", "........", "........", "........"}, ORect{2, 2, 4, 4});
  ExpectBox(narrow.box, ORect{2, 2, 4, 4});
}

// The top side keeps its isolated border ink when other border ink touches
// the inside; the other sides move such ink inwards in any case.
TEST(GlyphBoxRefinement, TopBorderInkStaysWhenTheTopIsNotFreeWhileTheRightMovesIt) {
  const std::vector<std::string> rows = {
      "..............",  // 0
      "..............",  // 1
      "..............",  // 2
      "..............",  // 3
      ".....#.#..#...",  // 4: isolated (5), touching (7), isolated on the right border (10)
      ".......#......",  // 5
      "......####....",  // 6
      "......#####...",  // 7: touches the right border at 10
      "......###.....",  // 8
      "..............",  // 9
      "..............",  // 10
      "..............",  // 11
      "..............",  // 12
      "..............",  // 13
  };
  const Refined r = Refine(rows, ORect{4, 4, 10, 10});
  ExpectBox(r.box, ORect{4, 5, 10, 9});
  EXPECT_EQ(r.dx, -1);
  EXPECT_EQ(r.dy, 0);
  EXPECT_EQ(r.picture[4], ".....#.#.#....");
}

}  // namespace
}  // namespace ocr
