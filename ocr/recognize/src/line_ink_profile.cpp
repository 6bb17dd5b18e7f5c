// The ink profile of a run and the cached glyphs that fit in it.
#include "ocr/recognize/line_ink_profile.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>

#include "ocr/model/geometry.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/page_glyph_cache.h"

namespace ocr {
namespace {

// A placement whose figure is above this is far off: no closer one is tried,
// and its figure is only known to lie above it.
constexpr double kFarOff = 0.69;

// Below these scores a cached glyph fits: an 'f' overhangs its neighbours
// and never fits as cleanly.
constexpr double kAllowance = 0.23 * 1.2;
constexpr double kAllowanceOfF = 0.23 * 1.44;
constexpr double kLargestAllowance = kAllowanceOfF;

// Mean absolute distance from its centre of ink spread evenly over a unit.
double SpreadWithinUnit(double u) { return u >= 0.5 ? u : ((u + 0.5) * (u + 0.5) + (0.5 - u) * (0.5 - u)) / 2; }

// The mean absolute distance from `centre` of the columns [c, c + k], each
// column's share spread evenly over its width.
double SpreadAbout(const std::vector<InkSegment>& singles, int32_t c, int32_t k, double centre, double share) {
  if (!(share > 0)) return 0.25;
  double sum = 0;
  for (int32_t j = c; j <= c + k; ++j) {
    const double s = singles[static_cast<size_t>(j)].share;
    if (s <= 0) continue;
    sum += s * SpreadWithinUnit(std::fabs(j + 0.5 - centre));
  }
  return sum / share;
}

int32_t FactorOf(double scale) {
  // Views shrunk below scale 1 count as scale 1; large scales still give at
  // least one profile column per pixel column.
  const int32_t whole = std::max(1, static_cast<int32_t>(scale));
  return std::max(1, 2 / whole);
}

}  // namespace

double LineInkProfile::ShareBefore(int32_t start) const {
  if (start < 1 || segments.empty()) return 0.0;
  const int32_t last = std::min(start - 1, columns - 1);
  return segments[0][static_cast<size_t>(last)].share;
}

void BuildLineInkProfile(LineInkProfile& profile, const ImageView& view) {
  profile = LineInkProfile();
  const ORect& r = view.rectangle;
  const OImage* image = view.image;
  if (!image || r.right < r.left || r.bottom < r.top) return;
  const int32_t f = FactorOf(view.scale);
  const int32_t width = r.right - r.left + 1, height = r.bottom - r.top + 1;
  profile.factor = f;
  profile.perPagePixel = f * (view.scale > 0 ? view.scale : 1.0);
  profile.columns = f * width;
  profile.rows = f * height;
  const double area = static_cast<double>(width) * height * f * f;
  int32_t d = f;
  while (area / (static_cast<double>(d) * d) > 200.0) ++d;
  profile.maxCellSize = d;
  const double contrast = view.maxContrast > 0 ? view.maxContrast : 255.0;
  const double floor = std::max(contrast * kMinInkContrast, view.threshold);

  // Per pixel column: weights, centre, spread and strong rows.
  std::vector<double> weight(static_cast<size_t>(width) * height, 0.0);
  // Every pixel's contrast, read once for the columns and all the grids;
  // -1 outside the image.
  std::vector<int> distance(static_cast<size_t>(width) * height, -1);
  std::vector<InkSegment> singles(static_cast<size_t>(profile.columns));
  std::vector<double> columnInk(static_cast<size_t>(width), 0.0), columnMax(static_cast<size_t>(width), 0.0);
  double total = 0;
  for (int32_t i = 0; i < width; ++i) {
    double h = 0, j = 0, m = 0;
    int32_t top = INT32_MAX, bottom = INT32_MIN + 1;
    for (int32_t y = 0; y < height; ++y) {
      const int32_t px = r.left + i, py = r.top + y;
      if (px < 0 || py < 0 || px >= image->width || py >= image->height) continue;
      const int read = GrayDistance(image->GetPixel(px, py), view.background);
      distance[static_cast<size_t>(y) * width + i] = read;
      const double dist = read;
      if (dist <= floor) continue;
      const double q = dist / contrast;
      weight[static_cast<size_t>(y) * width + i] = q;
      h += q;
      j += q * (y + 0.5);
      m = std::max(m, q);
      if (q > 0.5) {
        top = std::min(top, py);
        bottom = std::max(bottom, py);
      }
    }
    const double cy = h > 0 ? j / h : 0.0;
    double spread = 0;
    for (int32_t y = 0; y < height && h > 0; ++y) {
      const double q = weight[static_cast<size_t>(y) * width + i];
      if (q > 0) spread += q * SpreadWithinUnit(std::fabs(y + 0.5 - cy));
    }
    columnInk[static_cast<size_t>(i)] = h;
    columnMax[static_cast<size_t>(i)] = m;
    total += h;
    for (int32_t k = 0; k < f; ++k) {
      InkSegment& s = singles[static_cast<size_t>(f * i + k)];
      s.centerX = f * i + k + 0.5;
      s.centerY = f * cy;
      s.spreadX = 0.25;
      s.spreadY = h > 0 ? f * spread / h : 0.0;
      s.ink = f * h;
      s.topRow = top;
      s.bottomRow = bottom;
    }
  }
  profile.totalInk = total;
  const double scale2 = static_cast<double>(view.scale) * view.scale;
  for (int32_t c = 0; c < profile.columns; ++c) {
    InkSegment& s = singles[static_cast<size_t>(c)];
    s.share = total > 0 ? s.ink / (static_cast<double>(f) * f * total) : 0.0;
    const double m = columnMax[static_cast<size_t>(c / f)];
    s.ink = m > 0 ? scale2 * f * columnInk[static_cast<size_t>(c / f)] / m : 0.0;
  }

  // Segments: every range grows one column at a time.
  profile.segments.resize(static_cast<size_t>(profile.columns));
  for (int32_t c = 0; c < profile.columns; ++c) {
    std::vector<InkSegment>& list = profile.segments[static_cast<size_t>(c)];
    list.reserve(static_cast<size_t>(profile.columns - c));
    list.push_back(singles[static_cast<size_t>(c)]);
    for (int32_t e = c + 1; e < profile.columns; ++e) {
      InkSegment next = list.back();
      const InkSegment& add = singles[static_cast<size_t>(e)];
      if (add.share > 0) {
        const double share = next.share + add.share;
        next.centerX = (next.centerX * next.share + add.centerX * add.share) / share;
        next.centerY = (next.centerY * next.share + add.centerY * add.share) / share;
        next.share = share;
        next.spreadX = SpreadAbout(singles, c, e - c, next.centerX, share);
      }
      next.spreadY = 0;
      next.ink = 0;
      next.topRow = INT32_MAX;
      next.bottomRow = INT32_MIN + 1;
      list.push_back(next);
    }
  }

  // Grids of every cell size and phase.
  profile.grids.resize(static_cast<size_t>(profile.maxCellSize));
  if (!(total > 0)) return;
  // Each pixel's part of each of its f x f profile cells, worked out once
  // for all the grids; 0 for none. No floor here: faint ink still shapes
  // the picture.
  std::vector<float> parts(static_cast<size_t>(width) * height, 0.0f);
  for (size_t n = 0; n < parts.size(); ++n) {
    if (distance[n] < 0) continue;
    const double v = distance[n] / contrast / total;
    if (v > 0) parts[n] = static_cast<float>(v / (static_cast<double>(f) * f));
  }
  // The grid column of each profile column and the grid row of each profile
  // row, for one cell size and phase: looked up, not divided out at every
  // pixel of every grid.
  std::vector<int32_t> cellOfColumn(static_cast<size_t>(profile.columns)), cellOfRow(static_cast<size_t>(profile.rows));
  for (int32_t size = (f == 1 ? 1 : 2); size <= profile.maxCellSize; ++size) {
    auto& phases = profile.grids[static_cast<size_t>(size - 1)];
    const int32_t gw = profile.GridWidth(size), gh = profile.GridHeight(size);
    phases.assign(static_cast<size_t>(size), std::vector<float>(static_cast<size_t>(gw) * gh, 0.0f));
    for (int32_t row = 0; row < profile.rows; ++row) cellOfRow[static_cast<size_t>(row)] = row / size;
    for (int32_t p = 0; p < size; ++p) {
      std::vector<float>& grid = phases[static_cast<size_t>(p)];
      for (int32_t x = 0; x < profile.columns; ++x) cellOfColumn[static_cast<size_t>(x)] = (x + size - p) / size;
      for (int32_t y = 0; y < height; ++y) {
        const float* partOf = &parts[static_cast<size_t>(y) * width];
        for (int32_t i = 0; i < width; ++i) {
          const float part = partOf[i];
          if (part == 0.0f) continue;
          for (int32_t a = 0; a < f; ++a) {
            const int32_t gx = cellOfColumn[static_cast<size_t>(f * i + a)];
            for (int32_t b = 0; b < f; ++b) {
              const int32_t gy = cellOfRow[static_cast<size_t>(f * y + b)];
              if (gx < gw && gy < gh) grid[static_cast<size_t>(gy) * gw + gx] += part;
            }
          }
        }
      }
    }
  }
  profile.cornerSums.resize(profile.grids.size());
  for (size_t k = 0; k < profile.grids.size(); ++k) {
    const int32_t size = static_cast<int32_t>(k) + 1;
    const int32_t gw = profile.GridWidth(size), gh = profile.GridHeight(size);
    const size_t stride = static_cast<size_t>(gw) + 1;
    for (const std::vector<float>& grid : profile.grids[k]) {
      std::vector<double> sums(stride * (static_cast<size_t>(gh) + 1), 0.0);
      for (int32_t y = 0; y < gh; ++y) {
        double row = 0;
        for (int32_t x = 0; x < gw; ++x) {
          row += grid[static_cast<size_t>(y) * gw + x];
          sums[(y + 1) * stride + x + 1] = sums[y * stride + x + 1] + row;
        }
      }
      profile.cornerSums[k].push_back(std::move(sums));
    }
  }
  profile.paddedGrids.resize(profile.grids.size());
  for (size_t k = 0; k < profile.grids.size(); ++k) {
    const int32_t size = static_cast<int32_t>(k) + 1;
    const int32_t gw = profile.GridWidth(size), gh = profile.GridHeight(size);
    const int32_t pw = gw + 2 * LineInkProfile::kGridPad;
    for (const std::vector<float>& grid : profile.grids[k]) {
      std::vector<float> padded(static_cast<size_t>(pw) * (gh + 2) + LineInkProfile::kGridSlack, 0.0f);
      for (int32_t y = 0; y < gh; ++y)
        std::copy_n(&grid[static_cast<size_t>(y) * gw], gw,
                    &padded[static_cast<size_t>(y + 1) * pw + LineInkProfile::kGridPad]);
      profile.paddedGrids[k].push_back(std::move(padded));
    }
  }
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
// One row of an exact figure's cells, four at a time: each cell's line
// value and its difference from the sample, by the plain loop's operations
// in its order (Placements::Exact), so the same to the bit. Column l reads
// grid cells cells[l] and cells[l] + 1, the higher with weight fxs[l].
[[gnu::target("avx2")]] void ExactCellsWide(const float* low, const float* high, const int32_t* cells,
                                            const double* fxs, double fy, const float* want, int32_t count,
                                            double inv, double* lines, double* differences) {
  const __m256d one = _mm256_set1_pd(1.0), gy = _mm256_set1_pd(1 - fy), wy = _mm256_set1_pd(fy);
  const __m256d scale = _mm256_set1_pd(inv);
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
  for (int32_t l = 0; l + 4 <= count; l += 4) {
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + l));
    const __m256d a = _mm256_cvtps_pd(_mm_i32gather_ps(low, at, 4));
    const __m256d b = _mm256_cvtps_pd(_mm_i32gather_ps(low + 1, at, 4));
    const __m256d c = _mm256_cvtps_pd(_mm_i32gather_ps(high, at, 4));
    const __m256d e = _mm256_cvtps_pd(_mm_i32gather_ps(high + 1, at, 4));
    const __m256d fx = _mm256_loadu_pd(fxs + l);
    const __m256d gx = _mm256_sub_pd(one, fx);
    __m256d v = _mm256_mul_pd(_mm256_mul_pd(a, gx), gy);
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(b, fx), gy));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(c, gx), wy));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(e, fx), wy));
    // Rounded to single precision as the plain loop keeps it.
    const __m256d line = _mm256_mul_pd(scale, _mm256_cvtps_pd(_mm256_cvtpd_ps(v)));
    const __m256d wanted = _mm256_cvtps_pd(_mm_loadu_ps(want + l));
    _mm256_storeu_pd(lines + l, line);
    _mm256_storeu_pd(differences + l, _mm256_and_pd(_mm256_sub_pd(line, wanted), magnitude));
  }
}

