/*
 * Turns one-based, inclusive page ranges into a mask with a byte per page, and that mask into a
 * list of zero-based page indexes, which is therefore ascending and free of duplicates even when
 * ranges overlap.
 */
#include "common/page_ranges.h"

#include <algorithm>

namespace engine {

std::vector<std::uint8_t> BuildPageMask(int pageCount, int rangeCount, const PageRange* ranges) {
  if (pageCount <= 0) return {};
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(pageCount), 0);
  for (int i = 0; ranges && i < rangeCount; ++i) {
    const int first = std::max(ranges[i].first, 1);
    // With 10 pages, {8, 0} and {8, 99} both select 8 to 10; {12, 0} selects nothing.
    const int last = ranges[i].last <= 0 || ranges[i].last > pageCount ? pageCount : ranges[i].last;
    for (int p = first; p <= last; ++p) mask[static_cast<std::size_t>(p - 1)] = 1;
  }
  return mask;
}

std::vector<int> BuildPageList(int pageCount, int rangeCount, const PageRange* ranges) {
  const std::vector<std::uint8_t> mask = BuildPageMask(pageCount, rangeCount, ranges);
  std::vector<int> pages;
  for (std::size_t i = 0; i < mask.size(); ++i)
    if (mask[i]) pages.push_back(static_cast<int>(i));
  return pages;
}

}  // namespace engine
