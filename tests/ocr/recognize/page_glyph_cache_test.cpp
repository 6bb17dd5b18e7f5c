#include "ocr/recognize/page_glyph_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <thread>

#include "model_fixture.h"
#include "ocr/model/image_view.h"
#include "ocr/model/threading.h"
#include "ocr/recognize/char_hypothesis.h"

namespace ocr {
namespace {

class PageGlyphCacheTest : public ::testing::Test {
 protected:
  PageGlyphCacheTest() {
    font.fontIndex = 0;
    period = &testing::HandModel(font, 0, u'.');
    letter = &testing::HandModel(font, 0, u'a');
    letter->matchAllowance = 1.0f;
  }
  std::vector<CharHypothesis> Reading(const GlyphModel* m, double fit = 0.05) {
    CharHypothesis h;
    GlyphMatch g;
    g.model = m;
    g.shapeDistance = g.penalizedDistance = fit;
    g.box = ORectD{0, 0, 10, 10};
    h.glyphMatches = {g};
    ComputeStatistics(h);
    return {h};
  }
  // A sample with a grid of `cells` equal cells and the given zones.
  static std::shared_ptr<GlyphSample> Sample(float zone = 0.1f, int32_t cellSize = 3, float spread = 5.0f) {
    auto s = std::make_shared<GlyphSample>();
    for (float& z : s->zones) z = zone;
    s->gridWidth = s->gridHeight = 4;
    s->grid.assign(16, 1.0f / 16);
    s->cellSize = cellSize;
    s->centerX = s->centerY = 2;
    s->spreadX = s->spreadY = spread;
    return s;
  }
  FontModel font;
  GlyphModel* period;
  GlyphModel* letter;
  OWinMultiThreadedAPI threads;
};

TEST_F(PageGlyphCacheTest, SamplesChooseTheirGridFromTheViewScale) {
  auto* image = new OImage(nullptr);
  image->Create(kFormatGrey, nullptr, 30, 30, OColor::Grey(255));
  for (int32_t y = 5; y < 25; ++y)
    for (int32_t x = 5; x < 25; ++x) image->SetPixel(y, x, OColor::Grey(0));
  ImageView view;
  ImageView::InitFromRect(ORect{5, 5, 24, 24}, image, view);
  view.background = OColor::Grey(255);
  view.maxContrast = 255;
  view.threshold = 20;
  GlyphFeatures features;
  features.density = 1.0f;
  GlyphSample sample;
  BuildGlyphSample(sample, features, view, 0);
  EXPECT_EQ(sample.cellSize, 3);  // 1600 / 4 > 200, 1600 / 9 < 200
  EXPECT_EQ(sample.gridWidth, 14);
  double total = 0;
  for (float v : sample.grid) total += v;
  EXPECT_NEAR(total, 1.0, 1e-4);
  // A view shrunk below scale 1 is sampled as at scale 1.
  view.scale = 0.5f;
  BuildGlyphSample(sample, features, view, 0);
  EXPECT_EQ(sample.cellSize, 3);
  EXPECT_EQ(sample.gridWidth, 14);
}

// One ink pixel of a 7 x 5 box, cells of 3: at scale 1 each pixel is four
// subsamples, and a pixel whose subsamples straddle a cell edge shares its
// ink between the cells; at scale 2 a pixel is its own subsample.
TEST_F(PageGlyphCacheTest, SamplesPutEachPixelsSubsamplesInTheirCells) {
  struct Case {
    float scale;
    int32_t x, y;                             // the pixel within the box
    std::vector<std::pair<int32_t, float>> ink;  // cell (row-major) and its share
  };
  const Case cases[] = {
      {1.0f, 0, 0, {{0, 1.0f}}},
      {1.0f, 1, 0, {{0, 0.5f}, {1, 0.5f}}},                      // columns 2 and 3
      {1.0f, 1, 1, {{0, 0.25f}, {1, 0.25f}, {5, 0.25f}, {6, 0.25f}}},  // and rows 2 and 3
      {1.0f, 6, 4, {{14, 0.5f}, {19, 0.5f}}},                    // last column, rows 8 and 9
      {2.0f, 3, 3, {{4, 1.0f}}},                                 // cell (1, 1) of a 3 x 2 grid
  };
  auto* image = new OImage(nullptr);
  OImage::AddRef(image);  // kept past each case's view
  image->Create(kFormatGrey, nullptr, 20, 20, OColor::Grey(255));
  for (const Case& c : cases) {
    image->SetPixel(4 + c.y, 3 + c.x, OColor::Grey(0));
    ImageView view;
    ImageView::InitFromRect(ORect{4, 3, 9, 8}, image, view);
    view.scale = c.scale;
    view.background = OColor::Grey(255);
    view.maxContrast = 255;
    view.threshold = 20;
    GlyphFeatures features;
    features.density = 1.0f / 35;  // one pixel's ink
    GlyphSample sample;
    BuildGlyphSample(sample, features, view, 3);
    std::vector<float> want(sample.grid.size(), 0.0f);
    for (const auto& [cell, share] : c.ink) want[static_cast<size_t>(cell)] = share;
    ASSERT_EQ(sample.grid.size(), c.scale == 1.0f ? 20u : 6u);
    for (size_t k = 0; k < want.size(); ++k)
      EXPECT_NEAR(sample.grid[k], want[k], 1e-6) << "cell " << k << ", pixel " << c.x << "," << c.y << " at scale " << c.scale;
    image->SetPixel(4 + c.y, 3 + c.x, OColor::Grey(255));
  }
  OImage::Release(image);
}

TEST_F(PageGlyphCacheTest, DistancesCompareLikeSizedInkPictures) {
  std::shared_ptr<GlyphSample> glyph[3] = {Sample(0.1f, 2), Sample(0.1f, 3), Sample(0.1f, 4)};
  EXPECT_NEAR(GlyphSampleDistance(glyph, *Sample(0.1f, 3), 3), 0.0, 1e-6);
  EXPECT_EQ(GlyphSampleDistance(glyph, *Sample(0.1f, 3, 6.0f), 3), 0.69);  // ratio 1.2, apart by 1
  EXPECT_EQ(GlyphSampleDistance(glyph, *Sample(0.1f, 5), 3), 1.0);
  EXPECT_EQ(GlyphSampleDistance(glyph, *Sample(0.1f, 0), 3), 1.0);
  // A cached grid shorter than its sides promise is not read past its end.
  std::shared_ptr<GlyphSample> short_grid = Sample(0.1f, 3);
  short_grid->grid.resize(9);
  EXPECT_EQ(GlyphSampleDistance(glyph, *short_grid, 3), 1.0);
}

// A lookup turns entries away on their cell size, grid and spreads before
// it reads their samples: it must find exactly those the full comparison
// puts close.
TEST_F(PageGlyphCacheTest, LookupsFindWhatTheComparisonPutsClose) {
  struct Case {
    int32_t cellSize;
    float spreadX, spreadY;
    size_t gridCells;
    bool found;
  } cases[] = {
      {3, 5.0f, 5.0f, 16, true},    // the glyph's middle sample
      {2, 5.0f, 5.0f, 16, true},    // its finest
      {4, 5.4f, 5.0f, 16, true},    // its coarsest, wider within the size gate
      {5, 5.0f, 5.0f, 16, false},   // a cell size the glyph has no sample of
      {1, 5.0f, 5.0f, 16, false},
      {3, 6.0f, 5.0f, 16, false},   // past the size gate across
      {3, 5.0f, 4.0f, 16, false},   // and down
      {3, 5.0f, 5.0f, 9, false},    // a grid shorter than its sides
  };
  std::shared_ptr<GlyphSample> glyph[3] = {Sample(0.1f, 2), Sample(0.1f, 3), Sample(0.1f, 4)};
  for (const Case& c : cases) {
    PageGlyphCache cache(&threads);
    std::shared_ptr<GlyphSample> entry = Sample(0.1f, c.cellSize);
    entry->spreadX = c.spreadX;
    entry->spreadY = c.spreadY;
    entry->grid.resize(c.gridCells, 1.0f / 16);
    ASSERT_EQ(cache.Add(entry, Reading(letter)), 0);
    std::vector<CacheMatch> matches;
    cache.Find(glyph, 3, matches);
    EXPECT_EQ(!matches.empty(), c.found) << c.cellSize << " " << c.spreadX << " " << c.spreadY;
    EXPECT_EQ(GlyphSampleDistance(glyph, *entry, 3) < 0.23, c.found) << c.cellSize;
  }
}

TEST_F(PageGlyphCacheTest, FindsAddedGlyphsAndReplacesTheirReadings) {
  PageGlyphCache cache(&threads);
  std::shared_ptr<GlyphSample> s = Sample();
  std::vector<CacheMatch> matches;
  std::shared_ptr<GlyphSample> glyph[1] = {Sample()};
  EXPECT_EQ(cache.Find(glyph, 1, matches), -1);
  EXPECT_EQ(cache.Misses(), 1);
  EXPECT_EQ(cache.Add(s, Reading(letter)), 0);
  EXPECT_EQ(cache.Add(s, Reading(letter, 0.02)), 0);
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_DOUBLE_EQ(cache.ReadingsOf(0)[0].shapeFit, 0.02);
  // A glyph placed from the entry takes the replaced reading's first match
  // alone, with its fit and box.
  std::vector<CharHypothesis> pair = Reading(letter, 0.03);
  pair[0].glyphMatches.push_back(pair[0].glyphMatches[0]);
  pair[0].glyphMatches[0].box = ORectD{1, 2, 6, 7};
  pair[0].box = ORectD{1, 2, 9, 9};
  EXPECT_EQ(cache.Add(s, pair), 0);
  CharHypothesis first;
  ASSERT_TRUE(cache.FirstMatchOf(0, first));
  EXPECT_DOUBLE_EQ(first.shapeFit, pair[0].shapeFit);
  EXPECT_EQ(first.box.right, 9);
  ASSERT_EQ(first.glyphMatches.size(), 1u);
  EXPECT_EQ(first.glyphMatches[0].box.right, 6);
  EXPECT_DOUBLE_EQ(first.glyphMatches[0].shapeDistance, 0.03);
  EXPECT_FALSE(cache.FirstMatchOf(1, first));
  EXPECT_FALSE(cache.FirstMatchOf(-1, first));
  EXPECT_EQ(cache.Find(glyph, 1, matches), 0);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].entry, 0);
  // Outside the zone window: not even compared.
  matches.clear();
  std::shared_ptr<GlyphSample> far[1] = {Sample(0.3f)};
  EXPECT_EQ(cache.Find(far, 1, matches), -1);
  EXPECT_TRUE(matches.empty());
  EXPECT_EQ(cache.Add(s, {}), -1);
}

