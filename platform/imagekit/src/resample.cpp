// Resampling with separable filters: bilinear (triangle), Lanczos-3 and two
// cubics of the Mitchell-Netravali family.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image_access.h"
#include "imagekit/cubic_kernel.h"

namespace imagekit {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Triangle(double x) {
  x = std::fabs(x);
  return x < 1 ? 1 - x : 0;
}

double Sinc(double x) { return x == 0 ? 1 : std::sin(kPi * x) / (kPi * x); }

double Lanczos3(double x) { return std::fabs(x) < 3 ? Sinc(x) * Sinc(x / 3) : 0; }

double Support(ResampleFilter filter) {
  switch (filter) {
    case ResampleFilter::Lanczos:
      return 3.0;
    case ResampleFilter::CatmullRom:
    case ResampleFilter::Mitchell:
      return 2.0;
    default:
      return 1.0;
  }
}

double Weight(ResampleFilter filter, double d) {
  switch (filter) {
    case ResampleFilter::Lanczos:
      return Lanczos3(d);
    case ResampleFilter::CatmullRom:
      return CubicWeight(d, 0, 0.5);
    case ResampleFilter::Mitchell:
      return CubicWeight(d, 1.0 / 3, 1.0 / 3);
    default:
      return Triangle(d);
  }
}

// For every output position, the source indices it reads (edge pixels
// repeated) and their normalised weights.
struct Contributions {
  std::vector<int> first;  // start into indices/weights per output
  std::vector<int> count;
  std::vector<int> indices;
  std::vector<double> weights;
};

Contributions Weigh(int srcSize, int dstSize, ResampleFilter filter) {
  const double scale = static_cast<double>(srcSize) / dstSize;
  // Shrinking widens the filter so every source pixel contributes.
  const double stretch = std::max(1.0, scale);
  const double support = Support(filter) * stretch;
  Contributions c;
  for (int i = 0; i < dstSize; ++i) {
    const double centre = (i + 0.5) * scale - 0.5;
    const int lo = static_cast<int>(std::floor(centre - support)) + 1;
    const int hi = static_cast<int>(std::floor(centre + support));
    c.first.push_back(static_cast<int>(c.indices.size()));
    double total = 0;
    const std::size_t start = c.weights.size();
    for (int j = lo; j <= hi; ++j) {
      const double d = (j - centre) / stretch;
      const double w = Weight(filter, d);
      if (w == 0) continue;
      c.indices.push_back(std::clamp(j, 0, srcSize - 1));
      c.weights.push_back(w);
      total += w;
    }
    if (total == 0) {  // cannot happen for these filters; keep the nearest pixel
      c.indices.push_back(std::clamp(static_cast<int>(std::lround(centre)), 0, srcSize - 1));
      c.weights.push_back(1);
      total = 1;
    }
    for (std::size_t k = start; k < c.weights.size(); ++k) c.weights[k] /= total;
    c.count.push_back(static_cast<int>(c.weights.size() - start));
  }
  return c;
}

// The nearest level, halves away from zero, within 0..255: what lround and
// a clamp give, without a library call for each of a page's pixels. A
// double less its whole part is exact, so the half is tested exactly.
std::uint8_t ToByte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  const int whole = static_cast<int>(v);
  return static_cast<std::uint8_t>(whole + (v - whole >= 0.5 ? 1 : 0));
}

// One lane's taps, as many for every output: the outputs that read fewer
// pixels end in taps of weight zero, which add +0 to a sum that started at
// +0 and so leave it as it was. Two neighbouring outputs' taps are stored
// side by side (output 2p's tap k, then output 2p + 1's), so that the two
// sums are worked out at once.
struct PaddedTaps {
  int taps = 0;
  std::vector<int> indices;
  std::vector<double> weights;
};

PaddedTaps Pad(const Contributions& c) {
  PaddedTaps p;
  for (int n : c.count) p.taps = std::max(p.taps, n);
  const std::size_t outputs = c.count.size(), pairs = (outputs + 1) / 2;
  p.indices.assign(pairs * 2 * p.taps, 0);
  p.weights.assign(pairs * 2 * p.taps, 0.0);
  for (std::size_t i = 0; i < outputs; ++i)
    for (int k = 0; k < c.count[i]; ++k) {
      const std::size_t at = ((i / 2) * p.taps + k) * 2 + i % 2;
      p.indices[at] = c.indices[c.first[i] + k];
      p.weights[at] = c.weights[c.first[i] + k];
    }
  return p;
}

