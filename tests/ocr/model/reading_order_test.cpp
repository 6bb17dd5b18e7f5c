// Reading order and the joins of neighbouring text regions, on pages of
// 8.5 x 11 inches (850 x 1100 pixels at 100 dpi).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ocr/model/page.h"
#include "ocr/model/reading_order.h"
#include "ocr/model/region_table.h"

namespace {

using ocr::OPage;
using ocr::PageRegion;

struct LetterPage {
  LetterPage() : page(nullptr) {
    page.image->Create(ocr::kFormatGrey, nullptr, 850, 1100, ocr::OColor::Grey(255));
    page.dpiX = page.dpiY = 100;
  }
  // A region with `lines` lines of text in `size` points (no styles when size is 0).
  PageRegion* Add(double top, double left, double right, double bottom, int lines = 1, double size = 12,
                  int kind = ocr::kRegionText) {
    PageRegion* r = page.AddRegion();
    r->box = ocr::ORectD{top, left, right, bottom};
    r->kind = kind;
    r->lines.resize(static_cast<size_t>(lines));
    if (size > 0) r->styles.push_back(ocr::TextStyle{});
    if (size > 0) r->styles.back().size = size;
    return r;
  }
  OPage page;
};

// Joins that only grow the surviving box, so the tests see which joins happened.
int32_t Grow(PageRegion& into, PageRegion& from) {
  ocr::ORectD::Union(from.box, into.box);
  return 0;
}
const ocr::RegionJoiner kJoiner{&Grow, &Grow};

int Sort(LetterPage& p) {
  ocr::ReadingOrderParams params;
  return ocr::SortRegionsReadingOrder(&p.page, params, kJoiner);
}

TEST(ReadingOrder, PiecesOfOneLineJoinAcrossSmallGapsOnly) {
  for (double gap : {0.5, 1.2}) {
    LetterPage p;
    p.Add(2.0, 1.0, 3.0, 2.2);
    p.Add(2.005, 3.0 + gap, 3.4 + gap, 2.205);  // too narrow to count as stacked
    p.Add(5.0, 1.0, 7.0, 8.0, 20);              // the body below, so neither piece is the last line
    EXPECT_EQ(Sort(p), 0);
    EXPECT_EQ(p.page.regions.size(), gap < 1.1 ? 2u : 3u) << gap;
  }
}

TEST(ReadingOrder, OrderOfBlocksPicturesAndLines) {
  struct Case {
    const char* what;
    ocr::ORectD first, second;  // `second` is added first
    int firstLines, secondLines, firstKind;
  } cases[] = {
      {"columns side by side, the right one higher", {3, 1, 3.5, 9}, {1, 4.5, 7, 9}, 10, 10, ocr::kRegionText},
      {"overlapping blocks: the higher first", {1, 2, 5, 4}, {4.5, 1, 7, 9}, 10, 10, ocr::kRegionText},
      {"picture and line on one line: by left edge", {3.02, 1, 2, 4.0}, {3.9, 4, 6, 4.01}, 1, 1, ocr::kRegionPicture},
  };
  for (const Case& c : cases) {
    LetterPage p;
    PageRegion* second = p.Add(c.second.top, c.second.left, c.second.right, c.second.bottom, c.secondLines, 0);
    PageRegion* first = p.Add(c.first.top, c.first.left, c.first.right, c.first.bottom, c.firstLines, 0, c.firstKind);
    ocr::ReadingOrderParams params;
    params.repeat = 0;
    ocr::SortRegionsReadingOrder(&p.page, params);  // the default joins decline
    ASSERT_EQ(p.page.regions.size(), 2u) << c.what;
    EXPECT_EQ(p.page.regions[0], first) << c.what;
    EXPECT_EQ(p.page.regions[1], second) << c.what;
  }
}

TEST(ReadingOrder, RunningHeadsFootersAndBlockersStayApart) {
  {  // a small one-line head at the top
    LetterPage p;
    p.Add(0.5, 1.0, 7.0, 0.65, 1, 8);
    p.Add(0.8, 1.0, 7.0, 1.0, 1, 12);
    p.Add(1.1, 1.0, 7.0, 9.0, 30, 12);
    Sort(p);
    EXPECT_EQ(p.page.regions.size(), 2u);  // body line and body joined, the head alone
    EXPECT_DOUBLE_EQ(p.page.regions[0]->box.bottom, 0.65);
  }
  {  // a one-line footer in the lowest sixth
    LetterPage p;
    p.Add(1.0, 1.0, 7.0, 9.5, 30, 12);
    p.Add(10.0, 1.0, 7.0, 10.2, 1, 12);
    Sort(p);
    EXPECT_EQ(p.page.regions.size(), 2u);
  }
  {  // a third region between two stacked blocks
    for (double blockerHeight : {0.3, 0.02}) {
      LetterPage p;
      p.Add(1.0, 1.0, 7.0, 3.0, 10, 12);
      p.Add(3.5, 1.0, 7.0, 6.0, 10, 12);
      p.Add(3.1, 6.5, 6.9, 3.1 + blockerHeight, 1, 0, ocr::kRegionPicture);
      Sort(p);
      const bool joined = p.page.regions.size() == 2;
      EXPECT_EQ(joined, blockerHeight < 12.0 / 144) << blockerHeight;
    }
  }
}

// Joins that keep the order of the text: each region carries its name in
// `label`, the absorbed one goes after or before by its place, and regions
// whose text overlaps across the join's direction are refused, as the block
// joins do; a stacked join takes the other region's lines. A region's text
// lies a little inside its box.
constexpr double kTextInset = 0.02;
int32_t StackInOrder(PageRegion& into, PageRegion& from) {
  const bool below = from.box.top + kTextInset > into.box.bottom - kTextInset;
  const bool above = from.box.bottom - kTextInset < into.box.top + kTextInset;
  if (!below && !above) return -1;
  into.label = below ? into.label + from.label : from.label + into.label;
  into.lines.resize(into.lines.size() + from.lines.size());
  ocr::ORectD::Union(from.box, into.box);
  return 0;
}
int32_t SideInOrder(PageRegion& into, PageRegion& from) {
  const bool right = from.box.left + kTextInset > into.box.right - kTextInset;
  const bool left = from.box.right - kTextInset < into.box.left + kTextInset;
  if (!right && !left) return -1;
  into.label = right ? into.label + from.label : from.label + into.label;
  ocr::ORectD::Union(from.box, into.box);
  return 0;
}

// A two-column page as the region finder cuts a typeset one: paragraphs and
// one-line headings of unequal widths in each column, the columns' last
// paragraphs and headings at nearly the same heights. Whatever order the
// finder lists them in, each column comes out whole, top to bottom, the left
// one first.
TEST(ReadingOrder, TwoColumnPagesReadColumnByColumn) {
  struct Box {
    double top, left, right, bottom;
    int lines;
  };
  const Box left[] = {{0.82, 0.79, 4.02, 1.70, 5}, {1.72, 0.87, 1.74, 1.91, 1},  {1.92, 0.79, 4.02, 2.47, 3},
                      {2.47, 0.78, 4.02, 3.35, 5}, {3.35, 0.79, 4.02, 5.57, 13}, {5.57, 0.78, 4.01, 8.12, 15},
                      {8.12, 0.79, 4.01, 8.67, 3}, {8.67, 0.79, 4.01, 9.05, 2},  {9.07, 0.86, 2.05, 9.26, 1},
                      {9.27, 0.78, 4.02, 10.32, 6}};
  const Box right[] = {{0.82, 4.47, 7.69, 1.37, 3}, {1.37, 4.46, 7.70, 3.58, 13}, {3.59, 4.47, 7.70, 4.13, 3},
                       {4.14, 4.47, 7.69, 4.52, 2}, {4.52, 4.47, 7.69, 5.40, 5},  {5.41, 4.46, 7.70, 6.78, 8},
                       {6.80, 4.54, 6.28, 6.99, 1}, {7.00, 4.46, 7.70, 8.55, 9},  {8.56, 4.47, 7.70, 9.10, 3},
                       {9.12, 4.54, 6.79, 9.31, 1}, {9.32, 4.47, 7.70, 10.03, 4}, {10.04, 4.47, 7.70, 10.42, 2}};
  struct Named {
    Box box;
    char16_t name;
  };
  // The left column's regions are named a, b, c..., the right one's A, B, C...
  std::vector<Named> all;
  std::u16string leftText, rightText;
  auto name = [&all](const Box& b, std::u16string& column, char16_t first) {
    all.push_back({b, static_cast<char16_t>(first + column.size())});
    column += all.back().name;
  };
  for (const Box& b : left) name(b, leftText, u'a');
  for (const Box& b : right) name(b, rightText, u'A');

  std::vector<std::pair<const char*, std::vector<Named>>> listings;
  listings.emplace_back("column by column", all);
  std::vector<Named> byTop = all;
  std::stable_sort(byTop.begin(), byTop.end(), [](const Named& a, const Named& b) { return a.box.top < b.box.top; });
  listings.emplace_back("across the page, top to bottom", byTop);
  listings.emplace_back("bottom to top", std::vector<Named>(byTop.rbegin(), byTop.rend()));
  std::vector<Named> shuffled = all;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  listings.emplace_back("shuffled", shuffled);

  for (const auto& [what, listing] : listings) {
    LetterPage p;
    for (const Named& n : listing) {
      PageRegion* r = p.Add(n.box.top, n.box.left, n.box.right, n.box.bottom, n.box.lines, 10);
      r->label = std::u16string(1, n.name);
    }
    ocr::ReadingOrderParams params;
    EXPECT_EQ(ocr::SortRegionsReadingOrder(&p.page, params, ocr::RegionJoiner{&SideInOrder, &StackInOrder}), 0);
    std::vector<std::u16string> read;
    for (const PageRegion* r : p.page.regions) read.push_back(r->label);
    EXPECT_EQ(read, (std::vector<std::u16string>{leftText, rightText})) << what;
  }
}

// The first page of a two-column document: the left column opens with a
// centred two-line title set lower than the right column's first lines, and
// each column reaches the region finder in pieces, one-line regions first.
// The right column's first line sorts before the title and absorbs its whole
// column; a heading kept as a picture (p) splits the left column in two.
// The left column must still be read first, whole.
TEST(ReadingOrder, AColumnStartingHigherThanTheTitleBesideItComesSecond) {
  struct Piece {
    double top, left, right, bottom;
    int lines;
    char16_t name;
  };
  const Piece pieces[] = {  // in the order the finder lists them
      {1.00, 4.47, 7.70, 1.20, 1, u'A'},  {1.10, 1.35, 3.30, 1.29, 1, u'a'},  {1.17, 4.47, 7.70, 1.36, 1, u'B'},
      {1.26, 1.38, 3.09, 1.46, 1, u'b'},  {1.52, 0.79, 4.02, 2.57, 6, u'c'},  {2.62, 0.80, 1.69, 2.73, 0, u'p'},
      {2.79, 0.79, 4.02, 4.17, 8, u'd'},  {4.17, 0.79, 4.02, 5.05, 5, u'e'},  {5.05, 0.79, 4.02, 6.60, 9, u'f'},
      {6.66, 0.81, 3.19, 6.86, 1, u'g'},  {6.87, 0.78, 4.02, 8.58, 10, u'h'}, {8.59, 0.78, 4.01, 9.30, 4, u'i'},
      {9.30, 0.78, 4.01, 10.35, 6, u'j'}, {1.37, 4.47, 7.70, 1.87, 3, u'C'},  {1.87, 4.47, 7.70, 3.25, 8, u'D'},
      {3.26, 4.47, 7.70, 4.14, 5, u'E'},  {4.14, 4.47, 7.70, 6.69, 15, u'F'}, {6.69, 4.46, 7.69, 8.74, 12, u'G'},
      {8.74, 4.46, 7.69, 9.95, 7, u'H'},  {9.96, 4.46, 7.69, 10.34, 2, u'I'},
  };
  for (bool withPicture : {false, true}) {
    LetterPage p;
    for (const Piece& piece : pieces) {
      if (piece.lines == 0 && !withPicture) continue;
      PageRegion* r = piece.lines ? p.Add(piece.top, piece.left, piece.right, piece.bottom, piece.lines, 10)
                                  : p.Add(piece.top, piece.left, piece.right, piece.bottom, 1, 0, ocr::kRegionPicture);
      r->label = std::u16string(1, piece.name);
    }
    ocr::ReadingOrderParams params;
    EXPECT_EQ(ocr::SortRegionsReadingOrder(&p.page, params, ocr::RegionJoiner{&SideInOrder, &StackInOrder}), 0);
    std::u16string read;
    for (const PageRegion* r : p.page.regions) read += r->label;
    EXPECT_EQ(read, withPicture ? u"abcpdefghijABCDEFGHI" : u"abcdefghijABCDEFGHI");
  }
}

// A running head of the body's size in two pieces at the ends of the top
// line, the text's first line short, below the left piece: the head is
// read whole before the text.
TEST(ReadingOrder, ARunningHeadInTwoPiecesStaysApartFromTheText) {
  LetterPage p;
  const std::pair<ocr::ORectD, char16_t> pieces[] = {
      {{0.59, 1.0, 2.3, 0.83}, u'L'}, {{0.61, 4.5, 7.5, 0.82}, u'R'}, {{1.08, 1.0, 3.8, 1.33}, u'a'}};
  for (const auto& [box, name] : pieces) p.Add(box.top, box.left, box.right, box.bottom)->label = std::u16string(1, name);
  p.Add(1.42, 1.0, 6.0, 9.0, 30)->label = u"b";
  ocr::ReadingOrderParams params;
  EXPECT_EQ(ocr::SortRegionsReadingOrder(&p.page, params, ocr::RegionJoiner{&SideInOrder, &StackInOrder}), 0);
  std::u16string read;
  for (const PageRegion* r : p.page.regions) read += r->label;
  EXPECT_EQ(read, u"LRab");
}

TEST(ReadingOrder, EmptySingleAndInconsistentPages) {
  ocr::ReadingOrderParams params;
  EXPECT_EQ(ocr::SortRegionsReadingOrder(nullptr, params), -1);
  LetterPage empty;
  EXPECT_EQ(ocr::SortRegionsReadingOrder(&empty.page, params), -1);
  LetterPage one;
  PageRegion* only = one.Add(1, 1, 2, 2);
  EXPECT_EQ(Sort(one), 0);
  ASSERT_EQ(one.page.regions.size(), 1u);
  EXPECT_EQ(one.page.regions[0], only);

  // Many boxes on which the order is not consistent: the sort ends and keeps
  // every region (an unchecked comparison sort may run off the list).
  LetterPage many;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> at(0.0, 8.0);
  std::set<PageRegion*> before;
  for (int i = 0; i < 80; ++i) {
    const double top = at(random), left = at(random);
    before.insert(many.Add(top, left, left + 0.2 + at(random) / 4, top + 0.1 + at(random) / 8, 1 + i % 3, 0,
                           i % 5 == 0 ? ocr::kRegionPicture : ocr::kRegionText));
  }
  ocr::SortRegionList(many.page);
  EXPECT_EQ(std::set<PageRegion*>(many.page.regions.begin(), many.page.regions.end()), before);
}

// A table row without rulings between its lines reads line by line when
// the cells' lines stand side by side; a wrapped cell beside a one-line cell,
// or lines out of step, keep the row whole.
TEST(ReadingOrder, TableRowsOfSideBySideLinesReadLineByLine) {
  using Rows = std::vector<std::vector<int32_t>>;
  const struct {
    std::vector<std::vector<double>> tops;  // per cell, its lines' tops (20 px high)
    Rows rows;
  } cases[] = {
      {{{100, 130, 160}, {100, 130, 160}}, Rows{{0, 0}, {1, 1}, {2, 2}}},
      {{{100, 130, 160}, {102, 161}}, Rows{{0, 0}, {1, -1}, {2, 1}}},  // a cell short of a line
      {{{100, 130, 160}, {}, {100, 160}}, Rows{{0, -1, 0}, {1, -1, -1}, {2, -1, 1}}},  // an empty cell
      {{{100, 130, 160}, {100}}, Rows{}},                                // wrapped text beside one line
      {{{100, 130, 160}, {112, 142, 172}}, Rows{}},                      // out of step
      {{{100, 130, 160}, {100, 105}}, Rows{}},                           // two lines on one
      {{{100, 130, 160}}, Rows{}},                                       // one cell
  };
  for (const auto& c : cases) {
    ocr::RegionTableRow row;
    double left = 100;
    for (const auto& tops : c.tops) {
      ocr::RegionTableCell& cell = row.cells.emplace_back();
      cell.region = new PageRegion();
      cell.region->kind = ocr::kRegionText;
      for (double top : tops) {
        ocr::TextLine& line = cell.region->lines.emplace_back();
        line.characters.emplace_back(ocr::kCharRecognised).code = 'x';
        line.box = ocr::ORectD{top, left, left + 150, top + 20};
      }
      left += 200;
    }
    EXPECT_EQ(ocr::LineRowsOf(row), c.rows) << c.tops.size() << " " << c.tops[0].size();
  }
}

}  // namespace