TEST_F(PageGlyphCacheTest, TheZoneWindowIsOpenAndHasNoLowerEndBelowZero) {
  struct Case {
    float glyph, entry;
    bool found;
  } cases[] = {
      {0.5f, 0.5f + 0.06f, true},
      {0.5f, static_cast<float>(0.5f + 0.0625), false},
      {0.5f, 0.5f - 0.06f, true},
      {0.5f, static_cast<float>(0.5f - 0.0625), false},
      {0.03f, 0.0f, true},
      {0.0625f, 0.0f, false},
  };
  for (const Case& c : cases) {
    PageGlyphCache cache(&threads);
    std::shared_ptr<GlyphSample> entry = Sample(0.5f);
    entry->zones[7] = c.entry;
    cache.Add(entry, Reading(letter));
    std::shared_ptr<GlyphSample> glyph[1] = {Sample(0.5f)};
    glyph[0]->zones[7] = c.glyph;
    std::vector<CacheMatch> matches;
    EXPECT_EQ(cache.Find(glyph, 1, matches) >= 0, c.found) << c.glyph << " " << c.entry;
  }
}

TEST_F(PageGlyphCacheTest, PeriodsAndEntriesHaveTheirLimits) {
  PageGlyphCache cache(&threads);
  for (int32_t i = 0; i < 101; ++i) EXPECT_EQ(cache.Add(Sample(), Reading(period)), 0);
  EXPECT_EQ(cache.Count(), 100);
  for (int32_t i = 100; i < PageGlyphCache::kMaxEntries; ++i) ASSERT_EQ(cache.Add(Sample(), Reading(letter)), 0);
  EXPECT_EQ(cache.Count(), PageGlyphCache::kMaxEntries);
  EXPECT_EQ(cache.Add(Sample(), Reading(letter)), -1);
  std::vector<CacheMatch> matches;
  std::shared_ptr<GlyphSample> glyph[1] = {Sample()};
  EXPECT_GE(cache.Find(glyph, 1, matches), 0);
}

