// Tables and frames drawn on a 300-dpi page: ruled grids, a spanning
// header, a table closed only by its column rules, hairlines, a slight skew,
// a plain box and specks, each probed as localisation would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "ocr/model/image.h"
#include "ocr/model/page.h"
#include "ocr/segment/table_analyzer.h"

namespace {

using ocr::OColor;
using ocr::OPage;
using ocr::ORect;
using ocr::ORectD;

struct Box {
  int left, top, right, bottom;
};

void Fill(OPage& page, Box b) {
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x) page.image->SetPixel(y, x, OColor::Grey(0));
}

// A white 300-dpi page whose pixels are drawn by `ink` (true = black), seen
// through a rotation of `degrees` about the page centre.
void Draw(OPage& page, const std::vector<Box>& boxes, double degrees = 0) {
  const double r = degrees * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
  const double cx = page.image->width / 2.0, cy = page.image->height / 2.0;
  Box all = boxes.empty() ? Box{0, 0, -1, -1} : boxes.front();
  for (const Box& b : boxes)
    all = {std::min(all.left, b.left), std::min(all.top, b.top), std::max(all.right, b.right),
           std::max(all.bottom, b.bottom)};
  for (int y = 0; y < page.image->height; ++y)
    for (int x = 0; x < page.image->width; ++x) {
      // The unrotated place of this pixel.
      const double ux = cx + (x - cx) * c + (y - cy) * s;
      const double uy = cy - (x - cx) * s + (y - cy) * c;
      const int ix = static_cast<int>(std::floor(ux + 0.5)), iy = static_cast<int>(std::floor(uy + 0.5));
      if (ix < all.left || ix > all.right || iy < all.top || iy > all.bottom) continue;
      for (const Box& b : boxes)
        if (b.left <= ix && ix <= b.right && b.top <= iy && iy <= b.bottom) {
          page.image->SetPixel(y, x, OColor::Grey(0));
          break;
        }
    }
}

void Blank(OPage& page, int width, int height) {
  page.image->Create(ocr::kFormatGrey, nullptr, width, height, OColor::Grey(255));
  page.dpiX = page.dpiY = 300;
  page.background = OColor::Grey(255);
  page.contrastThreshold = 20;
}

// The rulings of a grid: horizontal rules at `ys`, vertical rules at `xs`,
// each `t` pixels thick; `skip` leaves out pieces of vertical rules
// (column index, row index: the piece between ys[row] and ys[row + 1]).
std::vector<Box> Grid(const std::vector<int>& xs, const std::vector<int>& ys, int t,
                      const std::vector<std::pair<int, int>>& skip = {}) {
  std::vector<Box> boxes;
  for (int y : ys) boxes.push_back({xs.front(), y, xs.back() + t - 1, y + t - 1});
  for (size_t i = 0; i < xs.size(); ++i)
    for (size_t j = 0; j + 1 < ys.size(); ++j)
      if (std::find(skip.begin(), skip.end(), std::make_pair(int(i), int(j))) == skip.end())
        boxes.push_back({xs[i], ys[j], xs[i] + t - 1, ys[j + 1] + t - 1});
  return boxes;
}

// Small dark blocks standing for a word in the middle of each cell.
void Words(std::vector<Box>& boxes, const std::vector<Box>& cells) {
  for (const Box& c : cells) {
    const int mx = (c.left + c.right) / 2, my = (c.top + c.bottom) / 2;
    for (int k = -2; k <= 2; ++k) boxes.push_back({mx + k * 22 - 8, my - 12, mx + k * 22 + 8, my + 12});
  }
}

double IoU(Box a, Box b) {
  const int l = std::max(a.left, b.left), r = std::min(a.right, b.right);
  const int t = std::max(a.top, b.top), bo = std::min(a.bottom, b.bottom);
  if (r < l || bo < t) return 0;
  const double inter = double(r - l + 1) * (bo - t + 1);
  const double ua = double(a.right - a.left + 1) * (a.bottom - a.top + 1);
  const double ub = double(b.right - b.left + 1) * (b.bottom - b.top + 1);
  return inter / (ua + ub - inter);
}