// A filtered row of one lane: each output's taps in order, as the general
// loop adds them.
template <int kTaps>
void FilterLane(const double* samples, const PaddedTaps& p, int outputs, float* dst) {
  const int taps = kTaps > 0 ? kTaps : p.taps;
  const int* indices = p.indices.data();
  const double* weights = p.weights.data();
  int x = 0;
#if defined(__SSE2__)
  for (; x + 1 < outputs; x += 2, indices += 2 * taps, weights += 2 * taps) {
    __m128d v = _mm_setzero_pd();
    for (int k = 0; k < taps; ++k) {
      const __m128d s = _mm_loadh_pd(_mm_load_sd(samples + indices[2 * k]), samples + indices[2 * k + 1]);
      v = _mm_add_pd(v, _mm_mul_pd(_mm_loadu_pd(weights + 2 * k), s));
    }
    _mm_storel_pi(reinterpret_cast<__m64*>(dst + x), _mm_cvtpd_ps(v));
  }
#endif
  for (; x < outputs; ++x) {
    const std::size_t base = static_cast<std::size_t>(x / 2) * 2 * taps + x % 2;
    double v = 0;
    for (int k = 0; k < taps; ++k) v += p.weights[base + 2 * k] * samples[p.indices[base + 2 * k]];
    dst[x] = static_cast<float>(v);
  }
}

#if defined(__SSE2__)
// Two floats as two doubles.
inline __m128d TwoAt(const float* p) {
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

// ToByte of two sums, as two 32-bit levels in the low half: the ends are
// taken first (maxpd gives its second operand, 0, for a sum that is not a
// number), then the same whole part and half test.
inline __m128i TwoBytes(__m128d v) {
  const __m128d c = _mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), _mm_set1_pd(255.0));
  const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(c));
  const __m128d up = _mm_and_pd(_mm_cmpge_pd(_mm_sub_pd(c, whole), _mm_set1_pd(0.5)), _mm_set1_pd(1.0));
  return _mm_cvttpd_epi32(_mm_add_pd(whole, up));
}
#endif

// One output row of one lane from four filtered rows, the sums in the
// order of the taps.
void MixFourRows(const float* const* m, const double* w, int width, std::uint8_t* out) {
  const float *m0 = m[0], *m1 = m[1], *m2 = m[2], *m3 = m[3];
  int x = 0;
#if defined(__SSE2__)
  const __m128d w0 = _mm_set1_pd(w[0]), w1 = _mm_set1_pd(w[1]), w2 = _mm_set1_pd(w[2]), w3 = _mm_set1_pd(w[3]);
  const auto sum = [&](int at) {
    __m128d s = _mm_add_pd(_mm_setzero_pd(), _mm_mul_pd(w0, TwoAt(m0 + at)));
    s = _mm_add_pd(s, _mm_mul_pd(w1, TwoAt(m1 + at)));
    s = _mm_add_pd(s, _mm_mul_pd(w2, TwoAt(m2 + at)));
    return _mm_add_pd(s, _mm_mul_pd(w3, TwoAt(m3 + at)));
  };
  for (; x + 3 < width; x += 4) {
    const __m128i four = _mm_unpacklo_epi64(TwoBytes(sum(x)), TwoBytes(sum(x + 2)));
    const auto bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(four, four), four)));
    std::memcpy(out + x, &bytes, 4);
  }
#endif
  for (; x < width; ++x) {
    double s = 0;
    s += w[0] * m0[x];
    s += w[1] * m1[x];
    s += w[2] * m2[x];
    s += w[3] * m3[x];
    out[x] = ToByte(s);
  }
}

}  // namespace

