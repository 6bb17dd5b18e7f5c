// A sorted set of disjoint integer intervals: the column spans the first
// pass has already covered, with a mark on the spans added last.
#pragma once

#include <cstdint>
#include <vector>

namespace ocr {

struct Interval {
  int32_t first = 0;
  int32_t last = -1;
  uint8_t isNew = 0;  // 255 when the interval entered the set as a span of its own
};

class IntervalSet {
 public:
  // Adds the interval, merging it with those it overlaps. Returns 0.
  static int32_t Add(IntervalSet& set, Interval interval);
  // How many of the set's columns the interval's overlapping spans hold; an
  // interval before or after all spans joins the set and gives 0.
  static int32_t OverlapLength(IntervalSet& set, Interval interval);

  std::vector<Interval> intervals;
};

}  // namespace ocr
