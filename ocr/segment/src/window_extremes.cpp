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

// Along each row, a cell at a time.
template <class Pick>
class RowExtremes {
 public:
  RowExtremes(int32_t length, int32_t reach, double none, Pick pick)
      : length_(length),
        reach_(reach),
        width_(2 * static_cast<size_t>(reach) + 1),
        pick_(pick),
        padded_(static_cast<size_t>(length) + 2 * static_cast<size_t>(reach), none),
        prefix_(padded_.size()),
        suffix_(padded_.size()) {}

  void Apply(double* line) {
    const size_t n = padded_.size();
    std::copy(line, line + length_, padded_.begin() + reach_);
    for (size_t start = 0; start < n; start += width_) {
      const size_t end = std::min(start + width_, n);
      prefix_[start] = padded_[start];
      for (size_t j = start + 1; j < end; ++j) prefix_[j] = pick_(prefix_[j - 1], padded_[j]);
      suffix_[end - 1] = padded_[end - 1];
      for (size_t j = end - 1; j-- > start;) suffix_[j] = pick_(suffix_[j + 1], padded_[j]);
    }
    for (int32_t k = 0; k < length_; ++k) line[k] = pick_(suffix_[k], prefix_[k + 2 * static_cast<size_t>(reach_)]);
  }

 private:
  int32_t length_, reach_;
  size_t width_;
  Pick pick_;
  std::vector<double> padded_, prefix_, suffix_;
};

// Down the columns, a whole row at a time, so that every step runs along
// memory: padded row j is read while the result of row j - 2 * reach is
// written in its place. The rows of the block being read are kept, and
// turned into suffixes when the next block begins; the prefix runs along.
template <class Pick>
void ColumnExtremes(double* grid, int32_t columns, int32_t rows, int32_t reach, double none, Pick pick) {
  const size_t n = static_cast<size_t>(columns);
  const int32_t width = 2 * reach + 1;
  const int32_t padded = rows + 2 * reach;
  std::vector<double> earlier(static_cast<size_t>(width) * n), current(earlier.size()), running(n), noneRow(n, none);
  for (int32_t j = 0; j < padded; ++j) {
    const int32_t place = j % width;
    if (place == 0 && j > 0) {
      earlier.swap(current);
      for (int32_t t = width - 2; t >= 0; --t) {
        double* row = earlier.data() + static_cast<size_t>(t) * n;
        const double* below = row + n;
        for (size_t c = 0; c < n; ++c) row[c] = pick(below[c], row[c]);
      }
    }
    const int32_t source = j - reach;
    const double* in = source >= 0 && source < rows ? grid + static_cast<size_t>(source) * n : noneRow.data();
    std::copy(in, in + n, current.data() + static_cast<size_t>(place) * n);
    if (place == 0) {
      std::copy(in, in + n, running.data());
    } else {
      for (size_t c = 0; c < n; ++c) running[c] = pick(running[c], in[c]);
    }
    const int32_t target = j - 2 * reach;
    if (target < 0) continue;
    double* out = grid + static_cast<size_t>(target) * n;
    // A target at a block's start has its whole window in this block.
    if (target % width == 0) {
      std::copy(running.begin(), running.end(), out);
    } else {
      const double* suffix = earlier.data() + static_cast<size_t>(target % width) * n;
      for (size_t c = 0; c < n; ++c) out[c] = pick(suffix[c], running[c]);
    }
  }
}

template <class Pick>
std::vector<double> Extremes(const std::vector<double>& in, int32_t columns, int32_t rows, int32_t reach, double none,
                             Pick pick) {
  std::vector<double> out(in);
  // A reach past a line's length covers the whole line, as that length does.
  RowExtremes<Pick> along(columns, std::min(reach, columns - 1), none, pick);
  for (int32_t r = 0; r < rows; ++r) along.Apply(&out[static_cast<size_t>(r) * columns]);
  ColumnExtremes(out.data(), columns, rows, std::min(reach, rows - 1), none, pick);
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
