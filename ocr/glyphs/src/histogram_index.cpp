#include "ocr/glyphs/histogram_index.h"

#include <algorithm>

namespace ocr {
namespace {

bool ByValue(const HistogramEntry& a, const HistogramEntry& b) { return a.value < b.value; }

}  // namespace

int32_t HistogramIndex::Reserve(int32_t n) {
  count_ = 0;
  for (auto& z : zones_) {
    z.clear();
    if (n > 0) z.reserve(static_cast<size_t>(n));
  }
  return 0;
}

// Appends without ordering: Compact sorts once, which cannot run out of room
// the way placement at an estimated rank can.
int32_t HistogramIndex::PlaceFeatures(const float values[kZones], int32_t modelId) {
  for (int32_t k = 0; k < kZones; ++k) zones_[k].push_back(HistogramEntry{values[k], modelId});
  count_ = static_cast<int32_t>(zones_[0].size());
  return 0;
}

int32_t HistogramIndex::Compact() {
  for (auto& z : zones_) {
    std::stable_sort(z.begin(), z.end(), ByValue);
    z.shrink_to_fit();
  }
  count_ = static_cast<int32_t>(zones_[0].size());
  return 0;
}

int32_t HistogramIndex::Reset() {
  count_ = 0;
  for (auto& z : zones_) {
    z.clear();
    z.reserve(10001);
  }
  return 0;
}

int32_t HistogramIndex::Add(const float values[kZones], int32_t modelId) {
  for (int32_t k = 0; k < kZones; ++k) {
    auto& z = zones_[k];
    // After every equal value: equal values keep their order of arrival.
    const auto at = std::upper_bound(z.begin(), z.end(), HistogramEntry{values[k], 0}, ByValue);
    z.insert(at, HistogramEntry{values[k], modelId});
  }
  count_ += 1;
  return 0;
}

int32_t HistogramIndex::Free() {
  for (auto& z : zones_) std::vector<HistogramEntry>().swap(z);
  count_ = 0;
  return 0;
}

HistogramRange HistogramIndex::FindAtLeast(int32_t zone, float x) const {
  if (zone < 0 || zone >= kZones) return {};
  const auto& z = zones_[zone];
  const auto at = std::lower_bound(z.begin(), z.end(), HistogramEntry{x, 0}, ByValue);
  return HistogramRange{z.data() + (at - z.begin()), static_cast<int32_t>(z.end() - at)};
}

HistogramRange HistogramIndex::FindAtMost(int32_t zone, float x) const {
  if (zone < 0 || zone >= kZones) return {};
  const auto& z = zones_[zone];
  const auto end = std::upper_bound(z.begin(), z.end(), HistogramEntry{x, 0}, ByValue);
  return HistogramRange{z.data(), static_cast<int32_t>(end - z.begin())};
}

}  // namespace ocr