Box ToPixels(const ORectD& r) {
  return {int(std::lround(r.left * 300)), int(std::lround(r.top * 300)), int(std::lround(r.right * 300)),
          int(std::lround(r.bottom * 300))};
}

struct Probed {
  int code = 0;
  ORect inner;
  std::vector<ocr::TableListEntry> tables;
  std::vector<ORect> others;
};

Probed Probe(OPage& page, ORect r) {
  ocr::TableProbeContext task;
  task.page = &page;
  Probed out;
  out.code = ocr::OTableAnalyzer::ProbeComponent(task, out.others, out.tables, r, out.inner, 0);
  return out;
}

// Every truth cell (with its spans) is matched by one table cell.
struct TruthCell {
  Box box;
  int columnSpan, rowSpan;
};

void ExpectCells(const ocr::RegionTable& table, const std::vector<TruthCell>& truth) {
  size_t count = 0;
  for (const auto& row : table.rows) count += row.cells.size();
  EXPECT_EQ(count, truth.size());
  for (const TruthCell& t : truth) {
    const ocr::RegionTableCell* best = nullptr;
    double bestIoU = 0;
    for (const auto& row : table.rows)
      for (const auto& cell : row.cells) {
        const double v = IoU(ToPixels(cell.firstBox), t.box);
        if (v > bestIoU) {
          bestIoU = v;
          best = &cell;
        }
      }
    ASSERT_NE(best, nullptr);
    EXPECT_GE(bestIoU, 0.8) << t.box.left << "," << t.box.top;
    EXPECT_EQ(best->columnSpan, t.columnSpan) << t.box.left << "," << t.box.top;
    EXPECT_EQ(best->rowSpan, t.rowSpan) << t.box.left << "," << t.box.top;
    ASSERT_NE(best->region, nullptr);
    EXPECT_EQ(best->region->kind, ocr::kRegionText);
  }
}

std::vector<TruthCell> GridTruth(const std::vector<int>& xs, const std::vector<int>& ys, int t) {
  std::vector<TruthCell> truth;
  for (size_t j = 0; j + 1 < ys.size(); ++j)
    for (size_t i = 0; i + 1 < xs.size(); ++i)
      truth.push_back({{xs[i] + t / 2, ys[j] + t / 2, xs[i + 1] + t / 2, ys[j + 1] + t / 2}, 1, 1});
  return truth;
}

// Where Draw puts the unrotated point (x, y) of a page rotated by `degrees`.
std::pair<double, double> Rotated(const OPage& page, double x, double y, double degrees) {
  const double r = degrees * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
  const double cx = page.image->width / 2.0, cy = page.image->height / 2.0;
  return {cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c};
}