const bool kHaveWideCells = __builtin_cpu_supports("avx2");
#else
// Other processors work the cells out one at a time.
constexpr bool kHaveWideCells = false;
void ExactCellsWide(const float*, const float*, const int32_t*, const double*, double, const float*, int32_t, double,
                    double*, double*) {}
#endif

// The cell a sample column or row at `at` reads first, and the weight of
// the next one: cell values stand at the cells' centres.
int32_t CellAt(double at, double& weight) {
  at -= 0.5;
  const int32_t cell = static_cast<int32_t>(std::floor(at));
  weight = at - cell;
  return cell;
}

// The figure of a cached glyph's sample placed on the line's grid of its
// cell size, at horizontal step i and vertical step j from where the two
// ink centres meet: Σ |line − sample| + 1 − Σ line over the sample's cells,
// the line sampled bilinearly. Most placements only have to be told apart
// from the best so far or a limit, and a four-wide estimate in single
// precision, with a bound on its rounding, does that; the exact figure is
// computed only when the estimate cannot decide or the figure is kept.
class Placements {
 public:
  Placements(const LineInkProfile& profile, const GlyphSample& sample, const InkSegment& seg, int32_t phase,
             double spreadX, double spreadY)
      : sample_(sample),
        grid_(profile.paddedGrids[static_cast<size_t>(sample.cellSize - 1)][static_cast<size_t>(phase)].data()),
        d_(sample.cellSize),
        gw_(profile.GridWidth(d_)),
        gh_(profile.GridHeight(d_)),
        pw_(gw_ + 2 * LineInkProfile::kGridPad),
        sw_(sample.gridWidth),
        sh_(sample.gridHeight),
        gcx_((seg.centerX + d_ - phase) / d_),
        gcy_(seg.centerY / d_),
        stepX_(spreadX / (5.0 * d_)),
        stepY_(spreadY / (5.0 * d_)),
        inv_(1.0 / seg.share) {
    readable_.origin = Row(0) + LineInkProfile::kGridPad;
    readable_.pitch = pw_;
    readable_.width = gw_;
    readable_.height = gh_;
  }

