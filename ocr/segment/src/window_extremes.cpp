#include "ocr/segment/window_extremes.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace ocr {
namespace {

// The extreme of every window of 2 * reach + 1 cells along one line, the
// window cut off at the line's ends, in a few steps a cell whatever the
// reach: the line, padded with `none` beyond its ends, is cut into blocks
// of the window's width; a window spans the end of one block and the start
// of the next, so it is the extreme of one block's suffix and the next
// one's prefix. `pick` returns one of its arguments, so the values are the
// line's own.
template <class Pick>
class LineExtremes {
 public:
  LineExtremes(int32_t length, int32_t reach, double none, Pick pick)
      : length_(length),
        reach_(reach),
        width_(2 * reach + 1),
        none_(none),
        pick_(pick),
        padded_(static_cast<size_t>(length) + 2 * reach),
        prefix_(padded_.size()),
        suffix_(padded_.size()) {
    std::fill(padded_.begin(), padded_.end(), none_);
  }

  // Replaces cell k of the line, line[k * step], by its window's extreme.
  void Apply(double* line, size_t step) {
    const size_t n = padded_.size();
    for (int32_t k = 0; k < length_; ++k) padded_[static_cast<size_t>(k + reach_)] = line[k * step];
    for (size_t j = 0; j < n; ++j)
      prefix_[j] = j % static_cast<size_t>(width_) == 0 ? padded_[j] : pick_(prefix_[j - 1], padded_[j]);
    for (size_t j = n; j-- > 0;)
      suffix_[j] = j + 1 == n || (j + 1) % static_cast<size_t>(width_) == 0 ? padded_[j]
                                                                             : pick_(suffix_[j + 1], padded_[j]);
    for (int32_t k = 0; k < length_; ++k) {
      const size_t first = static_cast<size_t>(k);
      line[k * step] = pick_(suffix_[first], prefix_[first + 2 * reach_]);
    }
  }

 private:
  int32_t length_, reach_, width_;
  double none_;
  Pick pick_;
  std::vector<double> padded_, prefix_, suffix_;
};

template <class Pick>
std::vector<double> Extremes(const std::vector<double>& in, int32_t columns, int32_t rows, int32_t reach, double none,
                             Pick pick) {
  std::vector<double> out(in);
  LineExtremes<Pick> along(columns, reach, none, pick);
  for (int32_t r = 0; r < rows; ++r) along.Apply(&out[static_cast<size_t>(r) * columns], 1);
  LineExtremes<Pick> down(rows, reach, none, pick);
  for (int32_t c = 0; c < columns; ++c) down.Apply(&out[static_cast<size_t>(c)], static_cast<size_t>(columns));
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
