#include "ocr/recognize/page_glyph_cache.h"

#include <gtest/gtest.h>

#include <thread>

#include "model_fixture.h"
#include "ocr/api/threading.h"
#include "ocr/page/image_view.h"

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
    h.ComputeStatistics();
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

TEST_F(PageGlyphCacheTest, DistancesCompareLikeSizedInkPictures) {
  std::shared_ptr<GlyphSample> glyph[3] = {Sample(0.1f, 2), Sample(0.1f, 3), Sample(0.1f, 4)};
  EXPECT_NEAR(GlyphSampleDistance(glyph, *Sample(0.1f, 3), 3), 0.0, 1e-6);
  EXPECT_EQ(GlyphSampleDistance(glyph, *Sample(0.1f, 3, 6.0f), 3), 0.69);  // ratio 1.2, apart by 1
  EXPECT_EQ(GlyphSampleDistance(glyph, *Sample(0.1f, 5), 3), 1.0);
  EXPECT_EQ(GlyphSampleDistance(glyph, *Sample(0.1f, 0), 3), 1.0);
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

// Lookups run while other jobs add (and the zone index grows its arrays).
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

}  // namespace
}  // namespace ocr
