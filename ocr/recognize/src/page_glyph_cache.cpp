#include "ocr/recognize/page_glyph_cache.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/threading.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"

namespace ocr {
namespace {

constexpr int32_t kCacheLock = 5;
constexpr double kZoneWindow = 0.0625;
constexpr double kCloseDistance = 0.23;
constexpr double kSizeGateDistance = 0.69;

}  // namespace

GlyphSample& BuildGlyphSample(GlyphSample& sample, const GlyphFeatures& features, const ImageView& view,
                              int32_t cellSize) {
  return BuildGlyphSample(sample, ShapeOf(features), features.centreX, features.centreY, view, cellSize);
}

GlyphSample& BuildGlyphSample(GlyphSample& sample, const GlyphShape& shape, float centreX, float centreY,
                              const ImageView& view, int32_t cellSize) {
  sample.grid.clear();
  sample.gridWidth = sample.gridHeight = 0;
  sample.cellSize = 0;
  if (view.scale <= 0.0f || !view.image) return sample;
  // Views at scale 1 are subsampled twice as fine; enlarged views (scale 2)
  // already are. Larger scales are taken as they are, and so are views
  // shrunk below scale 1 (large initial letters): they count as scale 1.
  const int32_t s = view.scale < 3.0f ? 2 / std::max(1, static_cast<int32_t>(view.scale)) : 1;
  const int32_t w = view.rectangle.right - view.rectangle.left + 1;
  const int32_t h = view.rectangle.bottom - view.rectangle.top + 1;
  if (w <= 0 || h <= 0) return sample;
  int32_t a = cellSize;
  if (a < 1) {
    a = 2;
    while (static_cast<int64_t>(w) * h * s * s > 200LL * a * a) ++a;
  }
  std::copy(std::begin(shape.centreZones), std::end(shape.centreZones), sample.zones);
  sample.cellSize = a;
  sample.gridWidth = (s * w + a - 1) / a;
  sample.gridHeight = (s * h + a - 1) / a;
  sample.grid.assign(static_cast<size_t>(sample.gridWidth) * sample.gridHeight, 0.0f);

  const double n = static_cast<double>(w) * h * shape.density;
  const double contrast = view.maxContrast > 0 ? view.maxContrast : 255.0;
  const double floorInk = std::max(view.threshold / contrast, kMinInkContrast);
  double umax = 0;
  if (n > 0) {
    // The cell of each subsampled column, divided out once for all rows.
    thread_local std::vector<int32_t> cellOf;
    cellOf.resize(static_cast<size_t>(s) * w);
    for (int32_t g = 0; g < s * w; ++g) cellOf[static_cast<size_t>(g)] = g / a;
    float* cells = sample.grid.data();
    for (int32_t y = view.rectangle.top; y <= view.rectangle.bottom; ++y) {
      const int32_t gy = s * (y - view.rectangle.top);
      float* upper = cells + static_cast<size_t>(gy / a) * sample.gridWidth;
      float* lower = cells + static_cast<size_t>((gy + s - 1) / a) * sample.gridWidth;
      for (int32_t x = view.rectangle.left; x <= view.rectangle.right; ++x) {
        const double u = GrayDistance(view.image->GetPixel(x, y), view.background) / contrast;
        if (!(u > floorInk)) continue;
        umax = std::max(umax, u);
        const int32_t gx = s * (x - view.rectangle.left);
        if (s == 1) {
          upper[cellOf[static_cast<size_t>(gx)]] += static_cast<float>(u / n);
          continue;
        }
        // The pixel's four subsamples, row by row.
        const float part = static_cast<float>(u / (n * 4.0));
        const int32_t left = cellOf[static_cast<size_t>(gx)], right = cellOf[static_cast<size_t>(gx) + 1];
        upper[left] += part;
        upper[right] += part;
        lower[left] += part;
        lower[right] += part;
      }
    }
  }
  const double scale2 = static_cast<double>(view.scale) * view.scale;
  sample.normalizer = static_cast<float>((umax > 0 ? n / umax : n) / scale2);
  sample.centerX = static_cast<float>(s) * centreX / a;
  sample.centerY = static_cast<float>(s) * centreY / a;
  sample.spreadX = shape.spreadX / view.scale;
  sample.spreadY = shape.spreadY / view.scale;
  PrepareGlyphSample(sample);
  return sample;
}

namespace {

bool OutOfSize(float cached, float glyph) {
  const double r = static_cast<double>(cached) / glyph;
  return (r > 1.15 || r < 0.85) && std::fabs(static_cast<double>(cached) - glyph) > 0.2;
}

}  // namespace

namespace {

// A cell index moved onto the padded grid's border where it lies outside:
// the border reads zeros, as every cell outside the grid does.
int32_t OntoBorder(double cell, int32_t size) {
  if (!(cell >= 0)) return -1;
  return cell >= size ? size : static_cast<int32_t>(cell);
}

#if defined(__x86_64__) || defined(__i386__)
const bool kWideExact = __builtin_cpu_supports("avx2");

// Four cells of a row of ExactDistanceFigure at a time, by the plain
// loop's operations in its order, so the same to the bit; the sums still
// take the cells one after another.
[[gnu::target("avx2")]] void ExactRowWide(const float* low, const float* high, const int32_t* lefts,
                                          const int32_t* rights, const double* weights, double tY,
                                          const float* want, int32_t count, double& sum, double& total) {
  const __m256d one = _mm256_set1_pd(1.0), gy = _mm256_set1_pd(1 - tY), wy = _mm256_set1_pd(tY);
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
  alignas(32) double values[4], differences[4];
  for (int32_t l = 0; l + 4 <= count; l += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lefts + l));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rights + l));
    const __m256d tX = _mm256_loadu_pd(weights + l), gx = _mm256_sub_pd(one, tX);
    __m256d v = _mm256_mul_pd(_mm256_mul_pd(gx, gy), _mm256_cvtps_pd(_mm_i32gather_ps(low, a, 4)));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(tX, gy), _mm256_cvtps_pd(_mm_i32gather_ps(low, b, 4))));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(gx, wy), _mm256_cvtps_pd(_mm_i32gather_ps(high, a, 4))));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(tX, wy), _mm256_cvtps_pd(_mm_i32gather_ps(high, b, 4))));
    const __m256d wanted = _mm256_cvtps_pd(_mm_loadu_ps(want + l));
    _mm256_store_pd(values, v);
    _mm256_store_pd(differences, _mm256_and_pd(_mm256_sub_pd(v, wanted), magnitude));
    for (int32_t k = 0; k < 4; ++k) {
      sum += differences[k];
      total += values[k];
    }
  }
}
#else
constexpr bool kWideExact = false;
void ExactRowWide(const float*, const float*, const int32_t*, const int32_t*, const double*, double, const float*,
                  int32_t, double&, double&) {}
