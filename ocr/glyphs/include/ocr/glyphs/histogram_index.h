// Per-zone sorted arrays of (zone value, model id), so that the classifier
// finds with two binary searches per zone the models whose zone values lie
// outside a window around a glyph's. The document's index over all glyph
// models is built in bulk (Reserve, PlaceFeatures, Compact); a small one can
// be built incrementally (Reset, Add).
//
// Array k holds element k of the 16 values given to PlaceFeatures and Add
// (the zone order of glyph_features.h). Each array is sorted by value; equal
// values keep their order of arrival. No lock of its own: Add may move the
// arrays, so an owner that adds while others search must exclude them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ocr {

struct HistogramEntry {
  float value;
  int32_t modelId;
};

// A run of entries inside one zone array: `size` entries from `first`.
struct HistogramRange {
  const HistogramEntry* first = nullptr;
  int32_t size = 0;
};

class HistogramIndex {
 public:
  static constexpr int32_t kZones = 16;

  // Bulk build: room for n models; PlaceFeatures adds one model's values,
  // Compact sorts every array. Queries are valid after Compact.
  int32_t Reserve(int32_t n);
  int32_t PlaceFeatures(const float values[kZones], int32_t modelId);
  int32_t Compact();

  // Incremental build: Reset empties the index; Add inserts one model's
  // values in order into every array.
  int32_t Reset();
  int32_t Add(const float values[kZones], int32_t modelId);
  int32_t Free();

  // The entries of zone `zone` whose value is at least x (to the end).
  HistogramRange FindAtLeast(int32_t zone, float x) const;
  // The entries of zone `zone` whose value is at most x (from the start).
  HistogramRange FindAtMost(int32_t zone, float x) const;
  // The models that neither FindAtLeast(k, high[k]) nor, where low[k] is not
  // below 0, FindAtMost(k, low[k]) finds in any zone k, into `inside`. They
  // are taken from the zone whose window holds fewest entries, each
  // checked against the other zones' windows: a window holds a small share
  // of the models, where the ranges outside hold most of them in every zone.
  void FindInsideAll(const float low[kZones], const float high[kZones], std::vector<int32_t>& inside) const;
  // Whether the index holds the model's values.
  bool Holds(int32_t modelId) const {
    return modelId >= 0 && static_cast<size_t>(modelId) < held_.size() && held_[static_cast<size_t>(modelId)];
  }

  int32_t count() const { return count_; }
  const std::vector<HistogramEntry>& zone(int32_t k) const { return zones_[k]; }

 private:
  int32_t count_ = 0;
  std::array<std::vector<HistogramEntry>, kZones> zones_;
  // By model id: whether it is held, and its 16 values side by side.
  std::vector<uint8_t> held_;
  std::vector<float> values_;

  void Keep(const float values[kZones], int32_t modelId);
};

}  // namespace ocr