TEST(TableProbe, RuledGridsBecomeTables) {
  const std::vector<int> xs{100, 400, 700, 1000}, ys{100, 250, 400, 550};
  struct Case {
    const char* name;
    int thickness;
    double degrees;
    int width, height;
  };
  for (const Case& c : {Case{"3x3 ruled", 3, 0, 1200, 700}, Case{"hairlines", 1, 0, 1200, 700},
                        Case{"skewed 1 degree", 3, 1.0, 1200, 700}, Case{"skewed -1 degree", 3, -1.0, 1200, 700},
                        Case{"skewed, far from the page centre", 3, 1.0, 2000, 3000}}) {
    SCOPED_TRACE(c.name);
    OPage page(nullptr);
    Blank(page, c.width, c.height);
    std::vector<Box> boxes = Grid(xs, ys, c.thickness);
    std::vector<Box> cells;
    for (const TruthCell& t : GridTruth(xs, ys, c.thickness)) cells.push_back(t.box);
    Words(boxes, cells);
    Draw(page, boxes, c.degrees);
    // The table is straightened about its own centre: the truth is the
    // level grid moved to where the page's rotation put that centre.
    const auto [mx, my] = Rotated(page, 551, 326, c.degrees);
    const int dx = static_cast<int>(std::lround(mx - 551)), dy = static_cast<int>(std::lround(my - 326));
    std::vector<TruthCell> truth = GridTruth(xs, ys, c.thickness);
    for (TruthCell& t : truth) t.box = {t.box.left + dx, t.box.top + dy, t.box.right + dx, t.box.bottom + dy};
    const int slack = c.degrees != 0 ? 12 : 0;
    Probed p = Probe(page, ORect{100 + dy - slack, 100 + dx - slack, 1000 + dx + c.thickness - 1 + slack,
                                 550 + dy + c.thickness - 1 + slack});
    ASSERT_EQ(p.code, 1);
    ASSERT_EQ(p.tables.size(), 1u);
    ASSERT_TRUE(p.tables[0].table);
    ExpectCells(*p.tables[0].table, truth);
    const ORect& box = p.tables[0].box;
    EXPECT_LE(box.left, 101 + dx);
    EXPECT_LE(box.top, 101 + dy);
    EXPECT_GE(box.right, 1000 + dx);
    EXPECT_GE(box.bottom, 550 + dy);
    EXPECT_TRUE(p.others.empty());
    if (c.degrees == 0) {
      // Empty margins all round: centred, not taken for left-aligned
      // against a first left margin that no cell has set.
      for (const auto& row : p.tables[0].table->rows)
        for (const auto& cell : row.cells) EXPECT_EQ(cell.alignmentCode, 3);
    }
    // Each cell's content box holds its word.
    for (const auto& row : p.tables[0].table->rows)
      for (const auto& cell : row.cells) {
        const Box b = ToPixels(cell.firstBox);
        const int mx = (b.left + b.right) / 2, my = (b.top + b.bottom) / 2;
        EXPECT_GE(IoU(ToPixels(cell.secondBox), Box{mx - 52, my - 12, mx + 52, my + 12}), 0.5);
      }
  }
}

TEST(TableProbe, SpanningHeaderAndTableClosedByItsColumnRules) {
  const std::vector<int> xs{100, 400, 700, 1000}, ys{100, 250, 400, 550};
  for (int gap : {1, 2}) {
    SCOPED_TRACE(gap == 1 ? "header spanning the first 2 of 3 columns" : "... the last 2");
    OPage page(nullptr);
    Blank(page, 1200, 700);
    Draw(page, Grid(xs, ys, 3, {{gap, 0}}));
    Probed p = Probe(page, ORect{100, 100, 1002, 552});
    ASSERT_EQ(p.code, 1);
    std::vector<TruthCell> truth = GridTruth(xs, ys, 3);
    truth.erase(truth.begin(), truth.begin() + 3);
    if (gap == 1) {
      truth.push_back({{101, 101, 701, 251}, 2, 1});
      truth.push_back({{701, 101, 1001, 251}, 1, 1});
    } else {
      truth.push_back({{101, 101, 401, 251}, 1, 1});
      truth.push_back({{401, 101, 1001, 251}, 2, 1});
    }
    ExpectCells(*p.tables[0].table, truth);
  }
  for (int spanned : {0, 1}) {
    SCOPED_TRACE(spanned == 0 ? "first column spanning the top two rows" : "... the bottom two rows");
    OPage page(nullptr);
    Blank(page, 1200, 700);
    std::vector<Box> boxes;
    for (size_t j = 0; j < ys.size(); ++j) {
      const int left = int(j) == spanned + 1 ? xs[1] : xs[0];  // this rule leaves out the first column
      boxes.push_back({left, ys[j], xs.back() + 2, ys[j] + 2});
    }
    for (int x : xs) boxes.push_back({x, ys.front(), x + 2, ys.back() + 2});
    Draw(page, boxes);
    Probed p = Probe(page, ORect{100, 100, 1002, 552});
    ASSERT_EQ(p.code, 1);
    std::vector<TruthCell> truth;
    for (const TruthCell& t : GridTruth(xs, ys, 3))
      if (t.box.left != 101 || t.box.top == (spanned == 0 ? 401 : 101)) truth.push_back(t);
    truth.push_back({{101, ys[spanned] + 1, 401, ys[spanned + 2] + 1}, 1, 2});
    ExpectCells(*p.tables[0].table, truth);
  }
  {
    SCOPED_TRACE("one rule plus four column rules");
    OPage page(nullptr);
    Blank(page, 1200, 700);
    std::vector<Box> boxes{{100, 100, 1002, 102}};
    for (int x : xs) boxes.push_back({x, 100, x + 2, 552});
    Draw(page, boxes);
    Probed p = Probe(page, ORect{100, 100, 1002, 552});
    ASSERT_EQ(p.code, 1);
    ExpectCells(*p.tables[0].table,
                {{{101, 101, 401, 550}, 1, 1}, {{401, 101, 701, 550}, 1, 1}, {{701, 101, 1001, 550}, 1, 1}});
  }
}