#endif

// The figure of the placement (dx, dy) of q (its padded grid `g`) under c,
// cell by cell in double precision.
double ExactDistanceFigure(const ReadableGrid& g, const GlyphSample& c, double dx, double dy) {
  // Every row reads the same columns with the same weights. The thread's
  // columns are one record: each thread-local object of a shared library
  // costs a lookup per call.
  struct Columns {
    std::vector<int32_t> lefts, rights;
    std::vector<double> weights;
  };
  thread_local Columns columns;
  std::vector<int32_t>& lefts = columns.lefts;
  std::vector<int32_t>& rights = columns.rights;
  std::vector<double>& weights = columns.weights;
  const size_t sw = static_cast<size_t>(c.gridWidth);
  lefts.resize(sw);
  rights.resize(sw);
  weights.resize(sw);
  for (int32_t l = 0; l < c.gridWidth; ++l) {
    const double colAt = l + dx, colCell = std::floor(colAt);
    lefts[static_cast<size_t>(l)] = OntoBorder(colCell, g.width);
    rights[static_cast<size_t>(l)] = OntoBorder(colCell + 1, g.width);
    weights[static_cast<size_t>(l)] = colAt - colCell;
  }
  const size_t wide = kWideExact ? (sw & ~size_t{3}) : 0;
  double sum = 0, total = 0;
  for (int32_t m = 0; m < c.gridHeight; ++m) {
    const double rowAt = m + dy, rowCell = std::floor(rowAt), tY = rowAt - rowCell;
    const float* low = g.origin + static_cast<ptrdiff_t>(OntoBorder(rowCell, g.height)) * g.pitch;
    const float* high = g.origin + static_cast<ptrdiff_t>(OntoBorder(rowCell + 1, g.height)) * g.pitch;
    const float* want = &c.grid[static_cast<size_t>(m) * sw];
    if (wide > 0)
      ExactRowWide(low, high, lefts.data(), rights.data(), weights.data(), tY, want, static_cast<int32_t>(wide), sum,
                   total);
    for (size_t l = wide; l < sw; ++l) {
      const double tX = weights[l];
      const int32_t a = lefts[l], b = rights[l];
      const double v = (1 - tX) * (1 - tY) * low[a] + tX * (1 - tY) * low[b] + (1 - tX) * tY * high[a] + tX * tY * high[b];
      sum += std::fabs(v - want[l]);
      total += v;
    }
  }
  return sum + (1 - total);
}

// GlyphSampleDistance of q (with `padded`, its grid with a border) and a
// prepared c.
double PreparedDistance(const GlyphSample& q, const ReadableGrid& padded, const GlyphSample& c) {
  if (OutOfSize(c.spreadX, q.spreadX) || OutOfSize(c.spreadY, q.spreadY)) return kSizeGateDistance;
  const double dx0 = static_cast<double>(q.centerX) - c.centerX;
  const double dy0 = static_cast<double>(q.centerY) - c.centerY;
  // Only a figure below the best counts; before there is one, a figure
  // matters up to the size gate, and whether it is below 2. A distance that
  // cannot be close is only known as a bound.
  FigureEstimate best{2.0, 0.0};
  double bestX = 0, bestY = 0;
  auto exactly = [&](FigureEstimate& f, double dx, double dy) {
    if (f.error > 0) f = FigureEstimate{ExactDistanceFigure(padded, c, dx, dy), 0.0};
  };
  static const int32_t kSteps[3] = {0, 1, -1};
  for (int32_t i : kSteps) {
    for (int32_t j : kSteps) {
      const double dx = dx0 + 0.15 * i, dy = dy0 + 0.15 * j;
      const double cellX = std::floor(dx), cellY = std::floor(dy);
      FigureEstimate v = EstimateSampleFigure(padded, c, static_cast<int32_t>(cellX), static_cast<int32_t>(cellY),
                                              dx - cellX, dy - cellY, 1.0);
      if (v.value - v.error >= best.value + best.error) continue;
      if (!(v.value + v.error < best.value - best.error)) {
        exactly(v, dx, dy);
        exactly(best, bestX, bestY);
        if (!(v.value < best.value)) continue;
      }
      best = v;
      bestX = dx;
      bestY = dy;
      if (v.value - v.error > kSizeGateDistance) return (v.value - v.error) * 0.5;
      if (!(v.value + v.error <= kSizeGateDistance)) {
        exactly(v, dx, dy);
        if (v.value > kSizeGateDistance) return v.value * 0.5;
      }
    }
  }
  if (best.value - best.error >= 2 * kCloseDistance) return (best.value - best.error) * 0.5;
  exactly(best, bestX, bestY);
  return best.value * 0.5;
}

}  // namespace

