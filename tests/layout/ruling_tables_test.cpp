#include "layout/ruling_tables.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "layout/word_tables.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"

namespace {

using layout::RulingCell;
using layout::RulingLine;
using layout::RulingTableRecognizer;
using layout::TableCandidate;
using layout::TableGrid;
using layout::TableRegion;

int nextSource = 0;

RulingLine Line(int top, int left, int right, int bottom, int r = 0, int g = 0, int b = 0) {
  RulingLine l;
  l.top = top;
  l.left = left;
  l.right = right;
  l.bottom = bottom;
  l.red = r;
  l.green = g;
  l.blue = b;
  l.sources.push_back(nextSource++);
  return l;
}

// A horizontal rule from x1 to x2 at y, t twips thick; a vertical one.
RulingLine H(int y, int x1, int x2, int t = 10) { return Line(y, x1, x2, y + t); }
RulingLine V(int x, int y1, int y2, int t = 10) { return Line(y1, x, x + t, y2); }

// The rulings of a ruled grid: one horizontal per y across the whole width,
// and per column line one vertical piece per row, except the pieces listed
// in gaps as (row, column line).
std::vector<RulingLine> Grid(const std::vector<int>& xs, const std::vector<int>& ys,
                             const std::set<std::pair<int, int>>& gaps = {}) {
  std::vector<RulingLine> out;
  for (int y : ys) out.push_back(H(y, xs.front(), xs.back() + 10));
  for (std::size_t k = 0; k < xs.size(); ++k)
    for (std::size_t r = 0; r + 1 < ys.size(); ++r)
      if (!gaps.count({static_cast<int>(r), static_cast<int>(k)})) out.push_back(V(xs[k], ys[r], ys[r + 1] + 10));
  return out;
}

std::vector<TableCandidate> Recognise(const std::vector<RulingLine>& lines, bool* result = nullptr,
                                      int* status = nullptr) {
  RulingTableRecognizer r;
  const bool ok = r.Run(lines, 12240, 15840, 1.0);
  if (result) *result = ok;
  if (status) *status = r.status();
  return r.TakeTables();
}

int CountKind(const std::vector<TableCandidate>& c, int kind) {
  int n = 0;
  for (const TableCandidate& t : c) n += t.kind == kind;
  return n;
}

std::vector<int> Tops(const std::vector<RulingLine>& lines) {
  std::vector<int> v;
  for (const RulingLine& l : lines) v.push_back(l.top);
  return v;
}

// Whole pages of rulings: what comes out of Run.
TEST(RulingTableRecognizer, PagesOfRulings) {
  const std::vector<int> xs{1000, 3000, 5000, 7000}, ys{1000, 1500, 2000, 2500};
  struct Case {
    const char* name;
    std::vector<RulingLine> lines;
    bool result;
    int accepted, others;
  };
  std::vector<RulingLine> twoTables = Grid(xs, ys);
  for (const RulingLine& l : Grid({1000, 3000, 5000}, {6000, 6500, 7000})) twoTables.push_back(l);
  std::vector<RulingLine> lone;  // rules under headings and a signature line
  for (int i = 0; i < 6; ++i) lone.push_back(H(1000 + 1500 * i, 1000, 4000 + 300 * i));
  lone.push_back(V(9000, 1000, 1400));
  lone.push_back(V(9000, 9000, 9400));
  std::vector<RulingLine> onlyHorizontal;
  for (int i = 0; i < 8; ++i) onlyHorizontal.push_back(H(1000 + 400 * i, 1000, 6000));
  std::vector<RulingLine> manyColours;
  for (int i = 0; i < 61; ++i) manyColours.push_back(Line(1000 + 300 * i, 1000, 6000, 1010 + 300 * i, i, 0, 0));
  const Case cases[] = {
      {"a 3 x 3 grid", Grid(xs, ys), true, 1, 0},       {"two tables one above the other", twoTables, true, 2, 0},
      {"lone rules and underlines", lone, false, 0, 0}, {"only horizontal rules", onlyHorizontal, false, 0, 0},
      {"61 colours", manyColours, false, 0, 0},
  };
  for (const Case& c : cases) {
    bool result = !c.result;
    const std::vector<TableCandidate> found = Recognise(c.lines, &result);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(CountKind(found, 1), c.accepted) << c.name;
    EXPECT_EQ(static_cast<int>(found.size()) - CountKind(found, 1), c.others) << c.name;
  }
}

TEST(RulingTableRecognizer, GridOfThreeByThree) {
  const std::vector<TableCandidate> found = Recognise(Grid({1000, 3000, 5000, 7000}, {1000, 1500, 2000, 2500}));
  ASSERT_EQ(found.size(), 1u);
  const TableCandidate& c = found[0];
  ASSERT_EQ(c.kind, 1);
  ASSERT_TRUE(c.grid);
  EXPECT_FALSE(c.useAlternative);
  EXPECT_FALSE(c.alternativeGrid);
  ASSERT_EQ(c.grid->rows.size(), 3u);
  EXPECT_EQ(c.grid->columnBands.size(), 3u);
  EXPECT_EQ(c.grid->rowBands.size(), 3u);
  for (const auto& row : c.grid->rows) {
    ASSERT_EQ(row.cells.size(), 3u);
    for (const auto& cell : row.cells) EXPECT_TRUE(cell.columnSpan == 1 && cell.rowSpan == 1);
  }
  // Every ruling's segment is used, each once, ascending.
  EXPECT_EQ(c.usedSegments.size(), 4u + 4u * 3u);
  EXPECT_TRUE(std::is_sorted(c.usedSegments.begin(), c.usedSegments.end()));
  EXPECT_TRUE(c.outsideSegments.empty());
}

TEST(RulingTableRecognizer, TopLeftCellSpanningTwoColumns) {
  // No vertical between the first two columns in the first row.
  const std::vector<TableCandidate> found =
      Recognise(Grid({1000, 3000, 5000, 7000}, {1000, 1500, 2000, 2500}, {{0, 1}}));
  ASSERT_EQ(found.size(), 1u);
  const TableCandidate& c = found[0];
  ASSERT_EQ(c.kind, 1);
  ASSERT_TRUE(c.useAlternative);
  ASSERT_TRUE(c.alternativeGrid);
  EXPECT_EQ(c.grid->rows[0].cells.size(), 2u);
  EXPECT_EQ(c.grid->rows[0].cells[0].columnSpan, 2);
  const TableGrid& a = *c.alternativeGrid;
  ASSERT_EQ(a.rows.size(), 3u);
  for (std::size_t r = 0; r < 3; ++r) {
    ASSERT_EQ(a.rows[r].cells.size(), 3u) << r;
    for (std::size_t k = 0; k < 3; ++k) {
      const auto& cell = a.rows[r].cells[k];
      EXPECT_EQ(cell.row, static_cast<int>(r));
      EXPECT_EQ(cell.column, static_cast<int>(k));
      EXPECT_EQ(cell.columnSpan, r == 0 && k == 0 ? 2 : 1) << r << "," << k;
      EXPECT_EQ(cell.rowSpan, 1) << r << "," << k;
    }
  }
}

TEST(RulingTableRecognizer, TableInsideATableCell) {
  // Outer 2 x 2 table with 3000 x 3000 cells; a 2 x 2 table inside its
  // top-left cell.
  std::vector<RulingLine> lines = Grid({1000, 4000, 7000}, {1000, 4000, 7000});
  for (const RulingLine& l : Grid({1600, 2600, 3400}, {1600, 2400, 3200})) lines.push_back(l);
  const std::vector<TableCandidate> found = Recognise(lines);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].kind, 1);
  EXPECT_EQ(found[1].kind, 1);
  ASSERT_TRUE(found[0].grid && found[1].grid);
  EXPECT_EQ(found[0].grid->left, 1005);  // the outer table first
  EXPECT_EQ(found[1].grid->left, 1605);
  EXPECT_EQ(found[1].grid->rows.size(), 2u);
}