TEST(TableProbe, SolidHeaderBarIsKeptAsAHeaderRow) {
  // The bar's inside leaves the ruling ink; its outline stays a row of one
  // cell across the three columns.
  const std::vector<int> xs{100, 400, 700, 1000}, ys{100, 250, 400, 550};
  OPage page(nullptr);
  Blank(page, 1200, 700);
  std::vector<Box> boxes = Grid(xs, ys, 3);
  boxes.push_back({100, 100, 1002, 140});
  Draw(page, boxes);
  Probed p = Probe(page, ORect{100, 100, 1002, 552});
  ASSERT_EQ(p.code, 1);
  std::vector<TruthCell> truth = GridTruth(xs, ys, 3);
  for (size_t i = 0; i < 3; ++i) truth[i].box.top = 139;
  truth.push_back({{101, 101, 1001, 139}, 3, 1});
  ExpectCells(*p.tables[0].table, truth);
}

TEST(TableProbe, PlainBoxIsAFrameAndSpecksAreNothing) {
  OPage page(nullptr);
  Blank(page, 1000, 700);
  std::vector<Box> boxes{{100, 100, 700, 102}, {100, 398, 700, 400}, {100, 100, 102, 400}, {698, 100, 700, 400}};
  Words(boxes, {{100, 100, 700, 400}});
  for (int k = 0; k < 12; ++k) boxes.push_back({120 + 40 * k, 520 + (k % 3) * 30, 122 + 40 * k, 522 + (k % 3) * 30});
  Draw(page, boxes);

  Probed frame = Probe(page, ORect{100, 100, 700, 400});
  ASSERT_EQ(frame.code, 2);
  EXPECT_TRUE(frame.tables.empty());
  EXPECT_NEAR(frame.inner.left, 103, 2);
  EXPECT_NEAR(frame.inner.top, 103, 2);
  EXPECT_NEAR(frame.inner.right, 697, 2);
  EXPECT_NEAR(frame.inner.bottom, 397, 2);

  const ORect specks{515, 115, 605, 570};
  Probed none = Probe(page, specks);
  EXPECT_EQ(none.code, 0);
  EXPECT_TRUE(none.tables.empty());
  ASSERT_EQ(none.others.size(), 1u);
  EXPECT_EQ(none.others[0].left, specks.left);
}

// A diagram's box of one line with an arrow drawn against it: the arrow's
// stem and head lie outside the box and bound no cell, so the box is a frame
// whose inside is the line, whatever the arrow stretches the probe to.
TEST(TableProbe, BoxWithAnArrowAgainstItIsAFrame) {
  const std::vector<Box> box{{100, 100, 700, 102}, {100, 198, 700, 200}, {100, 100, 102, 200}, {698, 100, 700, 200}};
  struct Case {
    const char* what;
    std::vector<Box> arrow;
  };
  const std::vector<Case> cases{
      {"stem below", {{398, 200, 401, 330}}},
      {"stem above", {{398, 10, 401, 100}}},
      {"stem and head below", {{398, 200, 401, 330}, {385, 210, 414, 213}}},
      {"side broken where the stem meets it", {{398, 200, 401, 330}, {420, 198, 690, 200}}},
  };
  for (const Case& c : cases) {
    OPage page(nullptr);
    Blank(page, 900, 400);
    std::vector<Box> boxes = box;
    boxes.insert(boxes.end(), c.arrow.begin(), c.arrow.end());
    Words(boxes, {{100, 100, 700, 200}});
    Draw(page, boxes);
    ORect all{100, 100, 700, 200};
    for (const Box& b : c.arrow)
      all = ORect{std::min(all.top, b.top), std::min(all.left, b.left), std::max(all.right, b.right),
                  std::max(all.bottom, b.bottom)};
    const Probed p = Probe(page, all);
    ASSERT_EQ(p.code, 2) << c.what;
    EXPECT_TRUE(p.tables.empty()) << c.what;
    EXPECT_NEAR(p.inner.top, 103, 2) << c.what;
    EXPECT_NEAR(p.inner.bottom, 197, 2) << c.what;
    EXPECT_NEAR(p.inner.left, 103, 2) << c.what;
    EXPECT_NEAR(p.inner.right, 697, 2) << c.what;
  }

  // A column rule between the box's sides still makes two cells.
  OPage page(nullptr);
  Blank(page, 900, 400);
  std::vector<Box> boxes = Grid({100, 400, 700}, {100, 200}, 3);
  boxes.push_back({398, 203, 401, 330});
  Draw(page, boxes);
  const Probed p = Probe(page, ORect{100, 100, 702, 330});
  ASSERT_EQ(p.code, 1);
  ASSERT_EQ(p.tables.size(), 1u);
}