bool Image::Resample(int newWidth, int newHeight, ResampleFilter filter) {
  if (!IsValid() || !internal::SizeAcceptable(newWidth, newHeight)) return false;
  if (newWidth == width_ && newHeight == height_) return true;
  Image result;
  if (!ResamplePixels(newWidth, newHeight, filter, &result)) return false;
  ImageAccess::TakePixels(*this, std::move(result));
  return true;
}

bool Image::ResampleTo(int newWidth, int newHeight, ResampleFilter filter, Image* out) const {
  if (!out || out == this || !IsValid() || !internal::SizeAcceptable(newWidth, newHeight)) return false;
  if (newWidth == width_ && newHeight == height_) {
    *out = *this;
    return true;
  }
  Image result;
  if (!ResamplePixels(newWidth, newHeight, filter, &result)) return false;
  // Everything but the pixels is this image's, as after a copy.
  *out = Image();
  out->xDpi_ = xDpi_;
  out->yDpi_ = yDpi_;
  out->transColor_ = transColor_;
  out->jpegQuality_ = jpegQuality_;
  out->jpegOptions_ = jpegOptions_;
  out->tiffCompression_ = tiffCompression_;
  out->pngLevel_ = pngLevel_;
  out->pngRowFilters_ = pngRowFilters_;
  ImageAccess::TakePixels(*out, std::move(result));
  return true;
}