TEST(RulingTableRecognizer, OutsideSegmentsAndDroppedPieces) {
  // A horizontal continuing past the table's border: by 150 twips it is
  // part of the table's border, by 151 it lies outside. (One column: with
  // more, the table would gain an outer vertical there.)
  for (int beyond : {150, 151}) {
    std::vector<RulingLine> lines = Grid({1000, 3000}, {1000, 1500, 2000});
    lines[0].right = 3010 + beyond;
    const std::vector<TableCandidate> found = Recognise(lines);
    ASSERT_EQ(found.size(), 1u) << beyond;
    ASSERT_EQ(found[0].kind, 1) << beyond;
    const auto& outside = found[0].outsideSegments;
    EXPECT_EQ(std::count(outside.begin(), outside.end(), lines[0].sources[0]), beyond > 150 ? 1 : 0) << beyond;
  }
  // Dropped pieces: a small one (area below 1000) counts as used by the
  // table, a larger one stays dropped, an unknown number goes.
  RulingTableRecognizer r;
  r.lines_ = {Line(0, 0, 10, 50), Line(100, 0, 20, 150)};
  TableCandidate c;
  c.droppedSegments = {r.lines_[0].sources[0], r.lines_[1].sources[0], 99999};
  r.SplitDroppedSegments(c);
  EXPECT_EQ(c.droppedSegments, std::vector<int>{r.lines_[1].sources[0]});
  EXPECT_EQ(c.usedSegments, std::vector<int>{r.lines_[0].sources[0]});
}

// Classification and clean-up of the collected rulings.
TEST(RulingTableRecognizer, ClassificationAndCleanUp) {
  RulingTableRecognizer r;
  r.ScaleThresholds(1.0);
  r.ClassifyRulings({Line(0, 0, 100, 90), Line(200, 0, 100, 277), Line(400, 0, 77, 500)});
  EXPECT_EQ(r.squares_.size(), 1u);
  EXPECT_EQ(r.horizontals_.size(), 1u);
  EXPECT_EQ(r.verticals_.size(), 1u);

  std::vector<RulingLine> h{H(0, 0, 1000, 115), H(500, 0, 1000, 114)}, v{V(0, 0, 1000, 115), V(500, 0, 1000, 114)};
  RulingTableRecognizer::DropThickRulings(h, v);
  EXPECT_EQ(Tops(h), std::vector<int>{500});
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].left, 500);

  std::vector<RulingLine> pieces{Line(0, 0, 20, 30), Line(0, 100, 101, 600)};
  r.droppedSegments_.clear();
  r.DropSmallPieces(pieces);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].left, 100);
  EXPECT_EQ(r.droppedSegments_.size(), 1u);

  // Twin strokes: two hairlines side by side become one 2 twips wide.
  r.verticals_ = {Line(0, 500, 501, 1000), Line(0, 501, 502, 1000)};
  r.horizontals_.clear();
  r.MergeTwinStrokes();
  ASSERT_EQ(r.verticals_.size(), 1u);
  EXPECT_EQ(r.verticals_[0].Width(), 2);
  EXPECT_EQ(r.verticals_[0].sources.size(), 2u);

  // Overlapping horizontals 10 apart: of the same colour they join, of
  // another the second goes.
  for (int red : {0, 255}) {
    r.horizontals_ = {Line(1000, 0, 2000, 1010), Line(1020, 100, 1900, 1030, red)};
    r.verticals_.clear();
    r.MergeOverlappingRulings();
    ASSERT_EQ(r.horizontals_.size(), 1u);
    EXPECT_EQ(r.horizontals_[0].bottom, red ? 1010 : 1030);
  }

  // A dotted rule of touching squares joins pairwise; spaced squares stay
  // and end up in both lists.
  for (int spacing : {0, 5}) {
    r.squares_.clear();
    for (int i = 0; i < 4; ++i) r.squares_.push_back(Line(1000, i * (5 + spacing), i * (5 + spacing) + 5, 1005));
    r.horizontals_.clear();
    r.verticals_.clear();
    r.AttachSquarePieces();
    EXPECT_EQ(r.horizontals_.size(), spacing ? 4u : 2u) << spacing;
    EXPECT_EQ(r.verticals_.size(), r.horizontals_.size()) << spacing;
  }
}

TEST(RulingTableRecognizer, ChainingPieces) {
  struct Case {
    const char* name;
    int gap;
    std::size_t rulings;
  } cases[] = {{"gaps of 30 chain", 30, 1}, {"gaps of 60 merge at the end", 60, 1}, {"gaps of 100 stay", 100, 5}};
  for (const Case& c : cases) {
    RulingTableRecognizer r;
    for (int i = 0; i < 5; ++i)
      r.horizontals_.push_back(H(1000, 1000 + i * (200 + c.gap), 1200 + i * (200 + c.gap), 1));
    r.ChainHorizontalPieces();
    ASSERT_EQ(r.horizontals_.size(), c.rulings) << c.name;
    if (c.rulings == 1) {
      EXPECT_EQ(r.horizontals_[0].Width(), 1000 + 4 * c.gap) << c.name;
      EXPECT_EQ(r.horizontals_[0].sources.size(), 5u) << c.name;
    }
  }
  for (int width : {20, 21}) {
    RulingTableRecognizer r;
    r.horizontals_ = {H(1000, 0, width, 1), H(2000, 0, 500, 1)};
    r.ChainHorizontalPieces();
    EXPECT_EQ(r.horizontals_.size(), width == 20 ? 1u : 2u);
    EXPECT_EQ(r.droppedSegments_.size(), width == 20 ? 1u : 0u);
  }
  {
    RulingTableRecognizer r;  // a short piece just under a long rule goes
    r.horizontals_ = {H(1000, 0, 2000, 1), H(1005, 500, 600, 1)};
    r.ChainHorizontalPieces();
    ASSERT_EQ(r.horizontals_.size(), 1u);
    EXPECT_EQ(r.horizontals_[0].bottom, 1001);
  }
  {
    RulingTableRecognizer r;  // a red piece after a black one on one line goes
    r.verticals_ = {V(1000, 0, 500, 1), Line(530, 1000, 1001, 900, 255, 0, 0)};
    r.ChainVerticalPieces();
    ASSERT_EQ(r.verticals_.size(), 1u);
    EXPECT_EQ(r.verticals_[0].bottom, 500);
  }
  {
    // One column rule drawn per row, its first piece a twip left of the
    // others (coordinates rounded to twips): one rule, not a stub.
    RulingTableRecognizer r;
    r.verticals_ = {V(1000, 0, 480, 9), V(1001, 480, 960, 9), V(1001, 960, 1440, 9)};
    r.ChainVerticalPieces();
    ASSERT_EQ(r.verticals_.size(), 1u);
    EXPECT_EQ(r.verticals_[0].top, 0);
    EXPECT_EQ(r.verticals_[0].bottom, 1440);
  }
  {
    RulingTableRecognizer r;  // two hairlines 30 apart become one 31 wide
    r.verticals_ = {V(1000, 0, 900, 1), V(1030, 0, 900, 1)};
    r.ChainVerticalPieces();
    ASSERT_EQ(r.verticals_.size(), 1u);
    EXPECT_EQ(r.verticals_[0].Width(), 31);
  }
}