  // Row r of the padded grid (rows -1 and gh are empty).
  const float* Row(int32_t r) const { return grid_ + static_cast<size_t>(r + 1) * pw_; }

  double Exact(int32_t i, int32_t j) const {
    const int32_t pad = LineInkProfile::kGridPad;
    columnCells_.resize(static_cast<size_t>(sw_));
    columnWeights_.resize(static_cast<size_t>(sw_));
    for (int32_t l = 0; l < sw_; ++l) {
      double weight = 0;
      const int32_t cell = CellAt(gcx_ + (l + 0.5 - sample_.centerX) + i * stepX_, weight);
      // Both cells outside on one side read two padding zeros.
      columnCells_[static_cast<size_t>(l)] = std::min(std::max(cell, -pad), gw_) + pad;
      columnWeights_[static_cast<size_t>(l)] = weight;
    }
    rowTaps_.resize(static_cast<size_t>(sh_));
    for (int32_t m = 0; m < sh_; ++m) {
      Tap& t = rowTaps_[static_cast<size_t>(m)];
      const int32_t cell = CellAt(gcy_ + (m + 0.5 - sample_.centerY) + j * stepY_, t.weight);
      t.low = static_cast<int32_t>(Row(cell >= 0 && cell < gh_ ? cell : gh_) - grid_);
      t.high = static_cast<int32_t>(Row(cell + 1 >= 0 && cell + 1 < gh_ ? cell + 1 : gh_) - grid_);
    }
    lines_.resize(static_cast<size_t>(sw_));
    differences_.resize(static_cast<size_t>(sw_));
    const int32_t wide = kHaveWideCells ? (sw_ & ~3) : 0;
    const int32_t* cells = columnCells_.data();
    const double* weights = columnWeights_.data();
    double sum = 0, covered = 0;
    for (int32_t m = 0; m < sh_; ++m) {
      const Tap& ty = rowTaps_[static_cast<size_t>(m)];
      const float* low = grid_ + ty.low;
      const float* high = grid_ + ty.high;
      const double fy = ty.weight;
      const float* want = &sample_.grid[static_cast<size_t>(m) * sw_];
      if (wide > 0) ExactCellsWide(low, high, cells, weights, fy, want, wide, inv_, lines_.data(), differences_.data());
      for (int32_t l = wide; l < sw_; ++l) {
        const double fx = weights[l];
        const double a = low[cells[l]], b = low[cells[l] + 1], c = high[cells[l]], e = high[cells[l] + 1];
        const float value =
            static_cast<float>(a * (1 - fx) * (1 - fy) + b * fx * (1 - fy) + c * (1 - fx) * fy + e * fx * fy);
        const double line = inv_ * value;
        lines_[static_cast<size_t>(l)] = line;
        differences_[static_cast<size_t>(l)] = std::fabs(line - want[l]);
      }
      // The sums run cell after cell, as they always have.
      for (int32_t l = 0; l < sw_; ++l) {
        sum += differences_[static_cast<size_t>(l)];
        covered += lines_[static_cast<size_t>(l)];
      }
    }
    return sum + 1.0 - covered;
  }