TEST(TableProbe, RefusesWhatItHasSeen) {
  OPage page(nullptr);
  Blank(page, 1200, 700);
  Draw(page, Grid({100, 400, 700, 1000}, {100, 250, 400, 550}, 3));
  ocr::TableProbeContext task;
  task.page = &page;
  std::vector<ocr::TableListEntry> tables;
  std::vector<ORect> others;
  ORect inner;
  const ORect whole{100, 100, 1002, 552};
  EXPECT_EQ(ocr::OTableAnalyzer::ProbeComponent(task, others, tables, whole, inner, 255), 1);
  EXPECT_EQ(ocr::OTableAnalyzer::ProbeComponent(task, others, tables, whole, inner, 255), -1);               // seen
  EXPECT_EQ(ocr::OTableAnalyzer::ProbeFramedComponent(task, tables, ORect{150, 150, 300, 200}, inner), -1);  // inside
  EXPECT_EQ(tables.size(), 1u);

  task.tableProbing = 0;
  EXPECT_EQ(ocr::OTableAnalyzer::ProbeComponent(task, others, tables, ORect{600, 20, 30, 620}, inner, 0), 0);
  EXPECT_EQ(others.size(), 1u);
  EXPECT_EQ(ocr::OTableAnalyzer::ProbeFramedComponent(task, tables, whole, inner), -1);
}

TEST(TableCells, CrossingToleranceOfARulingEnd) {
  // The middle horizontal ruling starts 14 or 16 pixels right of the left
  // vertical ruling's right edge: it still crosses it at 14, not at 16.
  for (int gap : {14, 16}) {
    ocr::OTableAnalyzer analyzer;
    analyzer.thicknessH = analyzer.thicknessV = 3;
    std::vector<ORect> h{{100, 100, 500, 103}, {200, 103 + gap, 500, 203}, {300, 100, 500, 303}};
    std::vector<ORect> v{{100, 100, 103, 303}, {100, 497, 500, 303}};
    std::vector<ORect> cells;
    analyzer.BuildCells(cells, h, v);
    EXPECT_EQ(cells.size(), gap == 14 ? 2u : 1u) << gap;
  }
}

TEST(TableCells, TwoRulingsAtAnEdgeBecomeOneBorder) {
  ocr::OTableAnalyzer analyzer;
  analyzer.thicknessV = 3;
  std::vector<ORect> v{{100, 100, 103, 303}, {100, 110, 113, 303}, {100, 300, 303, 303}, {100, 497, 500, 303}};
  analyzer.CollapseEdgeRulings(v);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].left, 100);
  EXPECT_EQ(v[0].right, 103);
  EXPECT_EQ(v[1].left, 300);
  EXPECT_EQ(v[2].left, 497);
}