TEST(RulingTableRecognizer, SelectionAndAlignment) {
  struct Case {
    std::vector<int> tops, expected;
  } snaps[] = {
      {{1000, 1049}, {1024, 1024}},
      {{1000, 1050}, {1000, 1050}},
      {{1000, 1040, 1080, 1120}, {1000, 1060, 1060, 1120}},
  };
  for (const Case& c : snaps) {
    std::vector<RulingLine> h;
    for (int t : c.tops) h.push_back(H(t, 0, 1000));
    RulingTableRecognizer::AlignHorizontalRulings(h);
    EXPECT_EQ(Tops(h), c.expected);
    for (const RulingLine& l : h) EXPECT_EQ(l.Height(), 10);
  }

  auto coloured = [](int n, int white) {
    std::vector<RulingLine> v;
    for (int i = 0; i < n; ++i) v.push_back(Line(i * 100, 0, 1000, i * 100 + 10, 200, 0, 0));
    for (int i = 0; i < white; ++i) v.push_back(Line(5000 + i * 100, 0, 1000, 5010 + i * 100, 255, 255, 255));
    return v;
  };
  RulingTableRecognizer r;
  for (auto [n, white, kept, keptRed] : {std::tuple{6, 3, 6, 200}, {5, 3, 3, 255}, {0, 3, 3, 255}}) {
    std::vector<RulingLine> lines = coloured(n, white);
    r.SelectRulingColours(lines);
    ASSERT_EQ(static_cast<int>(lines.size()), kept);
    EXPECT_EQ(lines[0].red, keptRed);
  }

  // Colour groups of equal size keep the order in which they first appear,
  // so that whether black leads does not depend on the sort.
  std::vector<RulingLine> mixed{Line(0, 0, 900, 10, 255, 0, 0), Line(100, 0, 900, 110),
                                Line(400, 0, 900, 410, 255, 0, 0), Line(300, 0, 900, 310)};
  std::vector<layout::ColourGroup> groups;
  RulingTableRecognizer::GroupByColour(&groups, mixed);
  RulingTableRecognizer::SortColourGroups(groups);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].red, 255);
  EXPECT_EQ(groups[0].positions, (std::vector<int>{0, 2}));

  // With black leading, a red horizontal 20 above a black one goes, even far
  // to the side; without, only a thick coloured one goes.
  std::vector<RulingLine> h{H(1000, 0, 900), H(2000, 0, 900), Line(970, 5000, 6000, 980, 255, 0, 0)};
  RulingTableRecognizer::FilterRulingsByColour(h, true);
  EXPECT_EQ(h.size(), 2u);
  h = {Line(1000, 0, 900, 1099, 0, 255, 0), Line(2000, 0, 900, 2098, 0, 255, 0), Line(3000, 0, 900, 3200),
       Line(4000, 0, 900, 4010, 0, 0, 255)};
  RulingTableRecognizer::FilterRulingsByColour(h, true);
  EXPECT_EQ(Tops(h), (std::vector<int>{2000, 3000, 4000}));

  // An outer frame around shorter inner rulings goes; with one inner
  // horizontal across the full width it stays.
  for (bool fullInner : {false, true}) {
    std::vector<RulingLine> hs{H(1000, 1000, 6010), H(2000, fullInner ? 1000 : 1500, fullInner ? 6010 : 5500),
                               H(3000, 1500, 5500), H(4000, 1000, 6010)};
    std::vector<RulingLine> vs{V(1000, 1000, 4010), V(3000, 1500, 3500), V(6000, 1000, 4010)};
    RulingTableRecognizer::RemoveOuterFrame(hs, vs);
    EXPECT_EQ(hs.size(), fullInner ? 4u : 2u);
    EXPECT_EQ(vs.size(), fullInner ? 3u : 1u);
  }
}

TEST(RulingTableRecognizer, RegionsAndCuts) {
  // Cuts need the two rulings' positions more than 15 (columns) or 8 (rows)
  // twips apart.
  for (auto [spacing, cuts] : {std::pair{15, 0u}, {16, 1u}}) {
    RulingTableRecognizer r;
    r.verticals_ = {V(3000, 1000, 2000, 1), V(3000 + spacing, 1000, 2000, 1)};
    r.horizontals_ = {H(1500, 1000, 2000)};
    r.FindColumnCuts(0, 0, 12240, 15840);
    EXPECT_EQ(r.columnCuts_.size(), cuts) << spacing;
  }
  for (auto [spacing, cuts] : {std::pair{8, 0u}, {9, 1u}}) {
    RulingTableRecognizer r;
    r.horizontals_ = {H(3000, 1000, 2000, 1), H(3000 + spacing, 1000, 2000, 1)};
    r.verticals_ = {V(5000, 1000, 2000)};
    r.FindRowCuts(0, 0, 12240, 15840);
    EXPECT_EQ(r.rowCuts_.size(), cuts) << spacing;
  }
  for (bool blocked : {false, true}) {
    // A vertical within the width blocks a row cut even where it reaches
    // beyond the rectangle.
    RulingTableRecognizer r;
    r.horizontals_ = {H(3000, 1000, 2000), H(4000, 1000, 2000)};
    r.verticals_ = {V(1500, 3100, 3200)};
    if (blocked) r.verticals_.push_back(V(1800, 100, 9000));
    r.FindRowCuts(2900, 0, 12240, 4200);
    EXPECT_EQ(r.rowCuts_.size(), blocked ? 0u : 1u);
  }
  {
    // Two tables side by side: two regions, columns first.
    RulingTableRecognizer r;
    r.horizontals_ = {H(1000, 1000, 3000), H(2000, 1000, 3000), H(1000, 5000, 7000), H(2000, 5000, 7000)};
    r.verticals_ = {V(1000, 1000, 2010), V(3000, 1000, 2010), V(5000, 1000, 2010), V(7000, 1000, 2010)};
    TableRegion page;
    page.right = 12240;
    page.bottom = 15840;
    r.SplitRegionsColumnsFirst({page});
    ASSERT_EQ(r.regions_.size(), 2u);
    EXPECT_LE(r.regions_[0].right, r.regions_[1].left);
    // A leaf with too few rulings is no region; its sources are dropped.
    r.regions_.clear();
    r.horizontals_.pop_back();
    r.droppedSegments_.clear();
    r.SplitRegionsColumnsFirst({page});
    EXPECT_EQ(r.regions_.size(), 1u);
    EXPECT_EQ(r.droppedSegments_.size(), 3u);
  }
}