  // The estimates of (i, js[k]) for up to kMaxRowPlacements steps js, which
  // read the same columns. Consecutive sample columns (and rows) read
  // consecutive cells with one weight.
  void Estimates(int32_t i, const int32_t* js, int32_t count, FigureEstimate* out) const {
    double fx = 0;
    const int32_t x0 = CellAt(gcx_ + (0.5 - sample_.centerX) + i * stepX_, fx);
    int32_t y0s[kMaxRowPlacements];
    double fys[kMaxRowPlacements];
    for (int32_t k = 0; k < count; ++k) y0s[k] = CellAt(gcy_ + (0.5 - sample_.centerY) + js[k] * stepY_, fys[k]);
    EstimateSampleFigures(readable_, sample_, x0, fx, y0s, fys, count, inv_, out);
  }

 private:
  struct Tap {
    int32_t low, high;  // the two rows, offsets into the padded grid
    double weight;      // of the higher row
  };
  const GlyphSample& sample_;
  const float* grid_;
  int32_t d_, gw_, gh_, pw_, sw_, sh_;
  double gcx_, gcy_, stepX_, stepY_, inv_;
  ReadableGrid readable_;
  // The exact figure's working rows: each sample column's lower grid cell
  // (the higher is the next) and the weight of the higher, each sample
  // row's two grid rows, and one row's line values and differences. The
  // thread's own: a search makes a placement set per entry and start column,
  // and rows of their own would be allocated anew each time.
  struct Scratch {
    std::vector<int32_t> columnCells;
    std::vector<double> columnWeights, lines, differences;
    std::vector<Tap> rowTaps;
  };
  static Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
  }
  Scratch& scratch_ = ThreadScratch();
  std::vector<int32_t>& columnCells_ = scratch_.columnCells;
  std::vector<double>& columnWeights_ = scratch_.columnWeights;
  std::vector<double>& lines_ = scratch_.lines;
  std::vector<double>& differences_ = scratch_.differences;
  std::vector<Tap>& rowTaps_ = scratch_.rowTaps;
};

}  // namespace