// Lookups run while other jobs add.
TEST_F(PageGlyphCacheTest, LookupsWhileAddingSeeWholeEntries) {
  PageGlyphCache cache(&threads);
  std::thread writer([&] {
    for (int32_t i = 0; i < 1500; ++i) cache.Add(Sample(0.1f + (i % 7) * 0.001f), Reading(letter));
  });
  std::thread reader([&] {
    std::shared_ptr<GlyphSample> glyph[1] = {Sample(0.103f)};
    for (int32_t i = 0; i < 300; ++i) {
      std::vector<CacheMatch> matches;
      const int32_t hit = cache.Find(glyph, 1, matches);
      if (hit >= 0) {
        EXPECT_FALSE(cache.ReadingsOf(matches[hit].entry).empty());
      }
    }
  });
  writer.join();
  reader.join();
  EXPECT_EQ(cache.Count(), 1500);
}

// The estimate decides placements only through its bound: the figure made
// cell by cell in double precision (with or without the single-precision
// rounding of each value the line search makes) must lie within it, for
// windows inside the grid, past any of its edges or wholly outside it, and
// for widths of one, two or three groups of eight, whole or partial. So
// must each figure of placements estimated together, which read the same
// columns at rows a few apart.
TEST(SampleFigureEstimate, TheFigureMadeCellByCellLiesWithinItsBound) {
  std::mt19937 random(25);
  std::uniform_real_distribution<float> ink(0.0f, 0.05f);
  std::uniform_real_distribution<double> part(0.0, 1.0);
  auto dice = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
  double widest = 0;
  for (int32_t round = 0; round < 3000; ++round) {
    const int32_t gw = dice(1, 24), gh = dice(1, 16);
    std::vector<float> cells(static_cast<size_t>(gw) * gh);
    for (float& v : cells) v = dice(0, 3) == 0 ? 0.0f : ink(random);
    GlyphSample sample;
    sample.gridWidth = dice(1, 21);
    sample.gridHeight = dice(1, 11);
    sample.grid.resize(static_cast<size_t>(sample.gridWidth) * sample.gridHeight);
    for (float& v : sample.grid) v = dice(0, 3) == 0 ? 0.0f : ink(random);
    PrepareGlyphSample(sample);
    const int32_t x0 = dice(-sample.gridWidth - 2, gw + 1), y0 = dice(-sample.gridHeight - 2, gh + 1);
    const double fx = part(random), fy = part(random), scale = dice(0, 1) ? 1.0 : 1.0 + 3.0 * part(random);
    auto at = [&](int32_t x, int32_t y) -> double {
      return x < 0 || y < 0 || x >= gw || y >= gh ? 0.0 : cells[static_cast<size_t>(y) * gw + x];
    };
    auto plain = [&](int32_t top, double down, bool single) {
      double sum = 0, covered = 0;
      for (int32_t m = 0; m < sample.gridHeight; ++m) {
        for (int32_t l = 0; l < sample.gridWidth; ++l) {
          const int32_t x = x0 + l, y = top + m;
          const double v = (1 - fx) * (1 - down) * at(x, y) + fx * (1 - down) * at(x + 1, y) +
                           (1 - fx) * down * at(x, y + 1) + fx * down * at(x + 1, y + 1);
          const double line = scale * (single ? static_cast<float>(v) : v);
          sum += std::fabs(line - sample.grid[static_cast<size_t>(m) * sample.gridWidth + l]);
          covered += line;
        }
      }
      return sum + 1.0 - covered;
    };
    const PaddedGrid padded(cells.data(), gw, gh);
    const int32_t count = dice(1, kMaxRowPlacements);
    int32_t tops[kMaxRowPlacements] = {y0, y0 + dice(-2, 2), y0 + dice(-2, 2)};
    double downs[kMaxRowPlacements] = {fy, part(random), part(random)};
    FigureEstimate together[kMaxRowPlacements];
    EstimateSampleFigures(padded.Readable(), sample, x0, fx, tops, downs, count, scale, together);
    for (const bool single : {false, true}) {
      const std::string where = "round " + std::to_string(round) + ", grid " + std::to_string(gw) + "x" +
                                std::to_string(gh) + ", sample " + std::to_string(sample.gridWidth) + "x" +
                                std::to_string(sample.gridHeight) + " at " + std::to_string(x0) + ",";
      const FigureEstimate e = EstimateSampleFigure(padded.Readable(), sample, x0, y0, fx, fy, scale);
      ASSERT_LE(std::fabs(e.value - plain(y0, fy, single)), e.error) << where << y0;
      widest = std::max(widest, e.error);
      for (int32_t k = 0; k < count; ++k) {
        ASSERT_LE(std::fabs(together[k].value - plain(tops[k], downs[k], single)), together[k].error)
            << where << tops[k] << " (" << k << " of " << count << " together)";
        widest = std::max(widest, together[k].error);
      }
    }
  }
  // Narrow enough to tell placements apart.
  EXPECT_LT(widest, 1e-4);
}

}  // namespace
}  // namespace ocr