TEST(RulingTableRecognizer, RegionCleanUpAndPitch) {
  // Pitches of 170 and 162 build the region's table; 169.5 does not.
  struct Case {
    std::vector<int> ys, xs;
    int kind;
  } cases[] = {
      {{1000, 1170, 1340}, {1000, 1162, 1324}, 1},
      {{1000, 1170, 1339}, {1000, 1162, 1324}, 4},  // row pitch 169.5
      {{1000, 1170, 1340}, {1000, 1162, 1323}, 4},  // column pitch 161.5
  };
  for (const Case& c : cases) {
    RulingTableRecognizer r;
    TableRegion region;
    region.right = 12240;
    region.bottom = 15840;
    for (int y : c.ys) region.horizontals.push_back(H(y, c.xs.front(), c.xs.back() + 10));
    for (int x : c.xs) region.verticals.push_back(V(x, c.ys.front(), c.ys.back() + 10));
    std::vector<TableRegion> regions{region};
    r.BuildRegionTables(regions);
    ASSERT_EQ(r.candidates_.size(), 1u);
    EXPECT_EQ(r.candidates_[0].kind, c.kind);
  }
  // Pieces at one top join across a gap below twice the verticals' mean
  // thickness (10): 19 joins, 20 does not. Colours join to their minimum.
  for (int gap : {19, 20}) {
    std::vector<RulingLine> h{Line(1000, 0, 500, 1010, 200, 0, 0), Line(1000, 500 + gap, 900, 1010, 0, 0, 200)};
    std::vector<RulingLine> v{V(0, 1000, 2000), V(900, 1000, 2000)};
    RulingTableRecognizer::JoinCollinearPieces(h, v);
    ASSERT_EQ(h.size(), gap == 19 ? 1u : 2u);
    if (gap == 19) EXPECT_TRUE(h[0].red == 0 && h[0].blue == 0);
  }
  // A horizontal above the tops of all verticals by more than 10 goes.
  for (int below : {10, 11}) {
    std::vector<RulingLine> h{H(1000, 0, 900), H(2000, 0, 900)};
    std::vector<RulingLine> v{V(0, 1010 + below, 3000)};
    RulingTableRecognizer::DropHorizontalsAboveVerticals(h, v);
    EXPECT_EQ(h.size(), below == 10 ? 2u : 1u);
  }
}

TEST(RulingTableRecognizer, CellFrames) {
  // Meeting points 128 twips apart make no frame, 129 do; frames 70 twips
  // high go, 71 stay.
  struct Case {
    int width, height;
    std::size_t frames;
  } cases[] = {{128 + 200, 200, 1}, {129, 200, 1}, {128, 200, 0}, {200, 128, 0}};
  for (const Case& c : cases) {
    RulingTableRecognizer r;
    r.ScaleThresholds(1.0);
    std::vector<RulingLine> h{H(1000, 1000, 1000 + c.width + 1, 1), H(1000 + c.height, 1000, 1000 + c.width + 1, 1)};
    std::vector<RulingLine> v{V(1000, 1000, 1000 + c.height + 1, 1), V(1000 + c.width, 1000, 1000 + c.height + 1, 1)};
    std::vector<RulingCell> frames;
    r.BuildRulingCells(&frames, h, v);
    EXPECT_EQ(frames.size(), c.frames) << c.width << " x " << c.height;
  }
  for (auto [height, kept] : {std::pair{70, 0u}, {71, 1u}}) {
    RulingTableRecognizer r;
    RulingCell f;
    f.top = 0;
    f.left = 0;
    f.right = 500;
    f.bottom = height;
    std::vector<RulingCell> frames{f};
    r.DropNarrowCells(frames);
    EXPECT_EQ(frames.size(), kept);
  }
  {
    // Two equal frames lie in each other: both are nested.
    RulingTableRecognizer r;
    RulingCell f;
    f.right = f.bottom = 500;
    std::vector<RulingCell> frames{f, f};
    r.SeparateNestedCells(frames);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(r.splitFrames_.size(), 2u);
  }
}

RulingCell Frame(int left, int top, int right, int bottom) {
  RulingCell f;
  f.left = left;
  f.top = top;
  f.right = right;
  f.bottom = bottom;
  f.leftBorder = V(left, top, bottom);
  f.rightBorder = V(right, top, bottom);
  f.topBorder = H(top, left, right);
  f.bottomBorder = H(bottom, left, right);
  return f;
}

TEST(TableCellGrid, JudgesTheGrid) {
  auto grid = [](const std::vector<int>& xs, const std::vector<int>& ys) {
    std::vector<RulingCell> f;
    for (std::size_t r = 0; r + 1 < ys.size(); ++r)
      for (std::size_t k = 0; k + 1 < xs.size(); ++k) f.push_back(Frame(xs[k], ys[r], xs[k + 1], ys[r + 1]));
    return f;
  };
  std::vector<RulingCell> spanning = grid({0, 1000, 2000, 3000}, {0, 500, 1000});
  spanning.erase(spanning.begin(), spanning.begin() + 2);
  spanning.insert(spanning.begin(), Frame(0, 0, 2000, 500));
  // Rows of frames whose tops chain within 60 twips give one row position
  // but two rows: more rows than row bands.
  const std::vector<RulingCell> chained{Frame(0, 0, 1000, 150), Frame(1000, 50, 2000, 550), Frame(2000, 100, 3000, 600),
                                        Frame(3000, 150, 4000, 650)};
  struct Case {
    const char* name;
    std::vector<RulingCell> frames;
    int kind;
  } cases[] = {
      {"3 x 3", grid({0, 1000, 2000, 3000}, {0, 500, 1000, 1500}), 1},
      {"a column narrower than 120", grid({0, 1000, 1119, 2000}, {0, 500, 1000}), 2},
      {"a column of 120", grid({0, 1000, 1120, 2000}, {0, 500, 1000}), 1},
      {"a cell across two columns", spanning, 1},
      {"rows beyond the row bands", chained, 2},
      {"rows that do not touch",
       {Frame(0, 0, 1000, 500), Frame(1000, 0, 2000, 500), Frame(0, 600, 1000, 1100), Frame(1000, 600, 2000, 1100)},
       2},
  };
  for (const Case& c : cases) {
    layout::TableCellGrid b;
    EXPECT_EQ(b.Build(c.frames, 1.0), c.kind == 1) << c.name;
    EXPECT_EQ(b.kind(), c.kind) << c.name;
    EXPECT_TRUE(b.TakeGrid()) << c.name;
  }
  layout::TableCellGrid b;
  ASSERT_TRUE(b.Build(spanning, 1.0));
  const auto g = b.TakeGrid();
  EXPECT_EQ(g->rows[0].cells[0].columnSpan, 2);
  EXPECT_EQ(g->rows[0].cells[1].column, 2);
}

int Count(const pagemodel::PDFObjectDomain& d, int type) {
  int n = 0;
  for (int i = 0; i < d.GetCount(); ++i) n += d.GetAt(i)->GetType() == type;
  return n;
}

// The bridge on a page: stroked rules with text in the cells.
TEST(CollectHVLinesFromPathsForNewTable, RuledGridBecomesATableOnce) {
  struct Case {
    const char* name;
    int columns;  // 2 columns and 3 rows of rules make 7 rules, 3 make 8
    int tables;
  } cases[] = {{"seven rules", 2, 0}, {"eight rules", 3, 1}};
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc(pagemodel::kOutputEpub);
    layoutkit::PageBuilder page(12240, 15840, &doc);
    const int right = 1000 + 2000 * (c.columns - 1);
    for (int y : {1000, 1500, 2000, 2500, 3000}) page.AddRule(1000, y, right, y, 10);
    for (int k = 0; k < c.columns; ++k) page.AddRule(1000 + 2000 * k, 1000, 1000 + 2000 * k, 3000, 10);
    int chars = 0;
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k + 1 < c.columns; ++k) {
        const std::u16string text = u"cell" + std::u16string(1, u'A' + r) + std::u16string(1, u'0' + k);
        page.AddLine(text, 1100 + 2000 * k, 1350 + 500 * r);
        chars += static_cast<int>(text.size());
      }
    page.AddLine(u"after", 1000, 4000);
    const int before = page.Page().CountPlainTextChars();
    EXPECT_EQ(layout::CollectHVLinesFromPathsForNewTable(page.Page()), c.tables) << c.name;
    EXPECT_EQ(Count(page.Page(), pagemodel::kTypeTable), c.tables) << c.name;
    if (!c.tables) {
      EXPECT_EQ(page.Page().CountPlainTextChars(), before) << c.name;
      continue;
    }
    // Every character lies once in the table's cells and nowhere else; the
    // rules are gone from the drawing.
    EXPECT_EQ(page.Page().CountPlainTextChars(), 5) << c.name;
    EXPECT_EQ(Count(page.Page(), pagemodel::kTypeShape), 0) << c.name;
    pagemodel::PDFTable* table = page.LastTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRowCount(), 4);
    EXPECT_EQ(table->GetCellCountInRow(0), 2);
    int inCells = 0;
    for (int i = 0; i < table->GetCellCount(); ++i) {
      const int n = table->GetCell(i)->GetContentDomain()->CountPlainTextChars();
      EXPECT_EQ(n, 6) << i;
      inCells += n;
    }
    EXPECT_EQ(inCells, chars);
    EXPECT_EQ(table->CountPlainTextChars(), 0);
  }
}

}  // namespace

