#include "ocr/segment/page_light.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ocr/model/image.h"
#include "ocr/segment/window_extremes.h"

namespace ocr {
namespace {

// Cells an eighth of an inch wide: a few lines of text each, small enough
// to follow a gutter's shadow, which darkens within half an inch.
constexpr int32_t kCellsPerInch = 8;
// A cell's paper level: the luminance that a quarter of its pixels reach.
// Print covers less than that of almost every cell; those it covers more
// (a heading's heavy letters, a picture) are filled in from around them.
constexpr double kPaperShare = 0.25;
// Reach of that filling, in inches. Light over a page rises towards its
// lamp and falls towards a gutter, but has no dips: a dark patch narrower
// than twice this is print (a picture, a dark box), not shadow.
constexpr double kFillReachInches = 2.0;
// Nor does light change sharply: a gutter's shadow, the steepest, darkens
// the paper by an eighth from one cell to the next. A page whose paper
// level drops by more than twice that holds print wider than the filling
// reaches and is left as it is.
constexpr double kSteepestStep = 0.25;
// Pages whose paper nowhere falls below this share of its brightest level
// are evenly lit: scanner noise and paper tint are not light to correct.
constexpr double kEvenShare = 0.8;

int32_t Luminance(const uint8_t* p, int32_t bytesPerPixel) {
  if (bytesPerPixel == 1) return p[0];
  return static_cast<int32_t>((uint32_t{p[2]} * 19584 + uint32_t{p[1]} * 38464 + uint32_t{p[0]} * 7488) >> 16);
}

int32_t BytesPerPixel(const OImage& image) {
  if (image.format == kFormatGrey && image.bitsPerPixel == 8) return 1;
  if (image.format == kFormatColour && image.bitsPerPixel == 24) return 3;
  if (image.format == kFormatColour && image.bitsPerPixel == 32) return 4;
  return 0;
}

// Fills the dark patches of the cell levels that are narrower than twice
// `reach` (a closing: the largest level around, then the smallest of those).
// The grid is first widened by `reach` cells of its edge values, so that
// light falling off towards a page edge is kept, not flattened to the level
// one reach inside.
void FillDarkPatches(PaperLight& light, int32_t reach) {
  const int32_t wide = light.columns + 2 * reach, high = light.rows + 2 * reach;
  std::vector<double> grid(static_cast<size_t>(wide) * high);
  for (int32_t r = 0; r < high; ++r) {
    for (int32_t c = 0; c < wide; ++c) {
      const int32_t sc = std::clamp(c - reach, 0, light.columns - 1);
      const int32_t sr = std::clamp(r - reach, 0, light.rows - 1);
      grid[static_cast<size_t>(r) * wide + c] = light.At(sc, sr);
    }
  }
  grid = SquareExtreme(SquareExtreme(grid, wide, high, reach, true), wide, high, reach, false);
  for (int32_t r = 0; r < light.rows; ++r)
    for (int32_t c = 0; c < light.columns; ++c)
      light.At(c, r) = grid[static_cast<size_t>(r + reach) * wide + c + reach];
}

// The median of each cell and its eight neighbours: one noisy cell does not
// set the level of the cells around it.
void SmoothCells(PaperLight& light) {
  std::vector<double> out(light.level.size());
  for (int32_t r = 0; r < light.rows; ++r) {
    for (int32_t c = 0; c < light.columns; ++c) {
      // Past the grid's edge the edge cells stand again, as in the filling.
      std::array<double, 9> near{};
      size_t n = 0;
      for (int32_t dr = -1; dr <= 1; ++dr)
        for (int32_t dc = -1; dc <= 1; ++dc)
          near[n++] = light.At(std::clamp(c + dc, 0, light.columns - 1), std::clamp(r + dr, 0, light.rows - 1));
      std::nth_element(near.begin(), near.begin() + 4, near.end());
      out[static_cast<size_t>(r) * light.columns + c] = near[4];
    }
  }
  light.level.swap(out);
}

// The largest difference of level between two neighbouring cells.
double SteepestStep(const PaperLight& light) {
  double steepest = 0;
  for (int32_t r = 0; r < light.rows; ++r) {
    for (int32_t c = 0; c < light.columns; ++c) {
      if (c + 1 < light.columns) steepest = std::max(steepest, std::fabs(light.At(c + 1, r) - light.At(c, r)));
      if (r + 1 < light.rows) steepest = std::max(steepest, std::fabs(light.At(c, r + 1) - light.At(c, r)));
    }
  }
  return steepest;
}

// Where pixel position `x` (a column or a row) falls between cell centres:
// the nearer cell on its low side and the share of the next one. Past the
// outer centres the slope of the last two cells goes on: a gutter's shadow
// darkens fastest at the page's very edge.
struct Between {
  int32_t first = 0;
  int32_t second = 0;
  double weight = 0;
};

Between BetweenCentres(int32_t x, int32_t cell, int32_t count) {
  Between b;
  const double position = (x + 0.5) / cell - 0.5;
  b.first = std::clamp(static_cast<int32_t>(std::floor(position)), 0, std::max(count - 2, 0));
  b.weight = count > 1 ? position - b.first : 0.0;
  b.second = std::min(b.first + 1, count - 1);
  return b;
}

// The paper level interpolated between cell centres for every column of
// pixel row `y`; `columns` holds each column's place between the centres.
void LevelsOfRow(const PaperLight& light, int32_t y, const std::vector<Between>& columns, std::vector<double>& across,
                 std::vector<double>& out) {
  const Between r = BetweenCentres(y, light.cell, light.rows);
  for (int32_t c = 0; c < light.columns; ++c)
    across[c] = light.At(c, r.first) * (1 - r.weight) + light.At(c, r.second) * r.weight;
  for (size_t x = 0; x < columns.size(); ++x) {
    const Between& b = columns[x];
    out[x] = std::max(across[b.first] * (1 - b.weight) + across[b.second] * b.weight, 1.0);
  }
}

// Multiplies the first min(bytes, 3) channels of each pixel of a row by its
// gain in 16.16 fixed point, rounded, capped at 255.
template <int32_t kBytes>
void LiftRow(uint8_t* row, const int32_t* gains, int32_t width) {
  constexpr int32_t kChannels = kBytes < 3 ? kBytes : 3;
  for (int32_t x = 0; x < width; ++x, row += kBytes) {
    const uint32_t g16 = static_cast<uint32_t>(gains[x]);
    for (int32_t k = 0; k < kChannels; ++k)
      row[k] = static_cast<uint8_t>(std::min<uint64_t>(255, (uint64_t{row[k]} * g16 + 32768) >> 16));
  }
}

}  // namespace

PaperLight EstimatePaperLight(const OImage& image, int32_t dpi) {
  PaperLight light;
  const int32_t bytes = BytesPerPixel(image);
  if (bytes == 0 || !image.HasPixels() || image.width < 1 || image.height < 1) return light;
  light.cell = std::max(8, (dpi > 0 ? dpi : 72) / kCellsPerInch);
  // The last column and row of cells take the image's remainder in: every
  // cell is at least a full cell wide.
  light.columns = std::max(1, image.width / light.cell);
  light.rows = std::max(1, image.height / light.cell);
  light.level.assign(static_cast<size_t>(light.columns) * light.rows, 0.0);
  // A few hundred pixels tell a cell's paper level as well as all of them.
  const int32_t every = std::max(1, light.cell / 16);
  std::vector<std::array<int32_t, 256>> counts(light.columns);
  for (int32_t r = 0; r < light.rows; ++r) {
    for (auto& h : counts) h.fill(0);
    std::vector<int64_t> taken(light.columns, 0);
    const int32_t top = r * light.cell, bottom = r + 1 == light.rows ? image.height : top + light.cell;
    for (int32_t y = top; y < bottom; y += every) {
      const uint8_t* row = image.Row(y);
      for (int32_t x = 0; x < image.width; x += every) {
        const int32_t c = std::min(x / light.cell, light.columns - 1);
        ++counts[c][Luminance(row + x * bytes, bytes)];
        ++taken[c];
      }
    }
    for (int32_t c = 0; c < light.columns; ++c) {
      const int64_t want = static_cast<int64_t>(kPaperShare * taken[c]);
      int64_t seen = 0;
      int32_t v = 255;
      while (v > 0 && seen + counts[c][v] <= want) seen += counts[c][v--];
      light.At(c, r) = v;
    }
  }
  SmoothCells(light);
  const int32_t reach = std::max(1, static_cast<int32_t>(kFillReachInches * kCellsPerInch + 0.5));
  FillDarkPatches(light, reach);
  return light;
}

bool EvenOutPageLight(OImage& image, int32_t dpi) {
  const PaperLight light = EstimatePaperLight(image, dpi);
  if (light.level.empty()) return false;
  const auto [dimmest, brightest] = std::minmax_element(light.level.begin(), light.level.end());
  if (*brightest <= 0 || *dimmest >= kEvenShare * *brightest) return false;
  const double top = *brightest;
  if (SteepestStep(light) > kSteepestStep * top) return false;
  const int32_t bytes = BytesPerPixel(image);
  std::vector<Between> columns(image.width);
  for (int32_t x = 0; x < image.width; ++x) columns[x] = BetweenCentres(x, light.cell, light.columns);
  std::vector<double> across(light.columns), levels(image.width);
  std::vector<int32_t> gains(image.width);
  for (int32_t y = 0; y < image.height; ++y) {
    LevelsOfRow(light, y, columns, across, levels);
    // A level is at least 1 and at most 255, so the gain's 16.16 form fits
    // an int32; the division is a loop of its own so that it is done a
    // vector of pixels at a time.
    for (int32_t x = 0; x < image.width; ++x)
      gains[x] = static_cast<int32_t>(std::max(top / levels[x], 1.0) * 65536.0 + 0.5);
    uint8_t* row = image.Row(y);
    if (bytes == 1)
      LiftRow<1>(row, gains.data(), image.width);
    else if (bytes == 3)
      LiftRow<3>(row, gains.data(), image.width);
    else
      LiftRow<4>(row, gains.data(), image.width);
  }
  image.modified = 255;
  return true;
}

}  // namespace ocr