TEST(TableCells, DuplicateHorizontalRulingsMergeUnlessEndToStart) {
  ocr::OTableAnalyzer analyzer;
  analyzer.thicknessH = 3;
  std::vector<ORect> v;
  // Far apart on one line: the ends differ, so they merge.
  std::vector<ORect> h{{100, 100, 200, 103}, {102, 400, 500, 105}};
  analyzer.MergeDuplicateRulings(h, v);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].left, 100);
  EXPECT_EQ(h[0].right, 500);
  EXPECT_EQ(h[0].bottom, 103);
  // The new one ends exactly where the kept one starts: kept apart.
  h = {{100, 300, 400, 103}, {102, 100, 300, 105}};
  analyzer.MergeDuplicateRulings(h, v);
  EXPECT_EQ(h.size(), 2u);
}

TEST(RulingFinders, SolidBandNeedsMoreThan20Rows) {
  for (int bandRows : {20, 21}) {
    std::vector<std::vector<ocr::OPoint>> rows;
    std::vector<ocr::OPoint> points;
    auto row = [&](int y, int last) {
      rows.emplace_back();
      for (int x = 0; x <= last; ++x) {
        rows.back().push_back({x, y});
        points.push_back({x, y});
      }
    };
    row(0, 99);                                           // a full ruling row sets the width
    row(5, 9);                                            // a sparse row keeps it apart from the band in the row list
    for (int y = 10; y < 10 + bandRows; ++y) row(y, 59);  // 60 % filled
    ocr::OHorizontalRulingFinder finder;
    const size_t before = points.size();
    finder.RemoveSolidBands(points, rows);
    EXPECT_EQ(finder.solidBands.size(), bandRows == 21 ? 1u : 0u);
    // The band's inside (shrunk by the one-row margin) leaves the points.
    EXPECT_EQ(points.size(), bandRows == 21 ? before - 59 * 19 : before);
  }
}

TEST(RulingFinders, OneMissingPixelIsBridgedTwoSplit) {
  for (int missing : {1, 2}) {
    OPage page(nullptr);
    Blank(page, 300, 50);
    ocr::OHorizontalRulingFinder finder;
    finder.page = &page;
    for (int y = 10; y <= 12; ++y)
      for (int x = 0; x < 200; ++x)
        if (x < 100 || x >= 100 + missing) finder.inkArea.AddPixel({x, y});
    int32_t thickness = 0;
    finder.EstimateThickness(thickness);
    EXPECT_EQ(thickness, 3);
    finder.otherThickness = 1;
    finder.ExtractLines();
    EXPECT_EQ(finder.segments.size(), missing == 1 ? 3u : 6u);
    EXPECT_EQ(finder.rulings.size(), missing == 1 ? 1u : 2u);
    EXPECT_EQ(finder.skewAngle, 0.0f);
  }
}

TEST(TableGridBuilder, DropsThinRectanglesAndPlacesEachCellByItsOwnInterior) {
  OPage page(nullptr);
  Blank(page, 200, 150);
  ocr::TableInkImage inkImage;
  for (int height : {2, 3}) {
    ocr::OTableGridBuilder builder;
    builder.page = &page;
    std::vector<ORect> rects{{0, 0, 100, 50}, {0, 100, 200, 50}, {60, 0, 200, 60 + height}};
    builder.Build(rects, ocr::OExactArea(), inkImage);
    std::unique_ptr<ocr::OTableGrid> grid(builder.grid);
    EXPECT_EQ(rects.size(), height == 2 ? 2u : 3u);
  }

  // One column, two rows; the upper cell has a 15-pixel left ruling, the
  // lower a 3-pixel one. The cells come lower first.
  ocr::OExactArea ink;
  auto rule = [&](int l, int t, int r, int b) {
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) ink.AddPixel({x, y});
  };
  rule(10, 10, 24, 60);
  rule(10, 60, 12, 110);
  rule(108, 10, 110, 110);
  rule(10, 10, 110, 12);
  rule(10, 59, 110, 61);
  rule(10, 108, 110, 110);
  ocr::OTableGridBuilder builder;
  builder.page = &page;
  std::vector<ORect> rects{{60, 10, 110, 110}, {10, 10, 110, 60}};
  EXPECT_EQ(builder.Build(rects, ink, inkImage), 1);
  std::unique_ptr<ocr::OTableGrid> grid(builder.grid);
  ASSERT_EQ(grid->gridRows.size(), 2u);
  EXPECT_EQ(grid->gridRows[0].cells[0].leftMargin, 15);
  EXPECT_EQ(grid->gridRows[1].cells[0].leftMargin, 3);
  EXPECT_EQ(grid->gridRows[0].cells[0].interior.left, 25);
}