namespace {

// Tables as producers draw them without a closed grid of rules. Every cell
// holds one six-letter word; a found table must hold each word in the cell
// drawn round it.
TEST(CollectHVLinesFromPathsForNewTable, RulesAPageImplies) {
  const int xs[] = {1000, 3000, 5000};
  auto words = [](layoutkit::PageBuilder& p, int firstRow, int rows) {
    for (int r = firstRow; r < firstRow + rows; ++r)
      for (int k = 0; k < 2; ++k)
        p.AddLine(u"cell" + std::u16string(1, u'A' + r) + std::u16string(1, u'0' + k), 1100 + 2000 * k,
                  1350 + 500 * r);
  };
  struct Case {
    const char* name;
    std::function<void(layoutkit::PageBuilder&)> draw;
    std::vector<int> rowsPerTable;  // each table has two columns; tables of equal size
  } cases[] = {
      {"rules under every row drawn per cell, a column rule, open sides",
       [&](layoutkit::PageBuilder& p) {
         for (int y = 1000; y <= 3000; y += 500) {
           p.AddRule(xs[0], y, xs[1], y, 10);
           p.AddRule(xs[1], y, xs[2], y, 10);
           if (y < 3000) p.AddRule(xs[1], y, xs[1], y + 500, 10);
         }
         words(p, 0, 4);
       },
       {4}},
      {"two such sections with a heading between them are two tables",
       [&](layoutkit::PageBuilder& p) {
         for (int first : {0, 5}) {
           for (int r = first; r <= first + 3; ++r) p.AddRule(xs[0], 1000 + 500 * r, xs[2], 1000 + 500 * r, 10);
           for (int r = first; r < first + 3; ++r) p.AddRule(xs[1], 1000 + 500 * r, xs[1], 1500 + 500 * r, 10);
           words(p, first, 3);
         }
         p.AddLine(u"Heading", 1000, 3350);
       },
       {3, 3}},
      {"a last row bounded by the column rule alone, and a ruled table under it",
       [&](layoutkit::PageBuilder& p) {
         for (int y = 1000; y <= 2500; y += 500) p.AddRule(xs[0], y, xs[2], y, 10);
         for (int x : {xs[0], xs[2]}) p.AddRule(x, 1000, x, 2500, 10);
         p.AddRule(xs[1], 1000, xs[1], 3000, 10);
         words(p, 0, 4);
         for (int y = 3500; y <= 5000; y += 500) p.AddRule(xs[0], y, xs[2], y, 10);
         for (int x : xs) p.AddRule(x, 3500, x, 5000, 10);
         words(p, 5, 3);
       },
       {4, 3}},
      {"a grid stroked with dashes",
       [&](layoutkit::PageBuilder& p) {
         auto dashed = [](pagemodel::PDFShape* s) {
           s->graphicState.dashCount = 2;
           s->graphicState.dashes[0] = s->graphicState.dashes[1] = 3 * pagemodel::kFixedOne;
         };
         for (int y = 1000; y <= 3000; y += 500) dashed(p.AddRule(xs[0], y, xs[2], y, 10));
         for (int x : xs) dashed(p.AddRule(x, 1000, x, 3000, 10));
         words(p, 0, 4);
       },
       {4}},
      {"cells shaded as a grid, without any rule",
       [&](layoutkit::PageBuilder& p) {
         for (int r = 0; r < 4; ++r)
           for (int k = 0; k < 2; ++k)
             p.AddRect({xs[k], 1000 + 500 * r, xs[k + 1], 1500 + 500 * r}, (r + k) % 2 ? 0x00C000 : 0xC0C0C0);
         words(p, 0, 4);
       },
       {4}},
      {"rows shaded in turn inside a frame",
       [&](layoutkit::PageBuilder& p) {
         for (int r : {0, 2})
           for (int k = 0; k < 2; ++k) p.AddRect({xs[k], 1000 + 500 * r, xs[k + 1], 1500 + 500 * r}, 0xEDEDED);
         for (int x : {xs[0], xs[2]})
           for (int r = 0; r < 4; ++r) p.AddRule(x, 1000 + 500 * r, x, 1500 + 500 * r, 15);
         p.AddRule(xs[0], 1000, xs[2], 1000, 15);
         p.AddRule(xs[0], 3000, xs[2], 3000, 15);
         words(p, 0, 4);
       },
       {4}},
      {"rows shaded in turn, the frame's bottom rule drawn per cell",
       [&](layoutkit::PageBuilder& p) {
         for (int r : {0, 2})
           for (int k = 0; k < 2; ++k) p.AddRect({xs[k], 1000 + 500 * r, xs[k + 1], 1500 + 500 * r}, 0xEDEDED);
         for (int x : {xs[0], xs[2]})
           for (int r = 0; r < 4; ++r) p.AddRule(x, 1000 + 500 * r, x, 1500 + 500 * r, 15);
         p.AddRule(xs[0], 1000, xs[2], 1000, 15);
         for (int k = 0; k < 2; ++k) p.AddRule(xs[k], 3000, xs[k + 1], 3000, 15);
         words(p, 0, 4);
       },
       {4}},
      {"cells bordered in part, each side in a colour of its own",
       [&](layoutkit::PageBuilder& p) {
         const pagemodel::COLORREF red = 0x0000FF, green = 0x008000, blue = 0xFF0000, yellow = 0x00FFFF;
         p.AddRule(xs[0], 1000, xs[1], 1000, 10, red);
         p.AddRule(xs[1], 1000, xs[1], 1500, 10, blue);
         p.AddRule(xs[2], 1000, xs[2], 1500, 10, green);
         p.AddRule(xs[1], 1500, xs[2], 1500, 10, red);
         p.AddRule(xs[0], 1500, xs[0], 2000, 40, green);
         p.AddRule(xs[0], 2000, xs[1], 2000, 10, yellow);
         p.AddRule(xs[1], 2000, xs[1], 2500, 10, blue);
         p.AddRule(xs[1], 2500, xs[2], 2500, 20, blue);
         p.AddRule(xs[0], 2500, xs[0], 3000, 10, green);
         p.AddRule(xs[0], 3000, xs[1], 3000, 10, yellow);
         words(p, 0, 4);
       },
       {4}},
      {"a column edge left undrawn, where the pieces of each row's rule meet",
       [&](layoutkit::PageBuilder& p) {
         for (int y = 1000; y <= 3000; y += 500)
           for (int k = 0; k < 2; ++k) p.AddRule(xs[k], y, xs[k + 1], y, 10, k ? 0x0000FF : 0xFF0000);
         for (int y = 1000; y < 3000; y += 500)
           for (int x : {xs[0], xs[2]}) p.AddRule(x, y, x, y + 500, 10, 0x008000);
         words(p, 0, 4);
       },
       {4}},
      {"two framed boxes side by side are no table",
       [&](layoutkit::PageBuilder& p) {
         for (int k = 0; k < 2; ++k) {
           const int left = xs[k] + 200 * k, right = xs[k + 1];
           p.AddRule(left, 1000, right, 1000, 10);
           p.AddRule(left, 2000, right, 2000, 10);
           p.AddRule(left, 1000, left, 2000, 10);
           p.AddRule(right, 1000, right, 2000, 10);
         }
         words(p, 0, 2);
       },
       {}},
      {"one row whose cells each draw their own sides, the edge they share twice over",
       [&](layoutkit::PageBuilder& p) {
         for (int x : {xs[0], xs[1], xs[1], xs[2]}) p.AddRule(x, 1000, x, 1500, 10, 0x0000FF);
         p.AddRule(xs[1], 1000, xs[2], 1000, 10, 0x00A5FF);
         for (int y : {400, 6000, 9000}) p.AddRule(xs[0], y, xs[2], y, 10);  // the page's other rules
         words(p, 0, 1);
       },
       {1}},
      {"a shaded panel alone, and lines of running text ruled apart, are no tables",
       [&](layoutkit::PageBuilder& p) {
         p.AddRect({xs[0], 1000, xs[2], 2000}, 0xEDEDED);
         for (int y = 3000; y <= 5000; y += 500) p.AddRule(xs[0], y, xs[2], y, 10);
         words(p, 0, 2);
         const char16_t* prose[] = {u"Some words of a paragraph that runs on", u"over lines set as running text is set",
                                    u"with a rule under every line of it,", u"as a form or a letter pad has them."};
         for (int r = 0; r < 4; ++r) p.AddLine(prose[r], 1100, 3350 + 500 * r);
       },
       {}},
      {"a frame round prose, with a box drawn round words inside it, is no table",
       [&](layoutkit::PageBuilder& p) {
         for (int y : {1000, 3000}) p.AddRule(xs[0], y, xs[2], y, 10);
         for (int x : {xs[0], xs[2]}) p.AddRule(x, 1000, x, 3000, 10);
         const char16_t* prose[] = {
             u"{catcode special{html:<a href=TAG>}Goto TAG}", u"creates a link in a page, e.g., Goto TAG.",
             u"The destination of TAG is created as HERE. It", u"is possible to open a page in a browser."};
         std::vector<pagemodel::PDFTextRun*> boxed;
         for (int r = 0; r < 4; ++r) {
           const auto runs = p.AddLine(prose[r], 1100, 1350 + 500 * r);
           if (r == 1) boxed.assign(runs.end() - 9, runs.end() - 1);
         }
         const int left = boxed.front()->quad.p[0].x - 40, right = boxed.back()->quad.p[1].x + 40;
         for (int y : {1550, 1950}) p.AddRule(left, y, right, y, 8);
         for (int x : {left, right}) p.AddRule(x, 1550, x, 1950, 8);
       },
       {}},
      {"rules of one extent under every row and no column rule: the words' gaps part the columns",
       [&](layoutkit::PageBuilder& p) {
         for (int y = 3000; y <= 5000; y += 500) p.AddRule(xs[0], y, xs[2], y, 10);
         words(p, 4, 4);
       },
       {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc(pagemodel::kOutputEpub);
    layoutkit::PageBuilder page(12240, 15840, &doc);
    c.draw(page);
    EXPECT_EQ(layout::CollectHVLinesFromPathsForNewTable(page.Page()), static_cast<int>(c.rowsPerTable.size()));
    const std::vector<pagemodel::PDFTable*> tables = page.Tables();
    ASSERT_EQ(tables.size(), c.rowsPerTable.size());
    for (std::size_t t = 0; t < tables.size(); ++t) {
      EXPECT_EQ(tables[t]->GetRowCount(), c.rowsPerTable[t]);
      for (int i = 0; i < tables[t]->GetCellCount(); ++i)
        EXPECT_EQ(tables[t]->GetCell(i)->GetContentDomain()->CountPlainTextChars(), 6) << "table " << t << " cell " << i;
    }
  }
}

// Per-cell borders where a lower row's cells are boxed one by one and the
// row above them draws no sides between its cells: the recogniser sees one
// cell across those rows with the boxes as a table nested in it. Boxes that
// stand under more than one of the outer grid's columns are its cells, and
// every word keeps its own row and column; boxes under one column alone may
// be a table nested in that cell, and the grid stays as the recogniser drew it.
TEST(CollectHVLinesFromPathsForNewTable, BoxesUnderTheColumnsOfAMergedCell) {
  const int xs[] = {1000, 2500, 4000, 5500, 7000, 8500}, ys[] = {1000, 1500, 2000, 2500};
  const pagemodel::COLORREF red = 0x0000FF, blue = 0xFF0000, black = 0;
  auto box = [](layoutkit::PageBuilder& p, int left, int top, int right, int bottom, pagemodel::COLORREF colour) {
    p.AddRule(left, top, right, top, 10, colour);
    p.AddRule(left, bottom, right, bottom, 10, colour);
    p.AddRule(left, top, left, bottom, 10, colour);
    p.AddRule(right, top, right, bottom, 10, colour);
  };
  struct Case {
    const char* name;
    bool boxesUnderColumns;
    std::vector<int> cellsPerRow;
    std::vector<std::u16string> texts;  // cell by cell, row by row
  } cases[] = {
      {"boxes under the first and third columns", true, {5, 5, 5},
       {u"cellA0", u"cellA1", u"cellA2", u"cellA3", u"cellA4", u"cellB0", u"cellB1", u"cellB2", u"cellB3", u"cellB4",
        u"cellC0", u"cellC1", u"cellC2", u"cellC3", u"cellC4"}},
      {"two boxes filling the lower half of one cell", false, {5, 5}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc(pagemodel::kOutputEpub);
    layoutkit::PageBuilder page(12240, 15840, &doc);
    // The first row: boxes and cells ruled above and below only.
    for (int k = 0; k < 5; ++k) {
      if (k % 2 == 0) {
        box(page, xs[k], ys[0], xs[k + 1], ys[1], blue);
      } else {
        page.AddRule(xs[k], ys[0], xs[k + 1], ys[0], 10, red);
        page.AddRule(xs[k], ys[1], xs[k + 1], ys[1], 10, red);
      }
    }
    // Below it the table's outer sides, the last column's cells and the boxes.
    page.AddRule(xs[0], ys[1], xs[0], ys[3], 10, black);
    page.AddRule(xs[5], ys[1], xs[5], ys[3], 10, black);
    page.AddRule(xs[4], ys[1], xs[4], ys[3], 10, black);
    page.AddRule(xs[4], ys[3], xs[5], ys[3], 10, black);
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 5; ++k)
        page.AddLine(u"cell" + std::u16string(1, u'A' + r) + std::u16string(1, u'0' + k), xs[k] + 100,
                     ys[r] + 350);
    if (c.boxesUnderColumns) {
      for (int k : {0, 2}) box(page, xs[k], ys[2], xs[k + 1], ys[3], blue);
    } else {
      // Two boxes side by side filling the lower half of the first column.
      box(page, xs[0], ys[2], xs[0] + 750, ys[3], blue);
      box(page, xs[0] + 750, ys[2], xs[1], ys[3], blue);
    }
    layout::CollectHVLinesFromPathsForNewTable(page.Page());
    const std::vector<pagemodel::PDFTable*> tables = page.Tables();
    ASSERT_FALSE(tables.empty());
    pagemodel::PDFTable& table = *tables.front();
    ASSERT_EQ(table.GetRowCount(), static_cast<int>(c.cellsPerRow.size()));
    for (int r = 0; r < table.GetRowCount(); ++r) EXPECT_EQ(table.GetCellCountInRow(r), c.cellsPerRow[r]) << r;
    if (c.texts.empty()) continue;
    ASSERT_EQ(table.GetCellCount(), static_cast<int>(c.texts.size()));
    for (int i = 0; i < table.GetCellCount(); ++i) {
      const pagemodel::PDFObjectDomain& cell = *table.GetCell(i)->GetContentDomain();
      std::u16string text;
      for (int k = 0; k < cell.GetCount(); ++k)
        if (cell.GetAt(k)->GetType() == pagemodel::kTypeTextRun)
          text += static_cast<const pagemodel::PDFTextRun*>(cell.GetAt(k))->text;
      EXPECT_TRUE(text == c.texts[static_cast<std::size_t>(i)]) << "cell " << i;
    }
  }
}

// A cell whose symbol is built of marks on two base lines, one over the
// other, still reads as one line and the table stays; the same marks beside
// the word are a second column inside the cell, and the grid is refused.
TEST(CollectHVLinesFromPathsForNewTable, MarksOverprintedInACell) {
  struct Case {
    const char* name;
    int markX;
    int tables;
  } cases[] = {{"marks over the word", 1150, 1}, {"marks beside the word", 2500, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc(pagemodel::kOutputEpub);
    layoutkit::PageBuilder page(12240, 15840, &doc);
    for (int y = 1000; y <= 3000; y += 500) page.AddRule(1000, y, 5000, y, 10);
    for (int x : {1000, 3000, 5000}) page.AddRule(x, 1000, x, 3000, 10);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 2; ++k)
        page.AddLine(u"cell" + std::u16string(1, u'A' + r) + std::u16string(1, u'0' + k), 1100 + 2000 * k,
                     1350 + 500 * r);
    page.AddLine(u"..", c.markX, 1290);
    EXPECT_EQ(layout::CollectHVLinesFromPathsForNewTable(page.Page()), c.tables);
  }
}

// Tables ruled only under their header, as groff tbl and booktabs draw them:
// a heading line, a rule under it (here in one piece per column, as tbl
// draws it), and rows whose words line up in columns. Cells hold one
// six-letter word unless the case says otherwise. Distances follow the text
// size s: the same table set twice as large is still found.
TEST(CollectHVLinesFromPathsForNewTable, TablesRuledUnderTheirHeader) {
  struct Sizes {
    int s, left, column, pitch;
    int X(int k) const { return left + column * k; }
    int Y(int line) const { return 2000 + pitch * line; }  // the baseline of a line; the header's is line 0
  };
  auto words = [](layoutkit::PageBuilder& p, const Sizes& z, int line, const char16_t* row, int columns) {
    for (int k = 0; k < columns; ++k)
      p.AddLine(std::u16string(row) + std::u16string(1, u'0' + k), z.X(k), z.Y(line), z.s);
  };
  auto headerRule = [](layoutkit::PageBuilder& p, const Sizes& z, int columns) {
    const int y = z.Y(0) + z.s / 2;
    for (int k = 0; k < columns; ++k) p.AddRule(z.X(k), y, z.X(k + 1), y, 8);
  };
  struct Case {
    const char* name;
    int s;
    std::function<void(layoutkit::PageBuilder&, const Sizes&)> draw;
    int rows;                    // of the one table found; 0: none
    std::vector<int> cellChars;  // row by row; empty: six in every cell
  } cases[] = {
      {"three columns under a rule drawn in pieces",
       240,
       [&](layoutkit::PageBuilder& p, const Sizes& z) {
         words(p, z, 0, u"head0", 3);
         headerRule(p, z, 3);
         for (int r = 1; r <= 3; ++r) words(p, z, r, r == 1 ? u"rowA0" : r == 2 ? u"rowB0" : u"rowC0", 3);
       },
       4,
       {}},
      {"the same set twice as large",
       480,
       [&](layoutkit::PageBuilder& p, const Sizes& z) {
         words(p, z, 0, u"head0", 3);
         headerRule(p, z, 3);
         for (int r = 1; r <= 3; ++r) words(p, z, r, u"rowA0", 3);
       },
       4,
       {}},
      {"a two-line heading, a wrapped cell, a paragraph after the table",
       240,
       [&](layoutkit::PageBuilder& p, const Sizes& z) {
         words(p, z, -1, u"high0", 2);
         words(p, z, 0, u"head0", 2);
         headerRule(p, z, 2);
         words(p, z, 1, u"rowA0", 2);
         words(p, z, 2, u"rowB0", 2);
         p.AddLine(u"moreB1", z.X(1), z.Y(3), z.s);
         words(p, z, 4, u"rowC0", 2);
         p.AddLine(u"A closing sentence across both columns.", z.X(0), z.Y(5), z.s);
       },
       4,
       {12, 12, 6, 6, 6, 12, 6, 6}},
      {"a heading row whose last cell wraps onto a second line",
       240,
       [&](layoutkit::PageBuilder& p, const Sizes& z) {
         words(p, z, -1, u"head0", 2);
         p.AddLine(u"wrapH1", z.X(1), z.Y(0), z.s);
         headerRule(p, z, 2);
         for (int r = 1; r <= 3; ++r) words(p, z, r, u"rowA0", 2);
       },
       4,
       {6, 12, 6, 6, 6, 6, 6, 6}},
      {"a rule over the heading and one under the last row (booktabs)",
       240,
       [&](layoutkit::PageBuilder& p, const Sizes& z) {
         const int over = z.Y(0) - z.s * 5 / 4, under = z.Y(3) + z.s / 2;
         p.AddRule(z.X(0), over, z.X(3), over, 16);
         words(p, z, 0, u"head0", 3);
         headerRule(p, z, 3);
         for (int r = 1; r <= 3; ++r) words(p, z, r, u"rowA0", 3);
         p.AddRule(z.X(0), under, z.X(3), under, 16);
         p.AddLine(u"Text after the table, in the same columns.", z.X(0), z.Y(5), z.s);
       },
       4,
       {}},
      {"a rule under every row: a row that leaves its first cell empty is still a row of its own",
       240,
       [&](layoutkit::PageBuilder& p, const Sizes& z) {
         auto between = [&](int line) { return z.Y(line) - z.s / 4; };
         words(p, z, 0, u"head0", 2);
         headerRule(p, z, 2);
         words(p, z, 1, u"rowA0", 2);
         p.AddRule(z.X(0), between(2), z.X(2), between(2), 8);
         words(p, z, 3, u"rowB0", 2);
         p.AddLine(u"moreB1", z.X(1), z.Y(4), z.s);
         p.AddRule(z.X(0), between(5), z.X(2), between(5), 8);
         p.AddLine(u"rowC01", z.X(1), z.Y(6), z.s);
         p.AddRule(z.X(0), z.Y(6) + z.s / 2, z.X(2), z.Y(6) + z.s / 2, 8);
       },
       4,
       {6, 6, 6, 6, 6, 12, 0, 6}},
      {"a page head over a rule, a framed listing right under it",
       240,
       [&](layoutkit::PageBuilder& p, const Sizes& z) {
         p.AddLine(u"1.4 Overview", z.X(0), z.Y(0), z.s);
         p.AddLine(u"Chapter one", z.X(2), z.Y(0), z.s);
         p.AddRule(z.X(0), z.Y(0) + z.s / 2, z.X(3), z.Y(0) + z.s / 2, 8);
         p.AddRule(z.X(0), z.Y(0) + 2 * z.s, z.X(3), z.Y(0) + 2 * z.s, 8);
         for (int line = 3; line <= 6; ++line) p.AddLine(u"\\begin{document}", z.X(0), z.Y(line), z.s);
         p.AddRule(z.X(0), z.Y(6) + z.s / 2, z.X(3), z.Y(6) + z.s / 2, 8);
       },
       0,
       {}},
      {"a heading in two columns over single words ruled apart",
       240,
       [&](layoutkit::PageBuilder& p, const Sizes& z) {
         words(p, z, 0, u"head0", 2);
         headerRule(p, z, 2);
         for (int k = 1; k <= 3; ++k) {
           const int y = z.Y(0) + 2 * k * z.s;
           p.AddLine(u"entry0", z.X(0), y, z.s);
           p.AddRule(z.X(0), y + z.s / 2, z.X(2), y + z.s / 2, 8);
         }
       },
       0,
       {}},
      {"a column rule, a rule under the last row, and lines in the same columns close under it",
       240,
       [&](layoutkit::PageBuilder& p, const Sizes& z) {
         const int under = z.Y(3) + z.s / 2, gap = z.X(1) - z.s / 2;
         words(p, z, 0, u"head0", 2);
         headerRule(p, z, 2);
         for (int r = 1; r <= 3; ++r) words(p, z, r, u"rowA0", 2);
         p.AddRule(gap, z.Y(0) - z.s, gap, under, 8);
         p.AddRule(z.X(0), under, z.X(2), under, 8);
         for (int k = 0; k < 2; ++k) {
           p.AddLine(u"after" + std::u16string(1, u'A' + k), z.X(0), under + 3 * z.s / 2 + k * z.pitch, z.s);
           p.AddLine(u"then" + std::u16string(1, u'A' + k), z.X(1), under + 3 * z.s / 2 + k * z.pitch, z.s);
         }
       },
       4,
       {}},
      {"words in columns under a heading that spans them",
       240,
       [&](layoutkit::PageBuilder& p, const Sizes& z) {
         p.AddLine(u"A heading over both columns here", z.X(0), z.Y(0), z.s);
         headerRule(p, z, 2);
         for (int r = 1; r <= 4; ++r) words(p, z, r, u"rowA0", 2);
       },
       0,
       {}},
      {"a paragraph under a rule",
       240,
       [&](layoutkit::PageBuilder& p, const Sizes& z) {
         p.AddLine(u"Heading", z.X(0), z.Y(0), z.s);
         headerRule(p, z, 3);
         p.AddLine(u"Some words of a paragraph that runs on", z.X(0), z.Y(1), z.s);
         p.AddLine(u"over lines set as running text is set", z.X(0), z.Y(2), z.s);
         p.AddLine(u"and ends here.", z.X(0), z.Y(3), z.s);
       },
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Sizes z{c.s, 1000, c.s * 10, c.s * 6 / 5};
    layoutkit::FakeDocument doc(pagemodel::kOutputEpub);
    layoutkit::PageBuilder page(12240 * c.s / 240, 15840 * c.s / 240, &doc);
    c.draw(page, z);
    const int before = page.Page().CountPlainTextChars();
    EXPECT_EQ(layout::CollectHVLinesFromPathsForNewTable(page.Page()), c.rows ? 1 : 0);
    pagemodel::PDFTable* table = page.LastTable();
    if (!c.rows) {
      EXPECT_EQ(table, nullptr);
      EXPECT_EQ(page.Page().CountPlainTextChars(), before);
      continue;
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRowCount(), c.rows);
    EXPECT_EQ(Count(page.Page(), pagemodel::kTypeShape), 0);  // the table's rules are its borders now
    int inCells = 0;
    for (int i = 0; i < table->GetCellCount(); ++i) {
      const int n = table->GetCell(i)->GetContentDomain()->CountPlainTextChars();
      inCells += n;
      const int want = c.cellChars.empty() ? 6 : c.cellChars[static_cast<std::size_t>(i)];
      EXPECT_EQ(n, want) << "cell " << i;
    }
    // Nothing is lost: what the table does not hold stays on the page.
    EXPECT_EQ(inCells + page.Page().CountPlainTextChars(), before);
  }
}

}  // namespace

namespace {

// LaTeX draws a column's sides anew for every source line, so the sides of
// a ruled box holding several lines meet end to end inside it. Two columns,
// a line every 300 twips, rules across at the boxes' edges only; each box
// holds the lines listed, left and right text (empty where none). A line
// filling one column only carries on the line above, or the one below when
// it opens its box; lines filling both columns stay rows of their own.
TEST(CollectHVLinesFromPathsForNewTable, LinesOfOneRuledBox) {
  struct Line {
    const char16_t* left;
    const char16_t* right;
  };
  const std::vector<std::vector<Line>> boxes = {
      {{u"keyA", u"expl"}, {u"", u"wrap"}},                      // a wrapped explanation
      {{u"log", u""}, {u"sin", u"math"}, {u"cosh", u""}},         // one explanation beside three lines
      {{u"re", u"cplx"}, {u"im", u"mode"}},                       // two rows in one box
      {{u"", u"first"}, {u"wait", u"second"}, {u"", u"third"}}};  // one keyword beside three lines
  layoutkit::FakeDocument doc(pagemodel::kOutputEpub);
  layoutkit::PageBuilder page(12240, 15840, &doc);
  int line = 0;
  for (const auto& box : boxes) {
    page.AddRule(1000, 1000 + 300 * line, 9000, 1000 + 300 * line, 10);
    for (const Line& l : box) {
      const int top = 1000 + 300 * line++;
      for (int x : {1000, 5000, 9000}) page.AddRule(x, top + 4, x, top + 300, 10);
      if (*l.left) page.AddLine(l.left, 1100, top + 220);
      if (*l.right) page.AddLine(l.right, 5100, top + 220);
    }
  }
  // A box of rows laid out by their producer (FOP's): a row two lines high,
  // then one whose right cell is empty, their sides meeting end to end. The
  // empty cell is a cell, not a line carried on.
  const int top = 1000 + 300 * line;
  page.AddRule(1000, top, 9000, top, 10);
  for (int x : {1000, 5000, 9000}) {
    page.AddRule(x, top + 4, x, top + 600, 10);
    page.AddRule(x, top + 600, x, top + 900, 10);
  }
  page.AddLine(u"rowA", 1100, top + 220);
  page.AddLine(u"one", 5100, top + 220);
  page.AddLine(u"two", 5100, top + 520);
  page.AddLine(u"rowB", 1100, top + 820);
  page.AddRule(1000, top + 900, 9000, top + 900, 10);
  ASSERT_EQ(layout::CollectHVLinesFromPathsForNewTable(page.Page()), 1);
  pagemodel::PDFTable* table = page.LastTable();
  ASSERT_NE(table, nullptr);
  // Letters in each row's two cells.
  const std::vector<std::pair<int, int>> want = {{4, 8}, {10, 4}, {2, 4}, {2, 4}, {4, 16}, {4, 6}, {4, 0}};
  ASSERT_EQ(table->GetRowCount(), static_cast<int>(want.size()));
  for (int r = 0; r < table->GetRowCount(); ++r)
    for (int k = 0; k < 2; ++k) {
      ASSERT_GE(table->SelectCell(r, k), 0);
      const int letters = table->GetCurrentCellDomain()->CountPlainTextChars();
      EXPECT_EQ(letters, k ? want[static_cast<std::size_t>(r)].second : want[static_cast<std::size_t>(r)].first)
          << "row " << r << " column " << k;
    }
}

}  // namespace