namespace {

// Asks for the lines of a sample's grid and edge sums.
void PrefetchGrid(const GlyphSample& sample) {
  const char* cells = reinterpret_cast<const char*>(sample.grid.data());
  for (size_t at = 0; at < sample.grid.size() * sizeof(float); at += 64) __builtin_prefetch(cells + at);
  const char* edges = reinterpret_cast<const char*>(sample.edgeInk.data());
  for (size_t at = 0; at < sample.edgeInk.size() * sizeof(double); at += 64) __builtin_prefetch(edges + at);
}

// Whether the first placement the search below tries (the ink centres
// met) surely has a figure above kFarOff and below 2: the search then stops
// there and the glyph is turned away. Told from the sample's outline and
// the line's corner sums, without the sample's grid: the figure is at least
// Σ over blocks |line - sample| + 1 - Σ line, and at most 1 + Σ sample less
// twice what the heaviest cell's line and sample values share. The margins
// cover the single precision of the figure's cells and of the outline.
bool SurelyFarOff(const LineInkProfile& profile, const SampleOutline& o, const InkSegment& seg, int32_t phase) {
  const int32_t d = o.cellSize;
  const std::vector<double>& sums = profile.cornerSums[static_cast<size_t>(d - 1)][static_cast<size_t>(phase)];
  const int32_t gw = profile.GridWidth(d), gh = profile.GridHeight(d);
  if (o.heaviest < 0 || sums.size() != (static_cast<size_t>(gw) + 1) * (static_cast<size_t>(gh) + 1)) return false;
  double fx = 0, fy = 0;
  const int32_t x0 = CellAt((seg.centerX + d - phase) / d + (0.5 - o.centerX), fx);
  const int32_t y0 = CellAt(seg.centerY / d + (0.5 - o.centerY), fy);
  const size_t stride = static_cast<size_t>(gw) + 1;
  // The line's ink above and left of each block corner, read bilinearly as
  // the sample's cells read it. The corners of a row share their rows of
  // sums and those of a column their columns: each is placed once.
  constexpr int32_t k = SampleOutline::kBlocks;
  size_t left[k + 1], right[k + 1], upper[k + 1], lower[k + 1];
  auto clamped = [](int32_t v, int32_t most) { return static_cast<size_t>(std::min(std::max(v, 0), most)); };
  for (int32_t b = 0; b <= k; ++b) {
    const int32_t x = x0 + o.gridWidth * b / k;
    left[b] = clamped(x, gw);
    right[b] = clamped(x + 1, gw);
  }
  for (int32_t c = 0; c <= k; ++c) {
    const int32_t y = y0 + o.gridHeight * c / k;
    upper[c] = clamped(y, gh) * stride;
    lower[c] = clamped(y + 1, gh) * stride;
  }
  double corner[k + 1][k + 1];
  for (int32_t c = 0; c <= k; ++c) {
    const double* above = sums.data() + upper[c];
    const double* below = sums.data() + lower[c];
    for (int32_t b = 0; b <= k; ++b) {
      corner[c][b] = (1 - fy) * ((1 - fx) * above[left[b]] + fx * above[right[b]]) +
                     fy * ((1 - fx) * below[left[b]] + fx * below[right[b]]);
    }
  }
  const double inv = 1.0 / seg.share;
  double apart = 0;
  for (int32_t c = 0; c < k; ++c) {
    for (int32_t b = 0; b < k; ++b) {
      const double line = inv * (corner[c + 1][b + 1] - corner[c][b + 1] - corner[c + 1][b] + corner[c][b]);
      apart += std::fabs(line - o.blocks[c * k + b]);
    }
  }
  const double covered = inv * (corner[k][k] - corner[0][k] - corner[k][0] + corner[0][0]);
  const double margin = 1e-6 * (1.0 + std::fabs(covered) + o.ink);
  if (!(apart + 1.0 - covered > kFarOff + margin)) return false;
  const std::vector<float>& grid = profile.grids[static_cast<size_t>(d - 1)][static_cast<size_t>(phase)];
  auto cellAt = [&](int32_t x, int32_t y) -> double {
    if (x < 0 || y < 0 || x >= gw || y >= gh) return 0.0;
    return grid[static_cast<size_t>(y) * gw + x];
  };
  const int32_t x = x0 + o.heaviest % o.gridWidth, y = y0 + o.heaviest / o.gridWidth;
  const double heavy = inv * ((1 - fy) * ((1 - fx) * cellAt(x, y) + fx * cellAt(x + 1, y)) +
                              fy * ((1 - fx) * cellAt(x, y + 1) + fx * cellAt(x + 1, y + 1)));
  return 2 * std::min(heavy * (1 - 1e-6), static_cast<double>(o.heaviestInk)) > o.ink - 1.0 + 1e-9;
}

// Where a glyph with `outline` is matched at start column `s`: the stretch
// [s, s + k] of the line whose spread is closest to the sample's, and the
// sample's spreads in the profile's units.
struct Opening {
  enum Kind { kNone, kSpreadOff, kOpen } kind = kNone;
  int32_t k = 0;
  double spreadX = 0, spreadY = 0;
};

Opening OpenAt(const LineInkProfile& profile, const SampleOutline& outline, int32_t s) {
  Opening open;
  const int32_t d = outline.cellSize;
  if (d < 1 || d > profile.maxCellSize || (d == 1 && profile.factor == 2)) return open;
  if (s < 0 || s >= profile.columns || outline.gridWidth < 1 || outline.gridHeight < 1 || !outline.whole) return open;
  const std::vector<InkSegment>& starting = profile.segments[static_cast<size_t>(s)];
  const int32_t last = static_cast<int32_t>(starting.size()) - 1;
  const int32_t lo = std::max(0, d * (outline.gridWidth - 2) - 6);
  const int32_t hi = std::min(d * (outline.gridWidth + 1) + 4, last);
  const double spreadX = outline.spreadX * profile.perPagePixel, spreadY = outline.spreadY * profile.perPagePixel;
  if (lo > hi || !(spreadX > 0)) return open;
  int32_t k = lo;
  double closest = kNoFigure;
  for (int32_t j = lo; j <= hi; ++j) {
    const double diff = std::fabs(starting[static_cast<size_t>(j)].spreadX - spreadX);
    if (diff < closest) {
      closest = diff;
      k = j;
    }
  }
  open.k = k;
  open.spreadX = spreadX;
  open.spreadY = spreadY;
  if (closest / spreadX > 0.2) {
    open.kind = Opening::kSpreadOff;
    return open;
  }
  if (starting[static_cast<size_t>(k)].share > 0) open.kind = Opening::kOpen;
  return open;
}

// MatchCachedGlyphAt, where a score at or above `limit` turns the glyph
// away: such a score need not be exact. `outline` is the sample's and
// `open` where it is matched at the candidate's start column.
double MatchWithin(const LineInkProfile& profile, const SampleOutline& outline, const Opening& open,
                   const GlyphSample& given, double shapeDistance, double limit, SegmentCandidate& candidate) {
  const int32_t d = outline.cellSize;
  const int32_t s = candidate.startColumn;
  if (open.kind == Opening::kNone) return 1.0;
  const int32_t k = open.k;
  const double spreadX = open.spreadX, spreadY = open.spreadY;
  const InkSegment& seg = profile.segments[static_cast<size_t>(s)][static_cast<size_t>(k)];
  if (open.kind == Opening::kSpreadOff) {
    candidate.score = 1.0;
    candidate.endColumn = s + k;
    candidate.cellSize = d;
    candidate.offsetX = seg.centerX * 0.5;
    candidate.offsetY = seg.centerY * 0.5;
    return 1.0;
  }
  // The grid is read row after row from here: all its lines are asked for
  // at once, and so are its edge sums, which a placement hanging over the
  // line's grid reads first.
  PrefetchGrid(given);
  GlyphSample own;
  if (!given.Prepared()) {
    own = given;
    PrepareGlyphSample(own);
  }
  const GlyphSample& sample = given.Prepared() ? given : own;
  const Placements placements(profile, sample, seg, s % d, spreadX, spreadY);

  // The best figure so far (2.0 before there is one: only a figure below
  // it counts) and its placement.
  FigureEstimate best{2.0, 0.0};
  int32_t bestI = 0, bestJ = 0;
  bool stop = false;
  auto exactly = [&](FigureEstimate& f, int32_t i, int32_t j) {
    if (f.error > 0) f = FigureEstimate{placements.Exact(i, j), 0.0};
  };
  // Whether the figure of (i, j) lies below the best; estimates too close
  // to tell are made exact.
  auto below = [&](FigureEstimate& v, int32_t i, int32_t j) {
    if (v.value + v.error < best.value - best.error) return true;
    if (v.value - v.error >= best.value + best.error) return false;
    exactly(v, i, j);
    exactly(best, bestI, bestJ);
    return v.value < best.value;
  };
  auto farOff = [&](FigureEstimate& v, int32_t i, int32_t j) {
    if (v.value - v.error > kFarOff) return true;
    if (v.value + v.error <= kFarOff) return false;
    exactly(v, i, j);
    return v.value > kFarOff;
  };
  // A step's three placements read the same columns and are estimated
  // together, but for the first step's first: the search often stops
  // there.
  static constexpr int32_t kRows[kMaxRowPlacements] = {0, 1, -1};
  auto tryStep = [&](int32_t i) {
    bool improved = false;
    FigureEstimate estimates[kMaxRowPlacements];
    int32_t from = 0;
    if (i == 0) {
      placements.Estimates(0, kRows, 1, estimates);
      from = 1;
    }
    bool estimated = from == kMaxRowPlacements;
    for (int32_t k = 0; k < kMaxRowPlacements; ++k) {
      if (stop) break;
      const int32_t j = kRows[k];
      if (k >= from && !estimated) {
        placements.Estimates(i, kRows + k, kMaxRowPlacements - k, estimates + k);
        estimated = true;
      }
      FigureEstimate v = estimates[k];
      if (!below(v, i, j)) continue;
      improved = true;
      bestI = i;
      bestJ = j;
      best = v;
      // Far off: no closer placement will save it, and its figure is only
      // known to lie above the limit.
      if (farOff(v, i, j)) {
        stop = true;
        best = FigureEstimate{v.value - v.error, 0.0};
      }
    }
    return improved;
  };
  tryStep(0);
  for (int32_t dir : {1, -1}) {
    for (int32_t i = dir; !stop; i += dir) {
      if (!tryStep(i)) break;
    }
  }
  // A figure no cached glyph could be taken at is only known as a bound;
  // one that the entry's own shape distance outweighs is not needed.
  const bool outweighed = (best.value + best.error) * 0.5 <= shapeDistance;
  if (!outweighed) {
    if (best.value - best.error < 2 * limit) exactly(best, bestI, bestJ);
    else best.value -= best.error;
  }
  // A step reads the line further right: the glyph's end and anchor move
  // the same way as the sample.
  const double delta = bestI * spreadX / 5.0;
  candidate.fromCache = 255;
  candidate.cellSize = d;
  candidate.endColumn = static_cast<int32_t>(s + k + delta + 0.5);
  candidate.score = outweighed ? shapeDistance : std::max(best.value * 0.5, shapeDistance);
  candidate.offsetX = (seg.centerX + delta) * 0.5;
  candidate.offsetY = seg.centerY * 0.5;
  return candidate.score;
}

}  // namespace