// A ruling the scan left broken (under 70 % of the cell's side) is not met
// where it lies; the interior must stop at the cell's edge all the same, not
// at the next ruling beyond: the neighbour's text would be read twice.
TEST(TableGridBuilder, InteriorStopsAtTheCellEdgeBehindABrokenRuling) {
  OPage page(nullptr);
  Blank(page, 260, 160);
  ocr::TableInkImage inkImage;
  struct Case {
    bool brokenMiddleRow;  // else the middle column's ruling is broken
  };
  for (const Case& c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.brokenMiddleRow ? "middle row ruling" : "middle column ruling");
    ocr::OExactArea ink;
    auto rule = [&](int l, int t, int r, int b, bool dashed) {
      for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
          if (!dashed || ((r - l > b - t ? x : y) / 10) % 2 == 0) ink.AddPixel({x, y});
    };
    rule(10, 10, 12, 110, false);
    rule(208, 10, 210, 110, false);
    rule(10, 10, 210, 12, false);
    rule(10, 108, 210, 110, false);
    rule(10, 59, 210, 61, c.brokenMiddleRow);
    rule(109, 10, 111, 110, !c.brokenMiddleRow);
    ocr::OTableGridBuilder builder;
    builder.page = &page;
    builder.thicknessH = builder.thicknessV = 3;
    std::vector<ORect> rects{{11, 11, 110, 60}, {11, 110, 209, 60}, {60, 11, 110, 109}, {60, 110, 209, 109}};
    ASSERT_EQ(builder.Build(rects, ink, inkImage), 1);
    std::unique_ptr<ocr::OTableGrid> grid(builder.grid);
    ASSERT_EQ(grid->gridRows.size(), 2u);
    for (const auto& row : grid->gridRows)
      for (const auto& cell : row.cells) {
        const ORect& in = cell.interior;
        EXPECT_GE(in.top, cell.box.top) << cell.row << "," << cell.column;
        EXPECT_LE(in.bottom, cell.box.bottom) << cell.row << "," << cell.column;
        EXPECT_GE(in.left, cell.box.left) << cell.row << "," << cell.column;
        EXPECT_LE(in.right, cell.box.right) << cell.row << "," << cell.column;
      }
  }
}

TEST(CellContent, GlyphsMakeOneLineRulingsAndSpecksNone) {
  OPage page(nullptr);
  Blank(page, 400, 200);
  std::vector<Box> boxes;
  for (int k = 0; k < 5; ++k) boxes.push_back({100 + 22 * k, 80, 116 + 22 * k, 103});
  boxes.push_back({300, 150, 301, 151});  // a speck
  Draw(page, boxes);
  ocr::TableInkImage ink;
  ink.page = &page;
  ASSERT_EQ(ink.FindTextBoxes(ORect{20, 20, 380, 180}), 0);
  ASSERT_EQ(ink.textBoxes.size(), 1u);
  EXPECT_GE(IoU({ink.textBoxes[0].left, ink.textBoxes[0].top, ink.textBoxes[0].right, ink.textBoxes[0].bottom},
                {100, 80, 204, 103}),
            0.5)
      << ink.textBoxes[0].left << "," << ink.textBoxes[0].top << "," << ink.textBoxes[0].right << ","
      << ink.textBoxes[0].bottom;
  EXPECT_EQ(ink.FindTextBoxes(ORect{20, 50, 50, 180}), -1);  // one pixel wide

  // Drawn as ruling ink, the same glyphs are no text.
  std::vector<ocr::OPoint> points;
  for (const Box& b : boxes)
    for (int y = b.top; y <= b.bottom; ++y)
      for (int x = b.left; x <= b.right; ++x) points.push_back({x, y});
  ASSERT_EQ(ink.DrawPoints(points), 0);
  ASSERT_EQ(ink.FindTextBoxes(ORect{20, 20, 380, 180}), 0);
  EXPECT_TRUE(ink.textBoxes.empty());
  EXPECT_EQ(ink.DrawPoints({}), -1);
}

