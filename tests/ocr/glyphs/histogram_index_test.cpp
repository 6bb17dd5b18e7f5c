#include "ocr/glyphs/histogram_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace ocr {
namespace {

using Values = std::vector<float>;  // 16 a model

// Zone values shaped like a real pack's: many empty zones, many above 0.25
// (the values an estimated placement runs out of room for), ties.
std::vector<Values> Models(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Values> models;
  for (int m = 0; m < n; ++m) {
    Values v(16);
    for (float& x : v) {
      const unsigned k = rng() % 10;
      x = k < 3 ? 0.0f : k < 7 ? 0.25f + (rng() % 1000) / 2000.0f : (rng() % 64) / 256.0f;
    }
    models.push_back(v);
  }
  return models;
}

void ExpectMatchesScan(const HistogramIndex& index, const std::vector<Values>& models) {
  ASSERT_EQ(index.count(), static_cast<int32_t>(models.size()));
  for (int z = 0; z < 16; ++z) {
    const auto& arr = index.zone(z);
    ASSERT_EQ(arr.size(), models.size());
    ASSERT_TRUE(std::is_sorted(arr.begin(), arr.end(),
                               [](const HistogramEntry& a, const HistogramEntry& b) { return a.value < b.value; }));
    for (float x : {0.0f, 1e-6f, 0.0625f, 0.25f, 0.2500001f, 0.5f, 0.75f, 10.0f}) {
      std::vector<int32_t> atLeast, atMost, gotLeast, gotMost;
      for (size_t m = 0; m < models.size(); ++m) {
        if (models[m][z] >= x) atLeast.push_back(static_cast<int32_t>(m));
        if (models[m][z] <= x) atMost.push_back(static_cast<int32_t>(m));
      }
      const HistogramRange l = index.FindAtLeast(z, x), u = index.FindAtMost(z, x);
      for (int32_t i = 0; i < l.size; ++i) gotLeast.push_back(l.first[i].modelId);
      for (int32_t i = 0; i < u.size; ++i) gotMost.push_back(u.first[i].modelId);
      std::sort(gotLeast.begin(), gotLeast.end());
      std::sort(gotMost.begin(), gotMost.end());
      EXPECT_EQ(gotLeast, atLeast) << "zone " << z << " x " << x;
      EXPECT_EQ(gotMost, atMost) << "zone " << z << " x " << x;
    }
  }
}

TEST(HistogramIndex, BulkBuildIsSortedAndAnswersLikeAScan) {
  const std::vector<Values> models = Models(3000, 7);
  HistogramIndex index;
  index.Reserve(4 * 95 * 10);  // more reserved than placed
  for (size_t m = 0; m < models.size(); ++m) index.PlaceFeatures(models[m].data(), static_cast<int32_t>(m));
  index.Compact();
  ExpectMatchesScan(index, models);
}

TEST(HistogramIndex, IncrementalBuildKeepsArrivalOrderOfEqualValues) {
  const std::vector<Values> models = Models(250, 11);  // grows past its first capacity
  HistogramIndex index;
  index.Reset();
  for (size_t m = 0; m < models.size(); ++m) index.Add(models[m].data(), static_cast<int32_t>(m));
  ExpectMatchesScan(index, models);
  for (int z = 0; z < 16; ++z) {
    const auto& arr = index.zone(z);
    for (size_t i = 1; i < arr.size(); ++i)
      if (arr[i].value == arr[i - 1].value) {
        EXPECT_LT(arr[i - 1].modelId, arr[i].modelId);
      }
  }
}

// The models inside every zone's window, found the plain way: every model
// the two range searches find in some zone is outside.
std::vector<int32_t> InsideByRanges(const HistogramIndex& index, const float low[16], const float high[16],
                                    int32_t ids) {
  std::vector<bool> outside(static_cast<size_t>(ids), false);
  for (int32_t z = 0; z < 16; ++z) {
    const HistogramRange above = index.FindAtLeast(z, high[z]);
    for (int32_t i = 0; i < above.size; ++i) outside[above.first[i].modelId] = true;
    if (low[z] < 0) continue;
    const HistogramRange below = index.FindAtMost(z, low[z]);
    for (int32_t i = 0; i < below.size; ++i) outside[below.first[i].modelId] = true;
  }
  std::vector<int32_t> inside;
  for (int32_t id = 0; id < ids; ++id)
    if (index.Holds(id) && !outside[id]) inside.push_back(id);
  return inside;
}

TEST(HistogramIndex, InsideEveryWindowAnswersLikeTheRangeSearches) {
  // Models of a real pack's shape under the even ids; the odd ids are not
  // held. Windows around some models' own values (their values land on
  // both bounds of others' windows), around values no model has, with
  // lows below 0 (no lower bound) and with empty zones.
  const std::vector<Values> models = Models(2000, 5);
  HistogramIndex index;
  index.Reserve(4000);
  for (size_t m = 0; m < models.size(); ++m) index.PlaceFeatures(models[m].data(), static_cast<int32_t>(2 * m));
  index.Compact();
  struct Case {
    const char* name;
    int model;       // the model whose values centre the window; -1: `centre`
    float centre;
    float halfWidth;
  };
  const Case cases[] = {
      {"a model's own values", 17, 0, 0.0625f},       {"another model's", 1234, 0, 0.0625f},
      {"wide windows", 3, 0, 0.3f},                   {"windows of nothing", 40, 0, 0.0f},
      {"all values 0.03, no lower bound", -1, 0.03f, 0.0625f}, {"all values 0.25", -1, 0.25f, 0.0625f},
      {"all values 0.5", -1, 0.5f, 0.3f},              {"above every value", -1, 5.0f, 0.0625f},
  };
  for (const Case& c : cases) {
    float low[16], high[16];
    for (int z = 0; z < 16; ++z) {
      const float v = c.model >= 0 ? models[static_cast<size_t>(c.model)][z] : c.centre;
      high[z] = v + c.halfWidth;
      low[z] = v - c.halfWidth;
    }
    // A window whose bound is exactly another model's value leaves it out.
    if (c.model >= 0) high[0] = models[static_cast<size_t>(c.model) + 1][0];
    std::vector<int32_t> inside;
    index.FindInsideAll(low, high, inside);
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(inside, InsideByRanges(index, low, high, 4000)) << c.name;
  }
  // The fast way finds models at all, and not all of them.
  float low[16], high[16];
  for (int z = 0; z < 16; ++z) {
    low[z] = models[17][z] - 0.3f;
    high[z] = models[17][z] + 0.3f;
  }
  std::vector<int32_t> inside;
  index.FindInsideAll(low, high, inside);
  EXPECT_FALSE(inside.empty());
  EXPECT_LT(inside.size(), models.size());
  EXPECT_FALSE(index.Holds(1));
  EXPECT_FALSE(index.Holds(-1));
  EXPECT_FALSE(index.Holds(4000));
}

TEST(HistogramIndex, RangesAtTheEnds) {
  HistogramIndex index;
  const Values a(16, 0.1f), b(16, 0.2f);
  index.Add(a.data(), 1);
  index.Add(b.data(), 2);
  const HistogramRange above = index.FindAtLeast(3, 0.5f);
  EXPECT_EQ(above.size, 0);
  EXPECT_EQ(above.first, index.zone(3).data() + 2);
  EXPECT_EQ(index.FindAtMost(3, 0.05f).size, 0);
  EXPECT_EQ(index.FindAtLeast(3, 0.1f).size, 2);
  EXPECT_EQ(index.FindAtMost(3, 0.1f).size, 1);
  EXPECT_EQ(index.FindAtLeast(16, 0.1f).size, 0);  // no such zone
  index.Free();
  EXPECT_EQ(index.count(), 0);
  EXPECT_EQ(index.FindAtLeast(0, 0.0f).size, 0);
}

}  // namespace
}  // namespace ocr
