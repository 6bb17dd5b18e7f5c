// Ink pieces of a text line on small synthetic bands.
#include "ocr/recognize/line_pieces.h"

#include <gtest/gtest.h>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"
#include "ocr/recognize/area_distance.h"

namespace ocr {
namespace {

OSimpleArea Block(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  OSimpleArea a;
  for (int32_t y = top; y <= bottom; ++y) {
    for (int32_t x = left; x <= right; ++x) a.AddPixel({x, y});
  }
  return a;
}

std::vector<OSimpleArea> Blocks(const std::vector<ORect>& rects) {
  std::vector<OSimpleArea> out;
  for (const ORect& r : rects) out.push_back(Block(r.left, r.top, r.right, r.bottom));
  return out;
}

TEST(LinePieces, ALoneRuleWithSmallMarksIsFoundAndNothingElse) {
  struct Case {
    std::vector<ORect> boxes;  // {top, left, right, bottom}
    int32_t rule;
  };
  const std::vector<Case> cases = {
      {{{0, 0, 199, 4}, {10, 0, 6, 16}, {10, 20, 26, 16}, {10, 40, 46, 16}}, 0},  // 200 x 5 and three 7 x 7
      {{{10, 0, 6, 16}, {0, 20, 219, 4}, {10, 40, 46, 16}}, 1},                   // wherever it stands
      {{{0, 0, 199, 4}, {10, 0, 7, 17}, {10, 20, 26, 16}}, -1},                   // an 8 x 8 mark is too big
      {{{0, 0, 199, 4}, {10, 0, 199, 14}}, -1},                                   // two rules
      {{{0, 0, 199, 4}, {10, 0, 1, 11}, {10, 5, 6, 11}, {10, 8, 9, 11}, {10, 12, 13, 11}}, -1},  // five components
      {{{0, 0, 30, 4}}, -1},                                                                     // not flat enough
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(FindRuleOnlyComponent(Blocks(cases[i].boxes)), cases[i].rule) << i;
}

TEST(LinePieces, AFrameIsAComponentAsLargeAsTheBandAmongTwoToNine) {
  const ORect band{0, 0, 99, 19};
  std::vector<OSimpleArea> c = Blocks({band, {5, 5, 8, 9}});
  EXPECT_TRUE(IsFramedBand(c, band));
  EXPECT_FALSE(IsFramedBand({c[0]}, band));
  while (c.size() < 10) c.push_back(Block(10, 5, 12, 9));
  EXPECT_FALSE(IsFramedBand(c, band));
  EXPECT_FALSE(IsFramedBand(Blocks({{0, 0, 98, 19}, {5, 5, 8, 9}}), band));
}

TEST(LinePieces, DotsAndAccentsJoinTheLetterBelowWithinTheMargin) {
  // A dot over the middle of a wide stem, listed before or after it.
  std::vector<OSimpleArea> c = {Block(9, 0, 11, 2), Block(0, 10, 20, 40)};
  MergeDotsAndAccents(c);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].box.top, 0);
  c = {Block(0, 10, 20, 40), Block(12, 0, 14, 2)};
  MergeDotsAndAccents(c);
  EXPECT_EQ(c.size(), 1u);
  // Too wide for the margin of 1.4 times its size: it stays apart.
  c = {Block(6, 0, 13, 2), Block(0, 10, 20, 40)};
  MergeDotsAndAccents(c);
  EXPECT_EQ(c.size(), 2u);
  // Beside the letter, not over it.
  c = {Block(0, 10, 20, 40), Block(30, 0, 32, 2)};
  MergeDotsAndAccents(c);
  EXPECT_EQ(c.size(), 2u);
}

TEST(LinePieces, GapKeysKeepPiecesBeyondSixteenBitsApart) {
  EXPECT_NE(PieceGapMemo::Key(0, 65541), PieceGapMemo::Key(1, 5));
  EXPECT_EQ(PieceGapMemo::Key(7, 3), PieceGapMemo::Key(3, 7));
  PieceGapMemo memo;
  memo.Store(0, 65541, 1.0);
  memo.Store(1, 5, 2.0);
  double g = 0;
  ASSERT_TRUE(memo.Find(65541, 0, g));
  EXPECT_EQ(g, 1.0);
}

TEST(LinePieces, ReadingOrderSwapsAPieceThatBelongsFurtherRight) {
  LinePieces line;
  line.pieces = {Block(0, 0, 9, 20), Block(20, 0, 21, 1), Block(11, 0, 13, 20)};
  line.owners = {0, 1, 2};
  const LineMeasure measure{14.0, 1.0f};
  PieceGapMemo memo;
  OrderLinePieces(line, measure, memo);
  EXPECT_EQ(line.owners, (std::vector<int32_t>{0, 2, 1}));
  ASSERT_EQ(line.gaps.size(), 2u);
  EXPECT_DOUBLE_EQ(line.gaps[0], 1.0);
  EXPECT_EQ(line.gaps[1], kNoDistance);

  // A word gap before a close pair ("c" then "l" of " clock") leaves the
  // pair in its order: the "l" lies wholly right of the "c".
  line.pieces = {Block(0, 0, 9, 20), Block(30, 5, 39, 20), Block(41, 0, 43, 20)};
  line.owners = {0, 1, 2};
  PieceGapMemo fresh;
  OrderLinePieces(line, measure, fresh);
  EXPECT_EQ(line.owners, (std::vector<int32_t>{0, 1, 2}));
}

TEST(LinePieces, ASpeckJoinsTheNearerTallPieceOfItsComponentOnly) {
  const LineMeasure measure{14.0, 2.0f};
  LinePieces line;
  line.pieces = {Block(0, 0, 5, 20), Block(7, 10, 7, 10), Block(12, 0, 17, 20)};
  line.owners = {0, 0, 0};
  line.gaps = {1.0, 4.0};
  MergeSpecks(line, measure);
  ASSERT_EQ(line.pieces.size(), 2u);
  EXPECT_EQ(line.pieces[0].box.right, 7);
  EXPECT_EQ(line.gaps, std::vector<double>{4.0});

  // Equally far from both: it stays a piece of its own.
  line.pieces = {Block(0, 0, 5, 20), Block(8, 10, 8, 10), Block(11, 0, 16, 20)};
  line.owners = {0, 0, 0};
  line.gaps = {2.0, 2.0};
  MergeSpecks(line, measure);
  EXPECT_EQ(line.pieces.size(), 3u);
  // Another component's piece is no partner.
  line.pieces = {Block(0, 0, 5, 20), Block(7, 10, 7, 10), Block(12, 0, 17, 20)};
  line.owners = {1, 0, 0};
  line.gaps = {1.0, 4.0};
  MergeSpecks(line, measure);
  EXPECT_EQ(line.pieces.size(), 3u);
}

struct Sheet {
  Sheet(int32_t width, int32_t height) {
    page = document.AddPage();
    page->image->Create(2, nullptr, width, height, OColor::Grey(255));
    ImageView::InitFromRect(ORect{0, 0, width - 1, height - 1}, page->image, view);
    view.background = OColor::Grey(255);
    view.maxContrast = 255;
    view.threshold = 0.1 * 255;
  }
  OSimpleArea Ink(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    OSimpleArea a = Block(left, top, right, bottom);
    a.Draw(*page->image, OColor::Grey(0), 0, 0);
    return a;
  }
  ODocument document;
  OPage* page = nullptr;
  ImageView view;
};

TEST(LinePieces, PiecesOfABandComeInOrderWithTheirGaps) {
  Sheet s(40, 16);
  const std::vector<OSimpleArea> components = {s.Ink(2, 2, 5, 12), s.Ink(8, 2, 11, 12), s.Ink(20, 2, 23, 12)};
  LinePieces line;
  ASSERT_EQ(CollectLinePieces(nullptr, s.view, LineMeasure{14.0, 1.0f}, ORect{0, 0, 39, 15}, components, line), 0);
  ASSERT_EQ(line.pieces.size(), 3u);
  EXPECT_EQ(line.owners, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(line.pieces[1].box.left, 8);
  ASSERT_EQ(line.gaps.size(), 2u);
  EXPECT_DOUBLE_EQ(line.gaps[0], 2.0);
  EXPECT_EQ(line.gaps[1], kNoDistance);
}

TEST(LinePieces, ABandTooBusyForItsProportionsIsRefused) {
  for (int32_t count : {31, 30}) {
    Sheet s(93, 62);  // width / height = 1.5
    std::vector<OSimpleArea> components;
    for (int32_t i = 0; i < count; ++i) components.push_back(s.Ink(i * 3, 30, i * 3, 30));
    LinePieces line;
    const int32_t result =
        CollectLinePieces(nullptr, s.view, LineMeasure{62.0, 1.0f}, ORect{0, 0, 92, 61}, components, line);
    EXPECT_EQ(result, count == 31 ? -10 : 0) << count;
  }
}

// An enlarged band: each stroke comes with lone pixels beside it, as the
// enlargement of a noisy grey line leaves them. Specks do not make the band
// busy; pieces of two by three pixels still do.
TEST(LinePieces, SpecksOfAnEnlargedBandDoNotMakeItBusy) {
  for (int32_t fragment : {1, 2}) {
    Sheet s(186, 124);  // twice a band of 93 x 62 (width / height = 1.5)
    s.view.scale = 2.0f;
    std::vector<OSimpleArea> components;  // in the band's own pixels
    for (int32_t i = 0; i < 10; ++i) {
      components.push_back(Block(i * 9, 10, i * 9 + 3, 40));
      const int32_t x = 18 * i;
      s.Ink(x, 20, x + 3, 81);
      for (int32_t y : {24, 40, 56}) s.Ink(x + 5, y, x + 4 + fragment, y + 2 * fragment - 2);
    }
    LinePieces line;
    const int32_t result =
        CollectLinePieces(nullptr, s.view, LineMeasure{62.0, 2.0f}, ORect{0, 0, 92, 61}, components, line);
    EXPECT_EQ(result, fragment == 1 ? 0 : -10) << fragment;
  }
}

}  // namespace
}  // namespace ocr