PaddedGrid::PaddedGrid(const float* cells, int32_t width, int32_t height) { Fill(cells, width, height); }

void PaddedGrid::Fill(const float* cells, int32_t width, int32_t height) {
  // One empty column each side, one empty row above and below, and room to
  // read eight cells past the last row's.
  const int32_t pitch = width + 2;
  cells_.assign(static_cast<size_t>(pitch) * (height + 2) + 8, 0.0f);
  for (int32_t y = 0; y < height; ++y)
    std::copy_n(cells + static_cast<size_t>(y) * width, width, &cells_[static_cast<size_t>(y + 1) * pitch + 1]);
  readable_ = ReadableGrid{cells_.data() + pitch + 1, pitch, width, height};
}

namespace {

using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = int32_t __attribute__((vector_size(16)));
using Floats8 = float __attribute__((vector_size(32)));
using Ints8 = int32_t __attribute__((vector_size(32)));

Floats4 Load4(const float* p) {
  Floats4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

Floats4 Keep4(Floats4 v, Ints4 mask) { return reinterpret_cast<Floats4>(reinterpret_cast<Ints4>(v) & mask); }

// Inlined into the AVX2 estimate only: eight floats do not pass through
// calls without it.
[[gnu::always_inline]] inline void Load8(Floats8& v, const float* p) { std::memcpy(&v, p, sizeof v); }

// Eight floats from `p`, of which only `count` are wanted where the eight
// would run past `end`: the rest are zeros then.
[[gnu::always_inline]] inline void LoadWithin(Floats8& v, const float* p, const float* end, int32_t count) {
  if (p + 8 <= end) {
    Load8(v, p);
    return;
  }
  float tail[8] = {};
  std::copy_n(p, count, tail);
  Load8(v, tail);
}

[[gnu::always_inline]] inline double Sum8(const Floats8& v) {
  return ((static_cast<double>(v[0]) + static_cast<double>(v[1])) + (static_cast<double>(v[2]) + static_cast<double>(v[3]))) +
         ((static_cast<double>(v[4]) + static_cast<double>(v[5])) + (static_cast<double>(v[6]) + static_cast<double>(v[7])));
}

double Sum4(Floats4 v) {
  return (static_cast<double>(v[0]) + static_cast<double>(v[1])) + (static_cast<double>(v[2]) + static_cast<double>(v[3]));
}

// Masks keeping the first n of eight lanes, and the bits of a float but its
// sign.
const Ints8 kKeep8[8] = {{0, 0, 0, 0, 0, 0, 0, 0},       {-1, 0, 0, 0, 0, 0, 0, 0},
                         {-1, -1, 0, 0, 0, 0, 0, 0},     {-1, -1, -1, 0, 0, 0, 0, 0},
                         {-1, -1, -1, -1, 0, 0, 0, 0},   {-1, -1, -1, -1, -1, 0, 0, 0},
                         {-1, -1, -1, -1, -1, -1, 0, 0}, {-1, -1, -1, -1, -1, -1, -1, 0}};
const Ints8 kMagnitude8 = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff,
                           0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};

}  // namespace