bool Image::ResamplePixels(int newWidth, int newHeight, ResampleFilter filter, Image* into) const {
  // Grey ramps stay one channel; everything else is filtered as colour.
  const bool grey = bpp_ == 8 && IsGrey();
  // A paletted picture whose entries are all grey has three equal colour
  // channels: one is filtered and written to all three, with the same sums.
  const bool sameChannels = !grey && bpp_ <= 8 && IsGrey();
  const int colourLanes = grey || sameChannels ? 1 : 3;
  const bool alpha = HasAlpha();
  const int lanes = colourLanes + (alpha ? 1 : 0);
  const Contributions horizontal = Weigh(width_, newWidth, filter);
  const Contributions vertical = Weigh(height_, newHeight, filter);

  // The colour of every palette index, as GetPixelColor reads it (black
  // past the palette's end).
  Rgb table[256] = {};
  if (bpp_ <= 8)
    for (std::size_t i = 0; i < palette_.size() && i < 256; ++i) table[i] = palette_[i];

  // Grey and two-level pages, the common case, have one lane and no alpha:
  // their taps are padded to one length and their rows mixed in one sweep.
  const bool oneLane = lanes == 1;
  const PaddedTaps across = oneLane ? Pad(horizontal) : PaddedTaps();
  double level[256] = {};
  for (int i = 0; i < 256; ++i) level[i] = table[i].red;

  // Horizontal pass of one source row into newWidth x lanes floats.
  std::vector<double> rowSamples(static_cast<std::size_t>(width_) * lanes);
  const auto filterRow = [&](int y, float* dst) {
    const std::uint8_t* src = Row(y);
    double* out = rowSamples.data();
    if (oneLane) {
      if (bpp_ == 1) {
        for (int x = 0; x < width_; ++x) out[x] = level[(src[x >> 3] >> (7 - (x & 7))) & 1u];
      } else {
        for (int x = 0; x < width_; ++x) out[x] = level[src[x]];
      }
      if (across.taps == 4)
        FilterLane<4>(out, across, newWidth, dst);
      else
        FilterLane<0>(out, across, newWidth, dst);
      return;
    }
    for (int x = 0; x < width_; ++x, out += lanes) {
      if (bpp_ == 24) {
        const std::uint8_t* p = src + static_cast<std::size_t>(x) * 3;
        out[0] = p[2], out[1] = p[1], out[2] = p[0];
      } else {
        const unsigned index = bpp_ == 1 ? (src[x >> 3] >> (7 - (x & 7))) & 1u : src[x];
        const Rgb& c = table[index];
        out[0] = c.red;
        if (colourLanes == 3) out[1] = c.green, out[2] = c.blue;
      }
    }
    if (alpha) {
      const std::uint8_t* a = ImageAccess::AlphaRow(*this, y);
      for (int x = 0; x < width_; ++x) rowSamples[static_cast<std::size_t>(x) * lanes + colourLanes] = a[x];
    }
    for (int x = 0; x < newWidth; ++x) {
      const int first = horizontal.first[x], count = horizontal.count[x];
      const int* indices = horizontal.indices.data() + first;
      const double* weights = horizontal.weights.data() + first;
      if (lanes == 1) {  // grey and black-and-white pages: the common case
        double v = 0;
        for (int k = 0; k < count; ++k) v += weights[k] * rowSamples[static_cast<std::size_t>(indices[k])];
        *dst++ = static_cast<float>(v);
        continue;
      }
      for (int lane = 0; lane < lanes; ++lane) {
        double v = 0;
        for (int k = 0; k < count; ++k)
          v += weights[k] * rowSamples[static_cast<std::size_t>(indices[k]) * lanes + lane];
        *dst++ = static_cast<float>(v);
      }
    }
  };

  // The filtered rows are kept in a ring only as deep as the rows one
  // output row reads, not for the whole height: a page's worth of floats
  // is a fresh buffer as large as the picture, and the vertical windows
  // move down the rows, so each row is still filtered once. A row the ring
  // no longer holds is filtered again, to the same values.
  int depth = 1;
  for (int y = 0; y < newHeight; ++y) {
    const int first = vertical.first[y], count = vertical.count[y];
    const auto span = std::minmax_element(vertical.indices.begin() + first, vertical.indices.begin() + first + count);
    depth = std::max(depth, *span.second - *span.first + 1);
  }
  const std::size_t rowLength = static_cast<std::size_t>(newWidth) * lanes;
  std::unique_ptr<float[]> ring(new (std::nothrow) float[rowLength * static_cast<std::size_t>(depth)]);
  if (!ring) return false;
  std::vector<int> held(static_cast<std::size_t>(depth), -1);  // source row in each slot
  const auto filtered = [&](int y) -> const float* {
    const std::size_t slot = static_cast<std::size_t>(y % depth);
    float* row = ring.get() + slot * rowLength;
    if (held[slot] != y) {
      filterRow(y, row);
      held[slot] = y;
    }
    return row;
  };

  Image& result = *into;
  if (!result.Create(newWidth, newHeight, grey ? 8 : 24)) return false;
  if (alpha) result.AlphaCreate();
  // Vertical pass a row at a time; every sum adds its terms in the order
  // of the contributions, as a pixel-by-pixel loop would.
  std::vector<double> sums(rowLength);
  std::vector<std::uint8_t> levels(oneLane && !grey ? newWidth : 0);
  for (int y = 0; y < newHeight; ++y) {
    if (oneLane && vertical.count[y] == 4) {
      const float* m[4];
      for (int k = 0; k < 4; ++k) m[k] = filtered(vertical.indices[vertical.first[y] + k]);
      std::uint8_t* row = result.Row(y);
      MixFourRows(m, vertical.weights.data() + vertical.first[y], newWidth, grey ? row : levels.data());
      if (!grey)
        for (int x = 0; x < newWidth; ++x) row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = levels[x];
      continue;
    }
    std::fill(sums.begin(), sums.end(), 0.0);
    for (int k = 0; k < vertical.count[y]; ++k) {
      const int at = vertical.first[y] + k;
      const double w = vertical.weights[at];
      const float* m = filtered(vertical.indices[at]);
      for (std::size_t i = 0; i < rowLength; ++i) sums[i] += w * m[i];
    }
    std::uint8_t* row = result.Row(y);
    std::uint8_t* alphaRow = alpha ? ImageAccess::AlphaRow(result, y) : nullptr;
    const double* s = sums.data();
    for (int x = 0; x < newWidth; ++x, s += lanes) {
      if (grey) {
        row[x] = ToByte(s[0]);
      } else if (colourLanes == 1) {
        const std::uint8_t b = ToByte(s[0]);
        row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = b;
      } else {
        row[x * 3 + 2] = ToByte(s[0]);  // DIB order: blue, green, red
        row[x * 3 + 1] = ToByte(s[1]);
        row[x * 3] = ToByte(s[2]);
      }
      if (alpha) alphaRow[x] = ToByte(s[colourLanes]);
    }
  }
  return true;
}

}  // namespace imagekit