double MatchCachedGlyphAt(const LineInkProfile& profile, const GlyphSample& sample, double shapeDistance,
                          SegmentCandidate& candidate) {
  const SampleOutline outline = OutlineOf(sample);
  return MatchWithin(profile, outline, OpenAt(profile, outline, candidate.startColumn), sample, shapeDistance,
                     kLargestAllowance, candidate);
}

int32_t FindCachedGlyphsAt(const PageGlyphCache& cache, const LineInkProfile& profile, int32_t start,
                           std::vector<SegmentCandidate>& list, CachedGlyphHeads& known) {
  double best = 1.0;
  int32_t result = -1;
  // Called for every start column of a line: the entries' heads come under
  // one lock, with no copies of their readings, and only when they changed.
  cache.Heads(known);
  const std::vector<CachedGlyphHead>& heads = known.list;
  const int32_t n = static_cast<int32_t>(heads.size());
  // First the entries that may fit, told from their outlines, which lie in
  // a row; most are turned away there. Only the samples of those left,
  // spread over the heap, are read, and they are fetched ahead.
  // The entries left and where each opens at `start`.
  thread_local std::vector<std::pair<int32_t, Opening>> open;
  open.clear();
  for (int32_t i = 0; i < n; ++i) {
    const CachedGlyphHead& head = heads[static_cast<size_t>(i)];
    if (!head.sample) continue;
    const bool isF = head.model && head.model->code == u'f';
    // The fit is never better than the entry's own shape distance: an entry
    // whose reading was no closer than the allowance cannot be taken.
    if (head.shapeDistance >= (isF ? kAllowanceOfF : kAllowance)) continue;
    const SampleOutline& outline = known.outlines[i];
    const Opening at = OpenAt(profile, outline, start);
    if (at.kind != Opening::kOpen) continue;
    const InkSegment& seg = profile.segments[static_cast<size_t>(start)][static_cast<size_t>(at.k)];
    if (SurelyFarOff(profile, outline, seg, start % outline.cellSize)) continue;
    open.emplace_back(i, at);
  }
  // A record a few entries ahead, and the grid of one nearer, whose record
  // has arrived by then.
  constexpr size_t kRecordAhead = 6, kGridAhead = 3;
  auto record = [&](size_t m) { return heads[static_cast<size_t>(open[m].first)].sample; };
  for (size_t m = 0; m < std::min(kRecordAhead, open.size()); ++m) {
    const char* at = reinterpret_cast<const char*>(record(m));
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
    __builtin_prefetch(at + sizeof(GlyphSample) - 1);
  }
  SegmentCandidate c;
  for (size_t m = 0; m < open.size(); ++m) {
    if (m + kRecordAhead < open.size()) {
      const char* at = reinterpret_cast<const char*>(record(m + kRecordAhead));
      __builtin_prefetch(at);
      __builtin_prefetch(at + 64);
      __builtin_prefetch(at + sizeof(GlyphSample) - 1);
    }
    if (m + kGridAhead < open.size()) PrefetchGrid(*record(m + kGridAhead));
    const int32_t i = open[m].first;
    const CachedGlyphHead& head = heads[static_cast<size_t>(i)];
    const bool isF = head.model && head.model->code == u'f';
    const double allowance = isF ? kAllowanceOfF : kAllowance;
    // What a fresh candidate holds; the reading stays empty throughout.
    c.cacheIndex = i;
    c.score = 0;
    c.penalizedScore = 0;
    c.startColumn = start;
    c.endColumn = 0;
    c.cellSize = 1;
    c.offsetX = c.offsetY = 0;
    c.endSum = 0;
    c.mergeCount = 0;
    c.fromCache = 255;
    // A fit is only taken below the entry's own allowance: a figure surely
    // above it is not worked out exactly.
    const double score =
        MatchWithin(profile, known.outlines[i], open[m].second, *head.sample, head.shapeDistance, allowance, c);
    if (score < allowance) {
      list.push_back(c);
      if (score < best) {
        best = score;
        result = static_cast<int32_t>(list.size()) - 1;
      }
    }
  }
  return result;
}

}  // namespace ocr