namespace {

// The sample's ink outside its cells [lA, lB] x [mA, mB] (a range that is
// not empty), from its sums. Row 0 and column 0 of the sums are zeros: they
// are not read, and leaving out a zero changes no sum. A placement hanging
// over one side only reads the edge sums, the same values as the whole
// table's.
[[gnu::always_inline]] inline double OutsideInk(const GlyphSample& sample, int32_t lA, int32_t lB, int32_t mA,
                                                int32_t mB) {
  const int32_t sw = sample.gridWidth, sh = sample.gridHeight;
  if (lA == 0 && mA == 0 && lB == sw - 1 && mB == sh - 1) return 0;
  const double* lastColumn = sample.edgeInk.data();
  const double* lastRow = lastColumn + sh + 1;
  double inside = 0;
  if (lA == 0 && lB == sw - 1) {
    inside = lastColumn[mB + 1];
    if (mA > 0) inside -= lastColumn[mA];
  } else if (mA == 0 && mB == sh - 1) {
    inside = lastRow[lB + 1];
    if (lA > 0) inside -= lastRow[lA];
  } else {
    const double* corner = sample.cornerInk.data();
    const size_t cs = static_cast<size_t>(sw) + 1;
    inside = corner[(mB + 1) * cs + lB + 1];
    if (mA > 0) inside -= corner[mA * cs + lB + 1];
    if (lA > 0) inside -= corner[(mB + 1) * cs + lA];
    if (mA > 0 && lA > 0) inside += corner[mA * cs + lA];
  }
  return lastColumn[sh] - inside;
}

// kWide: eight cells at a time, on processors with AVX2: a row's last
// group takes the cells left and drops the other lanes, so most rows of a
// glyph are one or two groups. Each lane gathers at most one add per eight
// cells of a row (kWide) or per four (the plain sums), which bounds the
// rounding.
template <bool kWide>
[[gnu::always_inline]] inline FigureEstimate EstimateFigure(const ReadableGrid& grid, const GlyphSample& sample,
                                                            int32_t x0, int32_t y0, double fx, double fy,
                                                            double scale) {
  const int32_t sw = sample.gridWidth, sh = sample.gridHeight;
  // Sample cells whose four grid cells all lie outside the grid read zeros:
  // they add their own ink.
  const int32_t lA = std::max(0, -1 - x0), lB = std::min(sw - 1, grid.width - 1 - x0);
  const int32_t mA = std::max(0, -1 - y0), mB = std::min(sh - 1, grid.height - 1 - y0);
  if (lA > lB || mA > mB) return FigureEstimate{sample.edgeInk[static_cast<size_t>(sh)] + 1.0, 1e-10};
  const double outside = OutsideInk(sample, lA, lB, mA, mB);
  const float wa = static_cast<float>(scale * (1 - fx) * (1 - fy)), wb = static_cast<float>(scale * fx * (1 - fy));
  const float wc = static_cast<float>(scale * (1 - fx) * fy), we = static_cast<float>(scale * fx * fy);
  const int32_t n = lB - lA + 1;
  const float* end = sample.grid.data() + sample.grid.size();
  double s = 0, c = 0;
  int32_t adds = 0;
  if constexpr (kWide) {
    const int32_t whole = n & ~7, rest = n - whole;
    const Ints8 keep = kKeep8[rest], keepMagnitude = kMagnitude8 & keep;
    const Floats8 wa8 = {wa, wa, wa, wa, wa, wa, wa, wa}, wb8 = {wb, wb, wb, wb, wb, wb, wb, wb};
    const Floats8 wc8 = {wc, wc, wc, wc, wc, wc, wc, wc}, we8 = {we, we, we, we, we, we, we, we};
    Floats8 sum = {0, 0, 0, 0, 0, 0, 0, 0}, covered = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int32_t m = mA; m <= mB; ++m) {
      const float* low = grid.origin + static_cast<ptrdiff_t>(y0 + m) * grid.pitch + x0 + lA;
      const float* high = low + grid.pitch;
      const float* want = &sample.grid[static_cast<size_t>(m) * sw + lA];
      int32_t l = 0;
      for (; l < whole; l += 8) {
        Floats8 a, b, cc, e, w;
        Load8(a, low + l);
        Load8(b, low + l + 1);
        Load8(cc, high + l);
        Load8(e, high + l + 1);
        Load8(w, want + l);
        const Floats8 line = wa8 * a + wb8 * b + wc8 * cc + we8 * e;
        sum += reinterpret_cast<Floats8>(reinterpret_cast<Ints8>(line - w) & kMagnitude8);
        covered += line;
      }
      if (rest) {
        // The lanes past the window are dropped; the grid has room to be
        // read past them, and only the sample's last row cannot be read
        // past its end.
        Floats8 a, b, cc, e, w;
        Load8(a, low + l);
        Load8(b, low + l + 1);
        Load8(cc, high + l);
        Load8(e, high + l + 1);
        LoadWithin(w, want + l, end, rest);
        const Floats8 line =
            reinterpret_cast<Floats8>(reinterpret_cast<Ints8>(wa8 * a + wb8 * b + wc8 * cc + we8 * e) & keep);
        sum += reinterpret_cast<Floats8>(reinterpret_cast<Ints8>(line - w) & keepMagnitude);
        covered += line;
      }
    }
    s = Sum8(sum);
    c = Sum8(covered);
    adds = (mB - mA + 1) * ((n + 7) / 8);
  } else {
    const int32_t whole = n & ~3, rest = n - whole;
    static const Ints4 kKeep[4] = {{0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};
    const Ints4 keep = kKeep[rest], magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    Floats4 sum = {0, 0, 0, 0}, covered = {0, 0, 0, 0};
    for (int32_t m = mA; m <= mB; ++m) {
      const float* low = grid.origin + static_cast<ptrdiff_t>(y0 + m) * grid.pitch + x0 + lA;
      const float* high = low + grid.pitch;
      const float* want = &sample.grid[static_cast<size_t>(m) * sw + lA];
      int32_t l = 0;
      for (; l < whole; l += 4) {
        const Floats4 line =
            wa * Load4(low + l) + wb * Load4(low + l + 1) + wc * Load4(high + l) + we * Load4(high + l + 1);
        sum += Keep4(line - Load4(want + l), magnitude);
        covered += line;
      }
      if (rest) {
        // As above, four lanes wide.
        const float* w = want + l;
        const Floats4 wanted =
            w + 4 <= end ? Load4(w) : Floats4{w[0], rest > 1 ? w[1] : 0.0f, rest > 2 ? w[2] : 0.0f, 0.0f};
        const Floats4 line = Keep4(
            wa * Load4(low + l) + wb * Load4(low + l + 1) + wc * Load4(high + l) + we * Load4(high + l + 1), keep);
        sum += Keep4(line - wanted, magnitude & keep);
        covered += line;
      }
    }
    s = Sum4(sum);
    c = Sum4(covered);
    adds = (mB - mA + 1) * ((n + 3) / 4);
  }
  // Each cell's value lies within 6.3 units of the last place (2^-24 of
  // it) of the one made in double precision (and rounded to single), its
  // difference from the sample within one more, and each lane of the sums
  // gathers a rounding per add: (adds + 12) units of both sums bound it all,
  // and one more unit the sums in double precision.
  const double error = (adds + 13) * ((s + c) * 0x1p-24) + 1e-10;
  return FigureEstimate{s + outside + 1.0 - c, error};
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] FigureEstimate EstimateFigureWide(const ReadableGrid& grid, const GlyphSample& sample,
                                                          int32_t x0, int32_t y0, double fx, double fy, double scale) {
  return EstimateFigure<true>(grid, sample, x0, y0, fx, fy, scale);
}

// EstimateSampleFigures eight cells at a time. Each cell's value comes
// from a rounded product and a fused multiply-add across, then the same
// down, with weights rounded to single precision: fewer roundings than two
// products and their sum each way, which keep it within 7 units of the
// last place of the value made in double precision, and 8 of that value
// rounded to single. Both sums of a cell thus lie within 17 units of the
// cell's share of them, and each lane of the sums gathers a rounding per
// add, as in EstimateFigure.
[[gnu::target("avx2,fma")]] void EstimateFiguresWide(const ReadableGrid& grid, const GlyphSample& sample, int32_t x0,
                                                 double fx, const int32_t* y0s, const double* fys, int32_t count,
                                                 double scale, FigureEstimate* out) {
  const int32_t sw = sample.gridWidth, sh = sample.gridHeight;
  const int32_t lA = std::max(0, -1 - x0), lB = std::min(sw - 1, grid.width - 1 - x0);
  int32_t mAs[kMaxRowPlacements], mBs[kMaxRowPlacements];
  int32_t rLo = std::numeric_limits<int32_t>::max(), rHi = std::numeric_limits<int32_t>::min();
  for (int32_t k = 0; k < count; ++k) {
    mAs[k] = std::max(0, -1 - y0s[k]);
    mBs[k] = std::min(sh - 1, grid.height - 1 - y0s[k]);
    if (lA > lB || mAs[k] > mBs[k]) continue;
    rLo = std::min(rLo, y0s[k] + mAs[k]);
    rHi = std::max(rHi, y0s[k] + mBs[k] + 1);
  }
  // The rows weighed across, one after another as the sample's rows lie
  // when the placement spans all its columns, so that a placement's cells
  // are one run; else each row padded to whole groups of eight.
  const int32_t n = lB - lA + 1, groups = (n + 7) / 8;
  const bool flat = n == sw;
  const int32_t stride = flat ? sw : 8 * groups;
  // On the stack: a glyph's grid holds a few hundred cells, and a larger
  // one is estimated placement by placement.
  constexpr int32_t kRoom = 4096;
  if (rLo <= rHi && (rHi - rLo + 1) * stride + 8 > kRoom) {
    for (int32_t k = 0; k < count; ++k) out[k] = EstimateFigure<true>(grid, sample, x0, y0s[k], fx, fys[k], scale);
    return;
  }
  alignas(32) float across[kRoom];
  const float wl = static_cast<float>(scale * (1 - fx)), wr = static_cast<float>(scale * fx);
  const Floats8 wl8 = {wl, wl, wl, wl, wl, wl, wl, wl}, wr8 = {wr, wr, wr, wr, wr, wr, wr, wr};
  for (int32_t r = rLo; r <= rHi; ++r) {
    // A row's last group may spill into the next row's room, which that
    // row then fills.
    const float* row = grid.origin + static_cast<ptrdiff_t>(r) * grid.pitch + x0 + lA;
    float* to = across + static_cast<ptrdiff_t>(r - rLo) * stride;
    for (int32_t g = 0; g < n; g += 8) {
      Floats8 a, b;
      Load8(a, row + g);
      Load8(b, row + g + 1);
      const Floats8 h = _mm256_fmadd_ps(wr8, b, wl8 * a);
      std::memcpy(to + g, &h, sizeof h);
    }
  }
  // The lanes read past the last row are dropped, but they are read.
  if (rLo <= rHi) std::fill_n(across + static_cast<ptrdiff_t>(rHi - rLo + 1) * stride, 8, 0.0f);
  const float* end = sample.grid.data() + sample.grid.size();
  for (int32_t k = 0; k < count; ++k) {
    const int32_t mA = mAs[k], mB = mBs[k], y0 = y0s[k];
    if (lA > lB || mA > mB) {
      out[k] = FigureEstimate{sample.edgeInk[static_cast<size_t>(sh)] + 1.0, 1e-10};
      continue;
    }
    const double outside = OutsideInk(sample, lA, lB, mA, mB);
    const float wu = static_cast<float>(1 - fys[k]), wd = static_cast<float>(fys[k]);
    const Floats8 wu8 = {wu, wu, wu, wu, wu, wu, wu, wu}, wd8 = {wd, wd, wd, wd, wd, wd, wd, wd};
    Floats8 sum = {0, 0, 0, 0, 0, 0, 0, 0}, covered = {0, 0, 0, 0, 0, 0, 0, 0};
    // `count` cells from `upper` (the row below lies `stride` further) and
    // `want`, as one run.
    auto run = [&](const float* upper, const float* want, int32_t cells) __attribute__((target("avx2,fma"))) {
      const float* lower = upper + stride;
      const int32_t whole = cells & ~7, rest = cells - whole;
      int32_t l = 0;
#pragma GCC unroll 2
      for (; l < whole; l += 8) {
        Floats8 a, b, w;
        Load8(a, upper + l);
        Load8(b, lower + l);
        Load8(w, want + l);
        const Floats8 line = _mm256_fmadd_ps(wd8, b, wu8 * a);
        sum += reinterpret_cast<Floats8>(reinterpret_cast<Ints8>(line - w) & kMagnitude8);
        covered += line;
      }
      if (rest) {
        // The lanes past the run are dropped; only the sample's last row
        // cannot be read past its end.
        Floats8 a, b, w;
        Load8(a, upper + l);
        Load8(b, lower + l);
        LoadWithin(w, want + l, end, rest);
        const Ints8 keep = kKeep8[rest];
        const Floats8 line =
            reinterpret_cast<Floats8>(reinterpret_cast<Ints8>(Floats8(_mm256_fmadd_ps(wd8, b, wu8 * a))) & keep);
        sum += reinterpret_cast<Floats8>(reinterpret_cast<Ints8>(line - w) & (kMagnitude8 & keep));
        covered += line;
      }
    };
    int32_t adds = 0;
    if (flat) {
      const int32_t cells = (mB - mA + 1) * sw;
      run(across + static_cast<ptrdiff_t>(y0 + mA - rLo) * stride, &sample.grid[static_cast<size_t>(mA) * sw], cells);
      adds = (cells + 7) / 8;
    } else {
      for (int32_t m = mA; m <= mB; ++m)
        run(across + static_cast<ptrdiff_t>(y0 + m - rLo) * stride, &sample.grid[static_cast<size_t>(m) * sw + lA], n);
      adds = (mB - mA + 1) * groups;
    }
    const double s = Sum8(sum), c = Sum8(covered);
    const double error = (adds + 18) * ((s + c) * 0x1p-24) + 1e-10;
    out[k] = FigureEstimate{s + outside + 1.0 - c, error};
  }
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
// Placements estimated together also fuse their products and sums.
const bool kHaveFma = kHaveAvx2 && __builtin_cpu_supports("fma");
#else
// Other processors take the plain sums.
constexpr bool kHaveAvx2 = false;
FigureEstimate EstimateFigureWide(const ReadableGrid& grid, const GlyphSample& sample, int32_t x0, int32_t y0,
                                  double fx, double fy, double scale) {
  return EstimateFigure<false>(grid, sample, x0, y0, fx, fy, scale);
}
#endif

}  // namespace

FigureEstimate EstimateSampleFigure(const ReadableGrid& grid, const GlyphSample& sample, int32_t x0, int32_t y0,
                                    double fx, double fy, double scale) {
  return kHaveAvx2 ? EstimateFigureWide(grid, sample, x0, y0, fx, fy, scale)
                   : EstimateFigure<false>(grid, sample, x0, y0, fx, fy, scale);
}

void EstimateSampleFigures(const ReadableGrid& grid, const GlyphSample& sample, int32_t x0, double fx,
                           const int32_t* y0s, const double* fys, int32_t count, double scale, FigureEstimate* out) {
  count = std::min(std::max(count, 0), kMaxRowPlacements);
#if defined(__x86_64__) || defined(__i386__)
  if (kHaveFma) {
    EstimateFiguresWide(grid, sample, x0, fx, y0s, fys, count, scale, out);
    return;
  }
#endif
  for (int32_t k = 0; k < count; ++k) out[k] = EstimateSampleFigure(grid, sample, x0, y0s[k], fx, fys[k], scale);
}

namespace {

bool WholeGrid(const GlyphSample& g) {
  return g.gridWidth >= 1 && g.gridHeight >= 1 && g.grid.size() >= static_cast<size_t>(g.gridWidth) * g.gridHeight;
}

// GlyphSampleDistance with the glyph's grids already padded (an empty grid
// where a sample is missing).
double DistanceOfPadded(const std::shared_ptr<GlyphSample>* samples, const PaddedGrid* padded, const GlyphSample& c,
                        int32_t count) {
  if (count < 1 || !samples[0]) return 1.0;
  const int32_t c0 = samples[0]->cellSize;
  if (c.cellSize < c0 || c.cellSize >= c0 + count || !WholeGrid(c)) return 1.0;
  const GlyphSample* q = samples[c.cellSize - c0].get();
  if (!q || !WholeGrid(*q)) return 1.0;
  if (c.Prepared()) return PreparedDistance(*q, padded[c.cellSize - c0].Readable(), c);
  GlyphSample own = c;
  PrepareGlyphSample(own);
  return PreparedDistance(*q, padded[c.cellSize - c0].Readable(), own);
}

// The fields of a sample record that a comparison reads first.
void PrefetchSample(const GlyphSample* sample) {
  const char* at = reinterpret_cast<const char*>(sample);
  __builtin_prefetch(at);
  __builtin_prefetch(at + 64);
  __builtin_prefetch(at + sizeof(GlyphSample) - 1);
}

// The glyph's grids with a border, one per sample, into `padded`.
void PadGrids(const std::shared_ptr<GlyphSample>* samples, int32_t count, std::vector<PaddedGrid>& padded) {
  padded.resize(static_cast<size_t>(std::max(count, 0)));
  for (int32_t k = 0; k < count; ++k) {
    if (samples[k] && WholeGrid(*samples[k]))
      padded[static_cast<size_t>(k)].Fill(samples[k]->grid.data(), samples[k]->gridWidth, samples[k]->gridHeight);
    else
      padded[static_cast<size_t>(k)] = PaddedGrid();
  }
}

}  // namespace

double GlyphSampleDistance(const std::shared_ptr<GlyphSample>* samples, const GlyphSample& c, int32_t count) {
  std::vector<PaddedGrid> padded;
  PadGrids(samples, count, padded);
  return DistanceOfPadded(samples, padded.data(), c, count);
}

PageGlyphCache::PageGlyphCache(OMultiThreadedAPI* threads)
    : threads_(threads) {
  entries_.reserve(kMaxEntries);
  heads_.reserve(kMaxEntries);
  firstMatches_.reserve(kMaxEntries);
  entryZones_.reserve(kMaxEntries);
  entryGates_.reserve(kMaxEntries);
  outlines_.reserve(kMaxEntries);
}

PageGlyphCache::~PageGlyphCache() = default;

int32_t PageGlyphCache::Count() const {
  std::shared_lock<std::shared_mutex> hold(entriesLock_);
  return count_;
}

std::vector<CharHypothesis> PageGlyphCache::ReadingsOf(int32_t entry) const {
  std::shared_lock<std::shared_mutex> hold(entriesLock_);
  if (entry < 0 || entry >= count_) return {};
  return *entries_[entry].hypotheses;
}

bool PageGlyphCache::FirstMatchOf(int32_t entry, CharHypothesis& out) const {
  std::shared_lock<std::shared_mutex> hold(entriesLock_);
  // Every entry has a first match: Insert takes none without.
  if (entry < 0 || entry >= count_) return false;
  const FirstMatch& first = firstMatches_[static_cast<size_t>(entry)];
  out.shapeFit = first.shapeFit;
  out.box = first.box;
  out.glyphMatches.assign(1, first.match);
  return true;
}

std::shared_ptr<GlyphSample> PageGlyphCache::SampleOf(int32_t entry) const {
  std::shared_lock<std::shared_mutex> hold(entriesLock_);
  if (entry < 0 || entry >= count_) return nullptr;
  return entries_[entry].sample;
}

SampleOutline OutlineOf(const GlyphSample& sample) {
  SampleOutline o;
  o.centerX = sample.centerX;
  o.centerY = sample.centerY;
  o.spreadX = sample.spreadX;
  o.spreadY = sample.spreadY;
  o.gridWidth = sample.gridWidth;
  o.gridHeight = sample.gridHeight;
  o.cellSize = sample.cellSize;
  o.whole = WholeGrid(sample);
  if (!o.whole) return o;
  constexpr int32_t k = SampleOutline::kBlocks;
  const int32_t w = sample.gridWidth, h = sample.gridHeight;
  double blocks[k * k] = {};
  for (int32_t c = 0; c < k; ++c) {
    for (int32_t m = h * c / k; m < h * (c + 1) / k; ++m) {
      for (int32_t b = 0; b < k; ++b) {
        for (int32_t l = w * b / k; l < w * (b + 1) / k; ++l) {
          const int32_t at = m * w + l;
          const float v = sample.grid[static_cast<size_t>(at)];
          blocks[c * k + b] += v;
          o.ink += v;
          if (o.heaviest < 0 || v > o.heaviestInk) {
            o.heaviest = at;
            o.heaviestInk = v;
          }
        }
      }
    }
  }
  for (int32_t n = 0; n < k * k; ++n) o.blocks[n] = static_cast<float>(blocks[n]);
  return o;
}

void PrepareGlyphSample(GlyphSample& sample) {
  const int32_t w = std::max(sample.gridWidth, 0), h = std::max(sample.gridHeight, 0);
  if (sample.grid.size() < static_cast<size_t>(w) * h) {
    sample.cornerInk.clear();
    sample.edgeInk.clear();
    return;
  }
  const size_t stride = static_cast<size_t>(w) + 1;
  sample.cornerInk.assign(stride * (static_cast<size_t>(h) + 1), 0.0);
  for (int32_t m = 0; m < h; ++m) {
    double row = 0;
    for (int32_t l = 0; l < w; ++l) {
      row += sample.grid[static_cast<size_t>(m) * w + l];
      sample.cornerInk[(m + 1) * stride + l + 1] = sample.cornerInk[m * stride + l + 1] + row;
    }
  }
  sample.edgeInk.resize(static_cast<size_t>(h) + static_cast<size_t>(w) + 2);
  for (int32_t m = 0; m <= h; ++m) sample.edgeInk[static_cast<size_t>(m)] = sample.cornerInk[m * stride + w];
  for (int32_t l = 0; l <= w; ++l) sample.edgeInk[static_cast<size_t>(h + 1 + l)] = sample.cornerInk[h * stride + l];
}

namespace {

CachedGlyphHead HeadOf(const CachedGlyph& e) {
  CachedGlyphHead head;
  head.sample = e.sample.get();
  const std::vector<CharHypothesis>& hs = *e.hypotheses;
  if (!hs.empty() && !hs[0].glyphMatches.empty()) {
    head.shapeDistance = hs[0].glyphMatches[0].shapeDistance;
    head.model = hs[0].glyphMatches[0].model;
  }
  return head;
}

// How far a cached glyph may lie from a glyph for the glyph to take its
// readings: an eighth of its first match's allowance, less for a first
// match well off its model when the glyph is not too long or too flat.
// Below 0 for entries without a first match.
double TakeLimit(const std::vector<CharHypothesis>& hs) {
  if (hs.empty() || hs[0].glyphMatches.empty() || !hs[0].glyphMatches[0].model) return -1.0;
  const GlyphMatch& m = hs[0].glyphMatches[0];
  double factor = 1.0;
  const double f = m.modelFigure;
  if (f > 0.5) {
    const double bw = hs[0].box.right - hs[0].box.left, bh = hs[0].box.bottom - hs[0].box.top;
    double q = bw > 0 ? bh / bw : 0;
    if (q > 0 && q < 1) q = 1 / q;
    if (q > 0 && q < 2.0) factor = std::min(1.0, q * (1 - 2.0 * (f - 0.5)));
  }
  return factor * (MatchAllowance(m.model) * 0.125);
}

}  // namespace

void PageGlyphCache::Heads(CachedGlyphHeads& heads) const {
  std::shared_lock<std::shared_mutex> hold(entriesLock_);
  heads.outlines = outlines_.data();
  if (heads.changes == changes_) return;
  heads.list.assign(heads_.begin(), heads_.begin() + count_);
  heads.changes = changes_;
}

int32_t PageGlyphCache::Find(const std::shared_ptr<GlyphSample>* samples, int32_t count,
                             std::vector<CacheMatch>& matches) {
  if (count < 1 || !samples[0]) {
    ++misses_;
    return -1;
  }
  // The thread's own grids: a lookup per glyph would allocate them anew.
  thread_local std::vector<PaddedGrid> padded;
  PadGrids(samples, count, padded);
  // Under the lock only the number of entries: entries are only ever
  // appended, and neither a stored sample nor its zones change. The zone
  // window and the comparisons, nearly all of a search, run outside it.
  int32_t n = 0;
  {
    std::shared_lock<std::shared_mutex> hold(entriesLock_);
    n = count_;
  }
  // Entries outside the open zone window of any zone are no candidates; a
  // window reaching below 0 has no lower end.
  static_assert(kZoneCount == 16, "four groups of four zones");
  float above[kZoneCount], below[kZoneCount];
  const float* z = samples[0]->zones;
  for (int32_t k = 0; k < kZoneCount; ++k) {
    above[k] = static_cast<float>(z[k] + kZoneWindow);
    below[k] = static_cast<float>(z[k] - kZoneWindow);
    if (!(below[k] >= 0)) below[k] = -std::numeric_limits<float>::infinity();
  }
  Floats4 high[4], low[4];
  for (int32_t q = 0; q < 4; ++q) {
    high[q] = Load4(above + 4 * q);
    low[q] = Load4(below + 4 * q);
  }
  // An entry of a cell size the glyph has no sample of, or without a whole
  // grid, is 1 away, and one of another size is at the size gate: neither
  // comes close, and their samples are not read.
  const int32_t c0 = samples[0]->cellSize;
  thread_local std::vector<std::pair<int32_t, const GlyphSample*>> near;
  near.clear();
  for (int32_t i = 0; i < n; ++i) {
    const float* v = entryZones_[static_cast<size_t>(i)].data();
    Ints4 inside = (Load4(v) < high[0]) & (Load4(v) > low[0]);
    for (int32_t q = 1; q < 4; ++q) inside &= (Load4(v + 4 * q) < high[q]) & (Load4(v + 4 * q) > low[q]);
    if (!(inside[0] & inside[1] & inside[2] & inside[3])) continue;
    const EntryGate& gate = entryGates_[static_cast<size_t>(i)];
    if (!gate.whole || gate.cellSize < c0 || gate.cellSize >= c0 + count) continue;
    const GlyphSample* glyph = samples[gate.cellSize - c0].get();
    if (!glyph || !WholeGrid(*glyph) || OutOfSize(gate.spreadX, glyph->spreadX) ||
        OutOfSize(gate.spreadY, glyph->spreadY))
      continue;
    near.emplace_back(i, entries_[static_cast<size_t>(i)].sample.get());
  }
  double best = 1.0;
  // The samples left lie scattered over the heap: their records are asked
  // for a few entries ahead.
  constexpr size_t kAhead = 4;
  for (size_t k = 0; k < std::min(kAhead, near.size()); ++k) PrefetchSample(near[k].second);
  for (size_t k = 0; k < near.size(); ++k) {
    if (k + kAhead < near.size()) PrefetchSample(near[k + kAhead].second);
    const auto [i, sample] = near[k];
    const double d = DistanceOfPadded(samples, padded.data(), *sample, count);
    if (!(d < kCloseDistance)) continue;
    matches.push_back({i, d});
    if (!(d < best)) continue;
    best = d;
    double limit = 0;
    {
      // An entry's readings may be replaced by a later addition.
      std::shared_lock<std::shared_mutex> hold(entriesLock_);
      limit = TakeLimit(*entries_[i].hypotheses);
    }
    if (limit > d) return static_cast<int32_t>(matches.size()) - 1;
  }
  ++misses_;
  return -1;
}

int32_t PageGlyphCache::Add(const std::shared_ptr<GlyphSample>& sample, const std::vector<CharHypothesis>& hypotheses) {
  if (!sample || hypotheses.empty() || hypotheses[0].glyphMatches.empty()) return -1;
  return Insert(sample, std::make_shared<const std::vector<CharHypothesis>>(hypotheses));
}

void PageGlyphCache::AddAll(const PageGlyphCache& other) {
  std::vector<CachedGlyph> entries;
  // A stored sample never changes: its outline is taken along, not worked
  // out again.
  std::vector<SampleOutline> outlines;
  {
    std::shared_lock<std::shared_mutex> hold(other.entriesLock_);
    entries.assign(other.entries_.begin(), other.entries_.begin() + other.count_);
    outlines.assign(other.outlines_.begin(), other.outlines_.begin() + other.count_);
  }
  for (size_t i = 0; i < entries.size(); ++i) Insert(entries[i].sample, entries[i].hypotheses, &outlines[i]);
}

int32_t PageGlyphCache::Insert(const std::shared_ptr<GlyphSample>& sample,
                               const std::shared_ptr<const std::vector<CharHypothesis>>& hypotheses,
                               const SampleOutline* known) {
  const GlyphMatch& first = hypotheses->front().glyphMatches[0];
  const char16_t code = CodeOf(first.model);
  if (code == 'm' && ModelInkDensity(first.model) > 0.75 && first.shapeDistance > kDistanceStrict * 0.956) return -1;
  const FirstMatch firstMatch{hypotheses->front().shapeFit, hypotheses->front().box, first};
  const SampleOutline outline = known ? *known : OutlineOf(*sample);

  if (threads_) threads_->Lock(kCacheLock);
  int32_t result = 0;
  {
    std::unique_lock<std::shared_mutex> hold(entriesLock_);
    if (count_ >= kMaxEntries) {
      result = -1;
    } else if (code == '.' && ++periodCount_ > kMaxPeriods) {
      result = 0;
    } else if (auto known = bySample_.find(sample.get()); known != bySample_.end()) {
      entries_[known->second].hypotheses = hypotheses;
      heads_[known->second] = HeadOf(entries_[known->second]);
      firstMatches_[static_cast<size_t>(known->second)] = firstMatch;
      ++changes_;
    } else {
      bySample_[sample.get()] = count_;
      entries_.push_back(CachedGlyph{sample, hypotheses, 0});
      heads_.push_back(HeadOf(entries_.back()));
      firstMatches_.push_back(firstMatch);
      entryZones_.emplace_back();
      std::copy_n(sample->zones, kZoneCount, entryZones_.back().begin());
      entryGates_.push_back(EntryGate{outline.spreadX, outline.spreadY, outline.cellSize, outline.whole});
      outlines_.push_back(outline);
      ++count_;
      ++changes_;
    }
  }
  if (threads_) threads_->Unlock(kCacheLock);
  return result;
}

}  // namespace ocr
