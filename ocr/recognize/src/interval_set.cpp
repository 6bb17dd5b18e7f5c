/*
 * Keeps a list of inclusive integer ranges sorted and apart, joining those that a newly added
 * range overlaps. Locate gives the stored ranges a new one meets as c to d; d < c means it meets
 * none, and both Add and OverlapLength branch on that. Ranges that merely touch, such as 1..3 and
 * 4..6, stay separate.
 */
#include "ocr/recognize/interval_set.h"

#include <algorithm>

namespace ocr {
namespace {

// d: the last interval starting at or before the new last (-1 when none);
// c: the first interval ending at or after the new first (size when none).
void Locate(const std::vector<Interval>& v, const Interval& n, int32_t& c, int32_t& d) {
  d = -1;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].first <= n.last) d = static_cast<int32_t>(i);
  c = static_cast<int32_t>(v.size());
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].last >= n.first) {
      c = static_cast<int32_t>(i);
      break;
    }
}

int32_t Length(const Interval& i) { return i.last - i.first + 1; }

}  // namespace

int32_t IntervalSet::Add(IntervalSet& set, Interval interval) {
  std::vector<Interval>& v = set.intervals;
  interval.isNew = 0;
  int32_t c, d;
  Locate(v, interval, c, d);
  const int32_t size = static_cast<int32_t>(v.size());
  if (d < 0) {
    interval.isNew = 255;
    v.insert(v.begin(), interval);
  } else if (c == size) {
    interval.isNew = 255;
    v.push_back(interval);
  } else if (c == d) {
    Interval& i = v[static_cast<size_t>(c)];
    i.first = std::min(i.first, interval.first);
    i.last = std::max(i.last, interval.last);
  } else if (d < c) {
    interval.isNew = 255;
    v.insert(v.begin() + c, interval);
  } else {
    Interval& i = v[static_cast<size_t>(d)];
    // Adding 6..10 to 1..3, 5..7, 9..11 gives c = 1 and d = 2: the last range becomes 5..11 and
    // 5..7 is erased. The start is taken from v[c] before the erase removes it.
    i.first = std::min(v[static_cast<size_t>(c)].first, interval.first);
    i.last = std::max(interval.last, i.last);
    v.erase(v.begin() + c, v.begin() + d);
  }
  return 0;
}

int32_t IntervalSet::OverlapLength(IntervalSet& set, Interval interval) {
  std::vector<Interval>& v = set.intervals;
  int32_t c, d;
  Locate(v, interval, c, d);
  const int32_t size = static_cast<int32_t>(v.size());
  interval.isNew = 255;
  if (d < 0) {
    v.insert(v.begin(), interval);
    return 0;
  }
  if (c == size) {
    v.push_back(interval);
    return 0;
  }
  if (c == d) return Length(v[static_cast<size_t>(c)]);
  if (d < c) return 0;
  int32_t sum = 0;
  // Whole stored lengths count, not just the shared part: 6..10 against 5..7 and 9..11 gives 3 + 3
  // = 6.
  for (int32_t i = c; i <= d; ++i) sum += Length(v[static_cast<size_t>(i)]);
  return sum;
}

}  // namespace ocr
