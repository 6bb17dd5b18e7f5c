#include "ocr/segment/window_extremes.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace ocr {
namespace {

// Both passes find the extreme of every window of 2 * reach + 1 cells along
// a line, the window cut off at the line's ends, in a few steps a cell
// whatever the reach: the line, padded with `none` beyond its ends, is cut
// into blocks of the window's width; a window spans the end of one block and
// the start of the next, so it is the extreme of one block's suffix and the
// next one's prefix. `pick` returns one of its arguments, so the values are
// the line's own, and the order of the picks does not matter.

// Along each row, a cell at a time, in place. The padding is not copied:
// the cells beyond the row's ends are read as `none`.
template <class Pick>
class RowExtremes {
 public:
  RowExtremes(int32_t length, int32_t reach, double none, Pick pick)
      : length_(length),
        reach_(reach),
        width_(2 * static_cast<size_t>(reach) + 1),
        none_(none),
        pick_(pick),
        prefix_(static_cast<size_t>(length) + 2 * static_cast<size_t>(reach)),
        suffix_(prefix_.size()) {}

  void Apply(double* line) {
    const size_t n = prefix_.size(), reach = static_cast<size_t>(reach_), end = reach + length_;
    const auto at = [&](size_t j) { return j < reach || j >= end ? none_ : line[j - reach]; };
    for (size_t start = 0; start < n; start += width_) {
      const size_t stop = std::min(start + width_, n);
      prefix_[start] = at(start);
      for (size_t j = start + 1; j < stop; ++j) prefix_[j] = pick_(prefix_[j - 1], at(j));
      suffix_[stop - 1] = at(stop - 1);
      for (size_t j = stop - 1; j-- > start;) suffix_[j] = pick_(suffix_[j + 1], at(j));
    }
    for (int32_t k = 0; k < length_; ++k) line[k] = pick_(suffix_[k], prefix_[k + 2 * reach]);
  }

 private:
  int32_t length_, reach_;
  size_t width_;
  double none_;
  Pick pick_;
  std::vector<double> prefix_, suffix_;
};

// Down the columns, a whole row at a time, so that every step runs along
// memory: `out` row j - 2 * reach is written as padded row j of `in` is
// read. The suffixes of the block before are made from `in` when a block
// begins; the prefix runs along.
template <class Pick>
void ColumnExtremes(const double* in, double* out, int32_t columns, int32_t rows, int32_t reach, double none,
                    Pick pick) {
  const size_t n = static_cast<size_t>(columns);
  const int32_t width = 2 * reach + 1;
  const int32_t padded = rows + 2 * reach;
  std::vector<double> suffixes(static_cast<size_t>(width) * n), running(n), noneRow(n, none);
  const auto row = [&](int32_t j) {
    const int32_t source = j - reach;
    return source >= 0 && source < rows ? in + static_cast<size_t>(source) * n : noneRow.data();
  };
  for (int32_t j = 0; j < padded; ++j) {
    const int32_t place = j % width;
    if (place == 0 && j > 0) {
      const int32_t first = j - width;
      std::copy(row(j - 1), row(j - 1) + n, suffixes.data() + static_cast<size_t>(width - 1) * n);
      for (int32_t t = width - 2; t >= 0; --t) {
        double* s = suffixes.data() + static_cast<size_t>(t) * n;
        const double* below = s + n;
        const double* cell = row(first + t);
        for (size_t c = 0; c < n; ++c) s[c] = pick(below[c], cell[c]);
      }
    }
    const double* cell = row(j);
    if (place == 0) {
      std::copy(cell, cell + n, running.data());
    } else {
      for (size_t c = 0; c < n; ++c) running[c] = pick(running[c], cell[c]);
    }
    const int32_t target = j - 2 * reach;
    if (target < 0) continue;
    double* o = out + static_cast<size_t>(target) * n;
    // A target at a block's start has its whole window in this block.
    if (target % width == 0) {
      std::copy(running.begin(), running.end(), o);
    } else {
      const double* s = suffixes.data() + static_cast<size_t>(target % width) * n;
      for (size_t c = 0; c < n; ++c) o[c] = pick(s[c], running[c]);
    }
  }
}

template <class Pick>
std::vector<double> Extremes(const std::vector<double>& in, int32_t columns, int32_t rows, int32_t reach, double none,
                             Pick pick) {
  // A reach past a line's length covers the whole line, as that length does.
  // The extreme of a square is that of its columns' extremes.
  std::vector<double> out(in.size());
  std::copy(in.begin() + static_cast<std::ptrdiff_t>(columns) * rows, in.end(),
            out.begin() + static_cast<std::ptrdiff_t>(columns) * rows);
  ColumnExtremes(in.data(), out.data(), columns, rows, std::min(reach, rows - 1), none, pick);
  RowExtremes<Pick> along(columns, std::min(reach, columns - 1), none, pick);
  for (int32_t r = 0; r < rows; ++r) along.Apply(&out[static_cast<size_t>(r) * columns]);
  return out;
}

}  // namespace

std::vector<double> SquareExtreme(const std::vector<double>& in, int32_t columns, int32_t rows, int32_t reach,
                                  bool largest) {
  if (columns < 1 || rows < 1 || in.size() < static_cast<size_t>(columns) * rows) return in;
  reach = std::max(reach, 0);
  constexpr double kHuge = std::numeric_limits<double>::infinity();
  if (largest) return Extremes(in, columns, rows, reach, -kHuge, [](double a, double b) { return std::max(a, b); });
  return Extremes(in, columns, rows, reach, kHuge, [](double a, double b) { return std::min(a, b); });
}

}  // namespace ocr
