#include "ocr/glyphs/glyph_features.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>

#include "ink_picture.h"

namespace ocr {
namespace {

std::unique_ptr<GlyphFeatures> Extract(const std::vector<std::string>& rows, float cx, float cy,
                                       double threshold = -1) {
  ImageView view;
  inkpic::MakeView(rows, view);
  if (threshold >= 0) view.threshold = threshold;
  auto f = std::make_unique<GlyphFeatures>();
  f->centreX = cx;
  f->centreY = cy;
  ExtractGlyphFeatures(*f, view);
  return f;
}

float Sum(const float* v, int n) { return std::accumulate(v, v + n, 0.0f); }

// A solid 4 x 8 block: every grid cuts it into equal sixteenths.
TEST(GlyphFeatures, SolidBlockSplitsEvenly) {
  const auto f = Extract(std::vector<std::string>(8, "####"), 2.0f, 4.0f);
  EXPECT_EQ(f->width, 4);
  EXPECT_EQ(f->height, 8);
  EXPECT_FLOAT_EQ(f->density, 1.0f);
  EXPECT_FLOAT_EQ(f->spreadX, 1.0f);  // mean |c + 0.5 - 2| over c = 0..3
  EXPECT_FLOAT_EQ(f->spreadY, 2.0f);
  for (int z = 0; z < 16; ++z) {
    EXPECT_FLOAT_EQ(f->boxZones[z], 1.0f / 16) << z;
    EXPECT_FLOAT_EQ(f->centreZones[z], 1.0f / 16) << z;
  }
  for (int c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ(f->columns[c].totalInk, 0.25f);
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(f->columns[c].zoneInk[j], 1.0f / 16);
    EXPECT_FLOAT_EQ(f->columnDensity[c], 1.0f);
    EXPECT_EQ(f->columnRuns[c], 2);
    EXPECT_FLOAT_EQ(f->columnCentre[c], 0.5f);
  }
  for (int r = 0; r < 8; ++r) {
    EXPECT_FLOAT_EQ(f->rows[r].totalInk, 0.125f);
    EXPECT_FLOAT_EQ(f->rowCentre[r], 0.5f);
  }
}

// Zone order: element 4 i + j is column zone i, row zone j.
TEST(GlyphFeatures, ZonesAreColumnMajor) {
  const auto f = Extract({"#...", "....", "....", "...."}, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(f->boxZones[0], 1.0f);
  const auto g = Extract({"...#", "....", "....", "...."}, 3.5f, 0.5f);
  EXPECT_FLOAT_EQ(g->boxZones[4 * 3 + 0], 1.0f);
  const auto h = Extract({"....", "....", "....", "#..."}, 0.5f, 3.5f);
  EXPECT_FLOAT_EQ(h->boxZones[3], 1.0f);
}

// One column: the quarter boundaries split each pixel into four.
TEST(GlyphFeatures, OnePixelWideGlyph) {
  const auto f = Extract({"#", "#", "#", "#"}, 0.5f, 2.0f);
  for (int z = 0; z < 16; ++z) EXPECT_FLOAT_EQ(f->boxZones[z], 1.0f / 16) << z;
  EXPECT_FLOAT_EQ(Sum(f->centreZones, 16), 1.0f);
  EXPECT_FLOAT_EQ(f->spreadX, 0.25f);  // a pixel straddling the centre
}

// A trace below 0.08 of the largest contrast is not ink, even when the
// view's own threshold is lower.
TEST(GlyphFeatures, ThresholdIsRaisedToTheMinimumInkContrast) {
  const auto f = Extract({"#t"}, 0.5f, 0.5f, 0.0);
  EXPECT_FLOAT_EQ(f->density, 0.5f);
  EXPECT_FLOAT_EQ(f->columns[1].totalInk, 0.0f);
  EXPECT_FLOAT_EQ(f->columnCentre[1], 0.5f);
}

TEST(GlyphFeatures, RunsAndVariationOfAColumn) {
  // One dark pixel: one run (stored twice), variation up and down.
  const auto one = Extract({".", "#", "."}, 0.5f, 1.5f);
  EXPECT_EQ(one->columnRuns[0], 2);
  EXPECT_FLOAT_EQ(one->columnVariation[0], 2.0f);
  // Two dark pixels apart: two runs.
  const auto two = Extract({"#", ".", "#"}, 0.5f, 1.5f);
  EXPECT_EQ(two->columnRuns[0], 4);
  EXPECT_EQ(two->rowRuns[1], 0);
  // A grey pixel below half the contrast does not start a run.
  const auto faint = Extract({"#", "f"}, 0.5f, 1.0f);
  EXPECT_EQ(faint->columnRuns[0], 2);
}

// Ink read once for a box gives the same figures, to the bit, as reading the
// image, for every box inside it; a box reaching past it reads the image.
TEST(GlyphFeatures, InkReadOnceMeasuresLikeTheImage) {
  ImageView view;
  inkpic::MakeView(
      {".........", "..g##f...", ".#g..#t..", ".#...#...", "..###g#..", ".....f#..", "..gg##...", "........."}, view);
  GlyphInk ink;
  ink.Read(view, ORect{1, 1, 7, 6});
  auto same = [](const GlyphFeatures& a, const GlyphFeatures& b) {
    const size_t w = static_cast<size_t>(a.width), h = static_cast<size_t>(a.height);
    return a.width == b.width && a.height == b.height && a.density == b.density && a.spreadX == b.spreadX &&
           a.spreadY == b.spreadY && !std::memcmp(a.columns, b.columns, w * sizeof(ZoneProfile)) &&
           !std::memcmp(a.rows, b.rows, h * sizeof(ZoneProfile)) &&
           !std::memcmp(a.columnVariation, b.columnVariation, w * sizeof(float)) &&
           !std::memcmp(a.rowVariation, b.rowVariation, h * sizeof(float)) &&
           !std::memcmp(a.columnRuns, b.columnRuns, w) && !std::memcmp(a.rowRuns, b.rowRuns, h) &&
           !std::memcmp(a.columnCentre, b.columnCentre, w * sizeof(float)) &&
           !std::memcmp(a.rowCentre, b.rowCentre, h * sizeof(float)) &&
           !std::memcmp(a.boxZones, b.boxZones, sizeof a.boxZones) &&
           !std::memcmp(a.centreZones, b.centreZones, sizeof a.centreZones);
  };
  const ORect boxes[] = {{1, 1, 7, 6}, {2, 1, 6, 6}, {1, 2, 7, 5}, {2, 2, 6, 5}, {0, 0, 8, 7}, {3, 3, 5, 4}};
  for (const ORect& box : boxes) {
    view.rectangle = box;
    auto read = std::make_unique<GlyphFeatures>(), kept = std::make_unique<GlyphFeatures>();
    read->centreX = kept->centreX = 2.3f;
    read->centreY = kept->centreY = 2.6f;
    ExtractGlyphFeatures(*read, view);
    ExtractGlyphFeatures(*kept, view, ink);
    EXPECT_GT(read->width, 0);
    EXPECT_TRUE(same(*read, *kept)) << box.top << " " << box.left << " " << box.right << " " << box.bottom;
  }
}

}  // namespace
}  // namespace ocr
