// The component fill's rings worked out 64 pixels at a time, for seeds
// likely to lie in a solid blob (a dark code box): the plain fill takes
// some 50000 pixels one neighbour test at a time before it gives up, once
// for every seed row that meets the blob.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ocr/model/area.h"
#include "ocr/model/geometry.h"
#include "ocr/model/image.h"

namespace ocr::model_internal {

// A fill gives up on a blob of more than this many pixels that fill more
// than this share of their box.
constexpr int64_t kSolidBlobPixels = 50000;
constexpr double kSolidBlobShare = 0.15;

// Whether the fill from `seed` (ink), taking the untaken ink neighbours of
// the last ring's pixels as its next ring, would give up as a solid blob
// (see above) at the end of a ring. When it would, `area` holds the pixels it has taken by then, row
// by row. False when the fill would end first, or when it reaches the edge
// of the window looked at (`reach` pixels around the seed): the plain fill
// then decides.
template <class Ink>
bool SolidFillRings(const OImage& img, OPoint seed, Ink ink, int32_t reach, OExactArea& area) {
  const int32_t x0 = std::max(seed.x - reach, 0), x1 = std::min(seed.x + reach + 1, img.width);
  const int32_t y0 = std::max(seed.y - reach, 0), y1 = std::min(seed.y + reach + 1, img.height);
  const int32_t rows = y1 - y0, words = (x1 - x0 + 63) / 64;
  const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(words);
  std::vector<uint64_t> inkBits(cells, 0), taken(cells, 0), front(cells, 0), next(cells, 0);
  std::vector<uint8_t> inkKnown(cells, 0);
  const auto at = [words](int32_t r, int32_t w) { return static_cast<size_t>(r) * words + w; };
  const auto inkWord = [&](int32_t r, int32_t w) {
    const size_t i = at(r, w);
    if (!inkKnown[i]) {
      inkKnown[i] = 1;
      uint64_t bits = 0;
      const int32_t first = x0 + 64 * w, last = std::min(first + 64, x1);
      for (int32_t x = first; x < last; ++x)
        if (ink(x, y0 + r)) bits |= uint64_t{1} << (x - first);
      inkBits[i] = bits;
    }
    return inkBits[i];
  };
  const bool openLeft = x0 > 0, openRight = x1<img.width, openTop = y0> 0, openBottom = y1 < img.height;
  const int32_t sr = seed.y - y0, sw = (seed.x - x0) / 64;
  const uint64_t seedBit = uint64_t{1} << ((seed.x - x0) % 64);
  taken[at(sr, sw)] = front[at(sr, sw)] = seedBit;
  int32_t fr0 = sr, fr1 = sr, fw0 = sw, fw1 = sw;  // the last ring's rows and words
  int64_t count = 1;
  ORect box{seed.y, seed.x, seed.x, seed.y};
  std::vector<uint64_t> spread;  // the last ring's rows spread left and right, over the rows looked at
  for (;;) {
    const int32_t r0 = std::max(fr0 - 1, 0), r1 = std::min(fr1 + 1, rows - 1);
    const int32_t w0 = std::max(fw0 - 1, 0), w1 = std::min(fw1 + 1, words - 1);
    const int32_t span = w1 - w0 + 1;
    // One blank row above and below, for the vertical spread.
    spread.assign(static_cast<size_t>(r1 - r0 + 3) * span, 0);
    for (int32_t r = fr0; r <= fr1; ++r) {
      uint64_t* out = spread.data() + static_cast<size_t>(r - r0 + 1) * span;
      const uint64_t* f = front.data() + at(r, 0);
      for (int32_t w = w0; w <= w1; ++w) {
        uint64_t v = f[w] | f[w] << 1 | f[w] >> 1;
        if (w > 0) v |= f[w - 1] >> 63;
        if (w + 1 < words) v |= f[w + 1] << 63;
        out[w - w0] = v;
      }
    }
    int32_t nr0 = rows, nr1 = -1, nw0 = words, nw1 = -1;
    int64_t added = 0;
    for (int32_t r = r0; r <= r1; ++r) {
      const uint64_t* up = spread.data() + static_cast<size_t>(r - r0) * span;
      const uint64_t* mid = up + span;
      const uint64_t* down = mid + span;
      uint64_t* t = taken.data() + at(r, 0);
      uint64_t* n = next.data() + at(r, 0);
      int32_t first = -1, last = -1;
      for (int32_t w = w0; w <= w1; ++w) {
        uint64_t d = (up[w - w0] | mid[w - w0] | down[w - w0]) & ~t[w];
        if (d) d &= inkWord(r, w);
        n[w] = d;
        if (!d) continue;
        t[w] |= d;
        added += __builtin_popcountll(d);
        if (first < 0) first = w;
        last = w;
      }
      if (first < 0) continue;
      nr0 = std::min(nr0, r);
      nr1 = r;
      nw0 = std::min(nw0, first);
      nw1 = std::max(nw1, last);
      box.left = std::min(box.left, x0 + 64 * first + __builtin_ctzll(n[first]));
      box.right = std::max(box.right, x0 + 64 * last + 63 - __builtin_clzll(n[last]));
      box.top = std::min(box.top, y0 + r);
      box.bottom = std::max(box.bottom, y0 + r);
    }
    if (added == 0) return false;  // the component ends: no blob
    count += added;
    const double c = static_cast<double>(count);
    if (c > kSolidBlobPixels && c / (box.bottom - box.top + 1) / (box.right - box.left + 1) > kSolidBlobShare) break;
    // A ring on an edge of the window that is not the image's may go on beyond it.
    if ((openTop && box.top == y0) || (openBottom && box.bottom == y1 - 1) || (openLeft && box.left == x0) ||
        (openRight && box.right == x1 - 1))
      return false;
    // The old front is cleared and becomes the next ring's scratch; the new
    // one holds bits only within its rows and words.
    for (int32_t r = fr0; r <= fr1; ++r)
      for (int32_t w = fw0; w <= fw1; ++w) front[at(r, w)] = 0;
    front.swap(next);
    fr0 = nr0, fr1 = nr1, fw0 = nw0, fw1 = nw1;
  }
  // The area as the fill leaves it, its mask the window's words (least
  // significant bit first, as the area keeps it) over the rows taken.
  area.box = box;
  area.maskBox = ORect{box.top, x0, x0 + 64 * words - 1, box.bottom};
  area.stride = 8 * words;
  area.mask.assign(static_cast<size_t>(area.stride) * static_cast<size_t>(box.bottom - box.top + 1), 0);
  area.points.clear();
  area.points.reserve(static_cast<size_t>(count));
  uint8_t* bytes = area.mask.data();
  for (int32_t r = box.top - y0; r <= box.bottom - y0; ++r) {
    for (int32_t w = 0; w < words; ++w, bytes += 8) {
      const uint64_t row = taken[at(r, w)];
      for (int j = 0; j < 8; ++j) bytes[j] = static_cast<uint8_t>(row >> (8 * j));
      for (uint64_t bits = row; bits; bits &= bits - 1)
        area.points.push_back({x0 + 64 * w + __builtin_ctzll(bits), y0 + r});
    }
  }
  return true;
}

}  // namespace ocr::model_internal