TEST(CellContent, ALineBoxHoldsTheGlyphsItsChainSteppedOver) {
  // Six glyphs 2 pixels apart: the chain steps over every other one, so a
  // line's bounds could end inside the glyph at its end; that glyph would
  // then be trimmed away with the cell's edge and its letter lost.
  struct Case {
    const char* name;
    int seed;  // the glyph that starts the chain: drawn taller
  };
  for (const Case& c : {Case{"stepped over at the right end", 0}, Case{"... at the left end", 3}}) {
    SCOPED_TRACE(c.name);
    OPage page(nullptr);
    Blank(page, 400, 200);
    std::vector<Box> boxes;
    for (int k = 0; k < 6; ++k) boxes.push_back({100 + 19 * k, k == c.seed ? 70 : 80, 116 + 19 * k, 103});
    Draw(page, boxes);
    ocr::TableInkImage ink;
    ink.page = &page;
    ASSERT_EQ(ink.FindTextBoxes(ORect{20, 20, 380, 180}), 0);
    ASSERT_EQ(ink.textBoxes.size(), 1u);
    const ORect& b = ink.textBoxes[0];
    EXPECT_LE(b.left, 99) << b.left;
    EXPECT_GE(b.right, 212) << b.right;
    EXPECT_LE(b.top, 69);
    EXPECT_GE(b.bottom, 104);
  }
}

TEST(CellContent, TheContentBoxHoldsTheCellsLastLine) {
  // Three lines of five glyphs without descenders. Lines far apart are cut
  // into pieces of one line each; the last piece is no shorter than the
  // others and must stay, or the cell's last line of text is lost.
  struct Case {
    const char* name;
    int gap;  // empty rows between lines
  };
  for (const Case& c : {Case{"lines cut apart", 40}, Case{"lines kept as one block", 20}}) {
    SCOPED_TRACE(c.name);
    OPage page(nullptr);
    Blank(page, 400, 300);
    std::vector<Box> boxes;
    int top = 40, bottom = 0;
    for (int line = 0; line < 3; ++line, top += 23 + c.gap)
      for (int k = 0; k < 5; ++k) {
        boxes.push_back({100 + 22 * k, top, 116 + 22 * k, top + 22});
        bottom = top + 22;
      }
    Draw(page, boxes);
    ocr::TableInkImage ink;
    ink.page = &page;
    ASSERT_EQ(ink.FindTextBoxes(ORect{20, 20, 380, 280}), 0);
    ASSERT_FALSE(ink.textBoxes.empty());
    ORect all = ink.textBoxes[0];
    for (const ORect& b : ink.textBoxes) ORect::Union(all, b);
    EXPECT_LE(all.top, 40);
    EXPECT_GE(all.bottom, bottom);
  }
}

TEST(RegionTableRecords, CopiesOwnTheirTablesAndCellRegions) {
  ocr::PageRegion region;
  region.kind = ocr::kRegionTable;
  region.table.reset(new ocr::RegionTable);
  ocr::RegionTableRow row;
  ocr::RegionTableCell cell;
  cell.region = new ocr::PageRegion;
  cell.region->text = u"cell";
  row.cells.push_back(cell);
  row.cells.push_back(std::move(cell));
  EXPECT_EQ(cell.region, nullptr);
  region.table->rows.push_back(row);

  ocr::PageRegion copy = region;
  ASSERT_TRUE(copy.table);
  EXPECT_NE(copy.table.get(), region.table.get());
  const auto& copied = copy.table->rows[0].cells;
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_NE(copied[0].region, region.table->rows[0].cells[0].region);
  EXPECT_NE(copied[0].region, copied[1].region);
  EXPECT_EQ(copied[1].region->text, u"cell");

  copy.table->rows[0].cells[0].ReleaseRegion();
  EXPECT_EQ(copy.table->rows[0].cells[0].region, nullptr);
  std::unique_ptr<ocr::PageRegion> plain(ocr::PageRegion::CopyConstruct(region));
  EXPECT_FALSE(plain->table);
}

}  // namespace
