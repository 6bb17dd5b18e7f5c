// The largest or smallest value around every cell of a grid, within a
// square window: the paper's light over a page takes its dark patches away
// with it, and the ink of a region is judged by the darkest print near it.
#pragma once

#include <cstdint>
#include <vector>

namespace ocr {

// `in` holds `rows` rows of `columns` values, row by row. Each value of the
// result is the largest (or smallest) of `in` within `reach` cells along
// both directions, the window cut off at the grid's edges.
std::vector<double> SquareExtreme(const std::vector<double>& in, int32_t columns, int32_t rows, int32_t reach,
                                  bool largest);

}  // namespace ocr
