// The small operations of the first pass: the image clean-up of a region,
// space records, interval sets, the append protocol's checkpoint and
// rollback, and the correction of a fit by the number of ink pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"
#include "ocr/recognize/append_protocol.h"
#include "ocr/recognize/first_pass_image.h"
#include "ocr/recognize/interval_set.h"
#include "ocr/recognize/line_records.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognize_glyph.h"
#include "ocr/recognize/run_end.h"

namespace ocr {
namespace {

// A white grey image of its own with black pixels where `rows` say '#'.
struct Picture {
  explicit Picture(const std::vector<std::string>& rows, int32_t format = kFormatGrey) {
    image = new OImage(nullptr);
    const int32_t h = static_cast<int32_t>(rows.size()), w = static_cast<int32_t>(rows[0].size());
    image->Create(format, nullptr, w, h, OColor::Grey(255));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#') image->SetPixel(y, x, OColor::Grey(0));
    ImageView::InitFromRect(ORect{0, 0, w - 1, h - 1}, image, view);
    view.background = OColor::Grey(255);
    view.maxContrast = 255;
    view.threshold = 0.08 * 255;
  }
  bool Dark(int32_t x, int32_t y) const { return image->GetPixel(x, y).ToGray() < 128; }
  OImage* image = nullptr;
  ImageView view;
};

TEST(FirstPassImage, ExtendsOverBlankRowsOnlyAsFarAsTheImageGoes) {
  // Image rows 0..9; the box is rows 3..6; ink on row 1.
  Picture p({"....", ".#..", "....", "....", "....", "....", "....", "....", "....", "...."});
  p.view.rectangle = ORect{3, 0, 3, 6};
  ExtendViewOverBlankRows(p.view);
  // Below: rows 7..9, all blank, end of the image. Above: rows 2 and 0
  // (row 1 has ink and is passed over).
  EXPECT_EQ(p.view.rectangle.bottom, 9);
  EXPECT_EQ(p.view.rectangle.top, 0);
}

TEST(FirstPassImage, FillsTheLightPixelsThatCloseAStroke) {
  struct Case {
    std::vector<std::string> rows;
    bool painted;  // the centre pixel (2, 2)
  };
  const std::vector<Case> cases = {
      {{".....", "..#..", ".#.#.", "..#..", "....."}, true},   // four dark neighbours
      {{".....", "..#..", ".#.#.", ".....", "....."}, true},   // three
      {{".....", "..#..", ".....", "..#..", "....."}, false},  // above and below, no diagonal
      {{".....", ".##..", ".....", "..#..", "....."}, true},   // above and below with a diagonal
      {{".....", ".....", ".#...", ".....", "....."}, false},  // one
  };
  for (const Case& c : cases) {
    Picture p(c.rows);
    FillStrokeGaps(p.view);
    EXPECT_EQ(p.Dark(2, 2), c.painted) << c.rows[1] << "/" << c.rows[2] << "/" << c.rows[3];
  }
}

TEST(FirstPassImage, SeesBrokenStrokesOnlyInBilevelImagesWithManyShortGaps) {
  // Columns of dashes (dark, dark, light, light, ...) 40 rows down, 20 columns.
  std::vector<std::string> dashed(40, std::string(20, '.'));
  std::vector<std::string> solid(40, std::string(20, '.'));
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      if (y % 4 < 2) dashed[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
      solid[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    }
  EXPECT_EQ(HasBrokenStrokes(Picture(dashed, kFormatBilevel).view), 255);
  EXPECT_EQ(HasBrokenStrokes(Picture(solid, kFormatBilevel).view), 0);
  EXPECT_EQ(HasBrokenStrokes(Picture(dashed, kFormatGrey).view), 0);
}

TEST(FirstPassImage, ErasesRulesButNotLettersAndNothingWithoutAReference) {
  std::vector<std::string> rows(420, std::string(40, '.'));
  Picture p(rows);
  auto area = [](int32_t top, int32_t left, int32_t w, int32_t h) {
    OSimpleArea a;
    for (int32_t y = top; y < top + h; ++y)
      for (int32_t x = left; x < left + w; ++x) a.AddPixel(OPoint{x, y});
    return a;
  };
  std::vector<OSimpleArea> areas = {area(5, 2, 3, 400), area(10, 20, 15, 30)};
  for (const OSimpleArea& a : areas) a.Draw(*p.image, OColor::Grey(0), 0, 0);
  EraseTallAreas(0, -1, p.view, areas, {0, 1}, 0, 0);  // an empty reference
  EXPECT_TRUE(p.Dark(3, 100));
  EraseTallAreas(0, 19, p.view, areas, {0, 1}, 0, 0);
  EXPECT_FALSE(p.Dark(3, 100));  // 400 / 3 = 133 > max(12, 5 x 20)
  EXPECT_TRUE(p.Dark(25, 20));   // 30 / 15 = 2
}

// A frame of thin lines drawn round the whole text of a region is painted
// over, leaving the letters it holds; a filled box, a frame of thick lines
// and a frame round a small part of the region are left as they are.
TEST(FirstPassImage, ErasesOnlyAThinFrameRoundTheRegionsText) {
  struct Case {
    const char* what;
    int32_t side, line;  // the box's side and its lines' thickness
    bool erased;
  };
  const std::vector<Case> cases = {
      {"thin frame round the region", 96, 2, true},
      {"filled box", 96, 48, false},
      {"lines thicker than a thirtieth of an inch", 96, 14, false},
      {"frame round a word", 40, 2, false},
  };
  for (const Case& c : cases) {
    Picture p(std::vector<std::string>(100, std::string(100, '.')));
    OSimpleArea frame;
    for (int32_t y = 2; y < 2 + c.side; ++y)
      for (int32_t x = 2; x < 2 + c.side; ++x) {
        const int32_t in = std::min({y - 2, x - 2, c.side + 1 - y, c.side + 1 - x});
        if (in >= c.line) continue;
        frame.AddPixel(OPoint{x, y});
        p.image->SetPixel(y, x, OColor::Grey(0));
      }
    for (int32_t y = 20; y < 30; ++y)  // a letter inside, clear of the lines
      for (int32_t x = 20; x < 26; ++x) p.image->SetPixel(y, x, OColor::Grey(0));
    EXPECT_EQ(EraseEnclosingFrames(p.view, {frame}, 300), c.erased) << c.what;
    EXPECT_EQ(!p.Dark(c.side / 2, 2) && !p.Dark(2, c.side / 2) && !p.Dark(c.side / 2, c.side), c.erased) << c.what;
    EXPECT_TRUE(p.Dark(22, 25)) << c.what;
  }
}

TEST(FirstPassRecords, CountsTheBlanksOfASpace) {
  ODocument document;
  RecognitionContext context(&document);
  context.sizeEstimate = 30;
  context.monospace = 255;
  ImageView view;
  view.rectangle = ORect{0, 10, 59, 20};  // 50 pixels wide
  view.pageOffsetX = 100;
  CharRecord record(kCharRecognised);
  record.code = u'a';
  MakeSpaceRecord(&context, record, nullptr, view);
  EXPECT_EQ(record.kind, kCharSpace);
  EXPECT_EQ(record.code, 0);
  EXPECT_EQ(record.chosen, 3);  // 50 / (30 x 0.6) + 0.5 = 3.28
  EXPECT_DOUBLE_EQ(record.box.left, 110);
  // Without a context: a sixth of the resolution and a quarter of it per
  // blank, at least one blank; a context without a size counts one.
  OPage page(&document);
  page.dpiY = 300;
  MakeSpaceRecord(nullptr, record, &page, view);
  EXPECT_EQ(record.chosen, 4);  // 50 / 12.5
  context.sizeEstimate = -1;
  MakeSpaceRecord(&context, record, nullptr, view);
  EXPECT_EQ(record.chosen, 1);
}

TEST(FirstPassRecords, IntervalSetsMergeAndMeasure) {
  auto set = [](std::vector<Interval> v) {
    IntervalSet s;
    s.intervals = std::move(v);
    return s;
  };
  auto spans = [](const IntervalSet& s) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const Interval& i : s.intervals) out.emplace_back(i.first, i.last);
    return out;
  };
  using Spans = std::vector<std::pair<int32_t, int32_t>>;
  IntervalSet a = set({{1, 3}, {10, 12}});
  IntervalSet::Add(a, {5, 8});
  EXPECT_EQ(spans(a), (Spans{{1, 3}, {5, 8}, {10, 12}}));
  EXPECT_EQ(a.intervals[1].isNew, 255);
  IntervalSet::Add(a, {2, 11});
  EXPECT_EQ(spans(a), (Spans{{1, 12}}));
  IntervalSet b = set({{1, 3}, {10, 12}});
  EXPECT_EQ(IntervalSet::OverlapLength(b, {4, 6}), 0);
  EXPECT_EQ(spans(b), (Spans{{1, 3}, {10, 12}}));
  EXPECT_EQ(IntervalSet::OverlapLength(b, {2, 11}), 6);
  EXPECT_EQ(IntervalSet::OverlapLength(b, {20, 21}), 0);
  EXPECT_EQ(spans(b), (Spans{{1, 3}, {10, 12}, {20, 21}}));
}

TEST(FirstPassRecords, AppendProtocolTakesCheckpointsAndRollsBackRejectedWords) {
  ODocument document;
  PageRegion region;
  region.lines.resize(1);
  for (int i = 0; i < 5; ++i) region.lines[0].characters.emplace_back(kCharRecognised);
  RecognitionContext context(&document), saved(&document), working(&document);
  AppendCheckpoint checkpoint;
  int32_t k = 7;
  working.sizeEstimate = 21;
  ResolveAppendResult(checkpoint, kAppendWordAccepted, saved, k, 6, context, working, region);
  EXPECT_EQ(checkpoint.index, 6);
  EXPECT_EQ(checkpoint.rollback, 0);
  EXPECT_EQ(saved.sizeEstimate, 21);
  EXPECT_EQ(k, 7);
  // A rejected word: back to the checkpoint, the word's records go.
  context.sizeEstimate = 33;
  working.wordStartLine = 0;
  working.wordStartCount = 3;
  k = 12;
  ResolveAppendResult(checkpoint, kAppendWordRejected, saved, k, 10, context, working, region);
  EXPECT_EQ(k, 6);
  EXPECT_EQ(checkpoint.rollback, 255);
  EXPECT_EQ(context.sizeEstimate, 21);
  EXPECT_EQ(region.lines[0].characters.size(), 3u);
  // Read again and rejected again: taken as it is.
  k = 12;
  ResolveAppendResult(checkpoint, kAppendWordRejected, saved, k, 10, context, working, region);
  EXPECT_EQ(k, 12);
  EXPECT_EQ(checkpoint.index, 10);
  EXPECT_EQ(checkpoint.rollback, 0);
  // A large initial glyph opening the region's first line survives.
  region.firstLineIndex = 0;
  region.dropCapFlag = 1;
  working.wordStartCount = 0;
  ResolveAppendResult(checkpoint, kAppendWordRejected, saved, k, 10, context, working, region);
  EXPECT_EQ(region.lines[0].characters.size(), 1u);
}

TEST(FirstPassRecords, AdjustsFitsByTheNumberOfInkPieces) {
  FontModel font;
  GlyphModel& o = testing::HandModel(font, 0, u'o');
  o.pieceCount = 1;
  GlyphModel& bang = testing::HandModel(font, 1, u'!');
  bang.pieceCount = 2;
  auto reading = [](const GlyphModel& m, double fit) {
    CharRecord r(kCharRecognised);
    CharHypothesis h;
    GlyphMatch g;
    g.model = &m;
    g.shapeDistance = g.penalizedDistance = fit;
    h.glyphMatches.push_back(g);
    h.shapeFit = h.penalizedFit = fit;
    h.meanAdjustment = 0.5;
    r.hypotheses.push_back(h);
    return r;
  };
  struct Case {
    int32_t pieces;
    double lower;
  };
  for (const Case& c : std::vector<Case>{{1, 0.0}, {2, 0.0135}, {3, 0.02025}, {0, 0.0}}) {
    CharRecord r = reading(o, 0.1);
    AdjustForPieceCount(r, c.pieces);
    EXPECT_NEAR(r.hypotheses[0].meanAdjustment, c.lower, 1e-12) << c.pieces;
    EXPECT_NEAR(r.hypotheses[0].penalizedFit, 0.1 - c.lower, 1e-12) << c.pieces;
    EXPECT_DOUBLE_EQ(r.hypotheses[0].shapeFit, 0.1);
  }
  // An italic "!" in two pieces is eased by a quarter.
  CharRecord r = reading(bang, 0.08);
  AdjustForPieceCount(r, 2);
  EXPECT_NEAR(r.hypotheses[0].shapeFit, 0.06, 1e-12);
  EXPECT_NEAR(r.hypotheses[0].penalizedFit, 0.06, 1e-12);
  EXPECT_NEAR(r.hypotheses[0].glyphMatches[0].shapeDistance, 0.06, 1e-12);
}

}  // namespace
}  // namespace ocr
