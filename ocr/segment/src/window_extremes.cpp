#include "ocr/segment/window_extremes.h"

#include <algorithm>
#include <cstddef>

namespace ocr {
namespace {

// The largest (or smallest) value within `reach` cells along one direction
// of a grid: `lines` lines of `length` cells, cell k of line l at
// l * across + k * along.
std::vector<double> ExtremeAlong(const std::vector<double>& in, int32_t lines, int32_t length, size_t across,
                                 size_t along, int32_t reach, bool largest) {
  std::vector<double> out(in.size());
  for (int32_t l = 0; l < lines; ++l) {
    for (int32_t i = 0; i < length; ++i) {
      double v = in[l * across + i * along];
      for (int32_t k = std::max(i - reach, 0); k <= std::min(i + reach, length - 1); ++k)
        v = largest ? std::max(v, in[l * across + k * along]) : std::min(v, in[l * across + k * along]);
      out[l * across + i * along] = v;
    }
  }
  return out;
}

}  // namespace

std::vector<double> SquareExtreme(const std::vector<double>& in, int32_t columns, int32_t rows, int32_t reach,
                                  bool largest) {
  const std::vector<double> along = ExtremeAlong(in, rows, columns, columns, 1, reach, largest);
  return ExtremeAlong(along, columns, rows, 1, columns, reach, largest);
}

}  // namespace ocr
