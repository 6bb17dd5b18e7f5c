#include "ocr/glyphs/histogram_index.h"

#include <algorithm>

namespace ocr {
namespace {

bool ByValue(const HistogramEntry& a, const HistogramEntry& b) { return a.value < b.value; }

}  // namespace

int32_t HistogramIndex::Reserve(int32_t n) {
  count_ = 0;
  held_.clear();
  values_.clear();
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
  Keep(values, modelId);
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
  held_.clear();
  values_.clear();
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
  Keep(values, modelId);
  count_ += 1;
  return 0;
}

int32_t HistogramIndex::Free() {
  for (auto& z : zones_) std::vector<HistogramEntry>().swap(z);
  std::vector<uint8_t>().swap(held_);
  std::vector<float>().swap(values_);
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

void HistogramIndex::Keep(const float values[kZones], int32_t modelId) {
  if (modelId < 0) return;
  const size_t id = static_cast<size_t>(modelId);
  if (held_.size() <= id) {
    held_.resize(id + 1, 0);
    values_.resize((id + 1) * kZones, 0.0f);
  }
  held_[id] = 1;
  std::copy(values, values + kZones, values_.begin() + static_cast<std::ptrdiff_t>(id * kZones));
}

void HistogramIndex::FindInsideAll(const float low[kZones], const float high[kZones],
                                   std::vector<int32_t>& inside) const {
  inside.clear();
  // Each zone's window as a run of its sorted array: after the entries at
  // most low (the same search as FindAtMost), before those at least high.
  size_t from[kZones], to[kZones];
  int32_t order[kZones];
  for (int32_t k = 0; k < kZones; ++k) {
    const auto& z = zones_[k];
    const auto top = std::lower_bound(z.begin(), z.end(), HistogramEntry{high[k], 0}, ByValue);
    const auto bottom =
        low[k] >= 0 ? std::upper_bound(z.begin(), top, HistogramEntry{low[k], 0}, ByValue) : z.begin();
    from[k] = static_cast<size_t>(bottom - z.begin());
    to[k] = static_cast<size_t>(top - z.begin());
    // Zones by the entries their windows hold, fewest first: a model is
    // most likely to fall outside the narrowest windows.
    int32_t at = k;
    for (; at > 0 && to[order[at - 1]] - from[order[at - 1]] > to[k] - from[k]; --at) order[at] = order[at - 1];
    order[at] = k;
  }
  const auto& z = zones_[order[0]];
  for (size_t i = from[order[0]]; i < to[order[0]]; ++i) {
    const int32_t id = z[i].modelId;
    const float* v = values_.data() + static_cast<size_t>(id) * kZones;
    bool in = true;
    for (int32_t o = 1; in && o < kZones; ++o) {
      const int32_t k = order[o];
      in = v[k] < high[k] && !(low[k] >= 0 && v[k] <= low[k]);
    }
    if (in) inside.push_back(id);
  }
}

}  // namespace ocr
