#include "ocr/model/image_transforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <memory>
#include <vector>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/tasks.h"

namespace ocr {
namespace {

// Moves the result's pixels and size into the caller's image.
void TakeResult(OImage& image, OImage& result) {
  image.width = result.width;
  image.height = result.height;
  image.stride = result.stride;
  image.format = result.format;
  image.bitsPerPixel = result.bitsPerPixel;
  image.pixels.swap(result.pixels);
}

struct RotationBand {
  const OImage* source = nullptr;
  std::unique_ptr<OImage> band;
  int32_t firstColumn = 0;
  int32_t firstRow = 0;
  int32_t columnEnd = 0;
  int32_t rowEnd = 0;
  double matrix[9] = {};
};

// Four pixels at a time where the processor has AVX2, chosen at run time.
#if defined(__x86_64__) || defined(__i386__)
const bool kHaveWideRows = __builtin_cpu_supports("avx2");

// Four bilinear mixes at once of corners a (top left), c (top right), d
// (bottom left) and e (bottom right), with weights f and 1 - f as g: the
// pixel loop's operations in its order, so the same levels.
[[gnu::target("avx2")]] inline __m128i MixCorners(__m256d a, __m256d c, __m256d d, __m256d e, __m256d fx, __m256d fy,
                                                  __m256d gx, __m256d gy) {
  __m256d v = _mm256_mul_pd(_mm256_mul_pd(a, gx), gy);
  v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(c, fx), gy));
  v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(d, gx), fy));
  v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(e, fx), fy));
  return _mm256_cvttpd_epi32(v);
}
[[gnu::target("avx2")]] inline void MixCorners(__m256d a, __m256d c, __m256d d, __m256d e, __m256d fx, __m256d fy,
                                               __m256d gx, __m256d gy, int32_t* levels) {
  _mm_store_si128(reinterpret_cast<__m128i*>(levels), MixCorners(a, c, d, e, fx, fy, gx, gy));
}

// Whether the four pixels' top left corners (x0, y0) have their right and
// lower neighbours inside the source too.
[[gnu::target("avx2")]] inline bool CornersInside(__m128i x0, __m128i y0, int32_t width, int32_t height) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i outside =
      _mm_or_si128(_mm_or_si128(_mm_cmplt_epi32(x0, zero), _mm_cmpgt_epi32(x0, _mm_set1_epi32(width - 2))),
                   _mm_or_si128(_mm_cmplt_epi32(y0, zero), _mm_cmpgt_epi32(y0, _mm_set1_epi32(height - 2))));
  return _mm_movemask_epi8(outside) == 0;
}

// The source positions of pixels [x, x + 4) of one row, their top left
// corners and the positions' fractions past them, as the pixel loop works
// them out.
struct FourSources {
  __m256d sx, sy, fx, fy;
  __m128i ix, iy;
  alignas(16) int32_t x0[4], y0[4];
};

// Fills `s` for pixels [x, x + 4) of row y; false when one of the four has
// a corner outside the source.
[[gnu::target("avx2")]] inline bool SourcesInside(const double* m, int32_t x, int32_t y, int32_t width, int32_t height,
                                                  FourSources& s) {
  const __m256d xs = _mm256_set_pd(x + 3, x + 2, x + 1, x);
  const double yd = y;
  s.sx = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(xs, _mm256_set1_pd(m[0])), _mm256_set1_pd(yd * m[3])),
                       _mm256_set1_pd(1.0 * m[6]));
  s.sy = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(xs, _mm256_set1_pd(m[1])), _mm256_set1_pd(yd * m[4])),
                       _mm256_set1_pd(1.0 * m[7]));
  const __m256d zero = _mm256_setzero_pd();
  if (_mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(s.sx, zero, _CMP_GE_OQ), _mm256_cmp_pd(s.sy, zero, _CMP_GE_OQ))) !=
      0xF)
    return false;
  s.ix = _mm256_cvttpd_epi32(s.sx);
  s.iy = _mm256_cvttpd_epi32(s.sy);
  if (!CornersInside(s.ix, s.iy, width, height)) return false;
  _mm_store_si128(reinterpret_cast<__m128i*>(s.x0), s.ix);
  _mm_store_si128(reinterpret_cast<__m128i*>(s.y0), s.iy);
  s.fx = _mm256_sub_pd(s.sx, _mm256_cvtepi32_pd(s.ix));
  s.fy = _mm256_sub_pd(s.sy, _mm256_cvtepi32_pd(s.iy));
  return true;
}

// Pixels [x, x + 4) of row y of a grey band, when all four read inside the
// source: the same operations as the pixel loop below in the same order, so
// the same bytes. False, with nothing written, when one of them does not.
[[gnu::target("avx2")]] inline bool RotateFourGrey(const uint8_t* source, size_t stride, int32_t width, int32_t height,
                                                   const double* m, int32_t x, int32_t y, uint8_t* out) {
  FourSources s;
  if (!SourcesInside(m, x, y, width, height, s)) return false;
  // Each pixel's two left and right corners of a row as one 16-bit word,
  // the left one in its low byte (the processor's byte order).
  alignas(16) uint32_t upper[4], lower[4];
  for (int k = 0; k < 4; ++k) {
    const uint8_t* top = source + static_cast<size_t>(s.y0[k]) * stride + s.x0[k];
    uint16_t pair[2];
    std::memcpy(&pair[0], top, 2);
    std::memcpy(&pair[1], top + stride, 2);
    upper[k] = pair[0];
    lower[k] = pair[1];
  }
  const __m128i up = _mm_load_si128(reinterpret_cast<const __m128i*>(upper));
  const __m128i down = _mm_load_si128(reinterpret_cast<const __m128i*>(lower));
  const __m128i low = _mm_set1_epi32(0xFF);
  const __m256d a = _mm256_cvtepi32_pd(_mm_and_si128(up, low)), c = _mm256_cvtepi32_pd(_mm_srli_epi32(up, 8));
  const __m256d d = _mm256_cvtepi32_pd(_mm_and_si128(down, low)), e = _mm256_cvtepi32_pd(_mm_srli_epi32(down, 8));
  const __m256d fx = s.fx, fy = s.fy;
  const __m256d one = _mm256_set1_pd(1.0);
  // Each level's low byte, as a byte cast keeps it.
  const __m128i levels =
      _mm_and_si128(MixCorners(a, c, d, e, fx, fy, _mm256_sub_pd(one, fx), _mm256_sub_pd(one, fy)), low);
  const auto four = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(levels, levels), levels)));
  std::memcpy(out + x, &four, 4);
  return true;
}

// Pixels [x, x + 4) of row y of a 24- or 32-bit colour band of `bytes` a
// pixel, when all four read inside the source: each channel's four mixes at
// once, the same operations as the pixel loop below in the same order, so
// the same bytes. False, with nothing written, when one of them does not.
// Each corner is read as a 32-bit word, as MixColourPixel reads it.
[[gnu::target("avx2")]] inline bool RotateFourColour(const uint8_t* source, size_t stride, int32_t width, int32_t height,
                                              int32_t bytes, const double* m, int32_t x, int32_t y, uint8_t* out) {
  FourSources s;
  if (!SourcesInside(m, x, y, width, height, s)) return false;
  // The four corners' words of the four pixels, one pixel a lane.
  alignas(16) uint32_t words[4][4];  // top left, top right, bottom left, bottom right
  for (int k = 0; k < 4; ++k) {
    const uint8_t* top = source + static_cast<size_t>(s.y0[k]) * stride + static_cast<size_t>(s.x0[k]) * bytes;
    std::memcpy(&words[0][k], top, 4);
    std::memcpy(&words[1][k], top + bytes, 4);
    std::memcpy(&words[2][k], top + stride, 4);
    std::memcpy(&words[3][k], top + stride + bytes, 4);
  }
  __m128i corner[4];
  for (int c = 0; c < 4; ++c) corner[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(words[c]));
  const __m256d fx = s.fx, fy = s.fy;
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d gx = _mm256_sub_pd(one, fx), gy = _mm256_sub_pd(one, fy);
  const __m128i low = _mm_set1_epi32(0xFF);
  // Each pixel's three levels as the low bytes of its word, the fourth zero.
  __m128i pixels = _mm_setzero_si128();
  for (int channel = 0; channel < 3; ++channel) {
    __m256d level[4];
    for (int c = 0; c < 4; ++c)
      level[c] = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(corner[c], 8 * channel), low));
    const __m128i levels = _mm_and_si128(MixCorners(level[0], level[1], level[2], level[3], fx, fy, gx, gy), low);
    pixels = _mm_or_si128(pixels, _mm_slli_epi32(levels, 8 * channel));
  }
  uint8_t* o = out + static_cast<size_t>(x) * bytes;
  if (bytes == 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), pixels);
  } else {
    const int8_t z = -1;  // a zero byte
    pixels = _mm_shuffle_epi8(pixels, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, z, z, z, z));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), pixels);
    const auto last = static_cast<uint32_t>(_mm_extract_epi32(pixels, 2));
    std::memcpy(o + 8, &last, 4);
  }
  return true;
}

// Pixels of row y from x on, four at a time while all four of a group read
// inside the source: where it stopped (short of `end` by fewer than four,
// or at a group that reads outside). One call a run, not one a group.
[[gnu::target("avx2")]] int32_t RotateRunGrey(const uint8_t* source, size_t stride, int32_t width, int32_t height,
                                              const double* m, int32_t x, int32_t end, int32_t y, uint8_t* out) {
  for (; x + 4 <= end; x += 4)
    if (!RotateFourGrey(source, stride, width, height, m, x, y, out)) break;
  return x;
}
[[gnu::target("avx2")]] int32_t RotateRunColour(const uint8_t* source, size_t stride, int32_t width, int32_t height,
                                                int32_t bytes, const double* m, int32_t x, int32_t end, int32_t y,
                                                uint8_t* out) {
  for (; x + 4 <= end; x += 4)
    if (!RotateFourColour(source, stride, width, height, bytes, m, x, y, out)) break;
  return x;
}

// A pixel's four bytes as four lanes.
[[gnu::target("avx2")]] inline __m256d CornerChannels(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(word))));
}

// The three channel mixes of one colour pixel at once, from its corners'
// first bytes (`p00`, `p01` the top and bottom rows' left pixels), each lane
// the same operations as the pixel loop's mix in the same order, so the
// same bytes. Each corner is read as a 32-bit word: the fourth byte of the
// last pixel is the buffer's spare one, and its lane is dropped.
[[gnu::target("avx2")]] void MixColourPixel(const uint8_t* p00, const uint8_t* p01, int32_t bytes, double fx,
                                            double fy, uint8_t* out) {
  const __m256d a = CornerChannels(p00), c = CornerChannels(p00 + bytes), d = CornerChannels(p01),
                e = CornerChannels(p01 + bytes);
  alignas(16) int32_t levels[4];
  MixCorners(a, c, d, e, _mm256_set1_pd(fx), _mm256_set1_pd(fy), _mm256_set1_pd(1 - fx), _mm256_set1_pd(1 - fy),
             levels);
  for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(levels[k]);
}
#else
// Other processors rotate one pixel at a time.
constexpr bool kHaveWideRows = false;
int32_t RotateRunGrey(const uint8_t*, size_t, int32_t, int32_t, const double*, int32_t x, int32_t, int32_t, uint8_t*) {
  return x;
}
int32_t RotateRunColour(const uint8_t*, size_t, int32_t, int32_t, int32_t, const double*, int32_t x, int32_t, int32_t,
                        uint8_t*) {
  return x;
}
void MixColourPixel(const uint8_t*, const uint8_t*, int32_t, double, double, uint8_t*) {}
#endif

// Whether bits [first, last] of a one-bit row are all set (1: white), all
// clear (0: black) or neither (-1). Only the row's own bytes are read.
int EvenBits(const uint8_t* row, uint32_t first, uint32_t last) {
  bool set = true, clear = true;
  for (uint32_t byte = first / 8; byte <= last / 8; ++byte) {
    uint8_t mask = 0xFF;
    if (byte == first / 8) mask &= static_cast<uint8_t>(0xFF >> (first % 8));
    if (byte == last / 8) mask &= static_cast<uint8_t>(0xFF << (7 - last % 8));
    set = set && (row[byte] & mask) == mask;
    clear = clear && (row[byte] & mask) == 0;
  }
  return set ? 1 : clear ? 0 : -1;
}

void RotateImageBand(RotationBand& b) {
  const OImage& src = *b.source;
  // Every pixel is worked out on its own: row by row, the source rows it
  // reads stay in the cache.
  // A grey image has one channel: its three mixes are the same, and so is
  // their grey.
  const bool grey = src.format == kFormatGrey && b.band->format == kFormatGrey;
  // A one-bit image holds 0 or 255 in all three channels: its three mixes
  // are the same too, and their grey is the mix itself.
  const bool bilevel = src.format == kFormatBilevel && b.band->format == kFormatBilevel;
  // Byte stores may alias any field: the matrix, the bounds and the images'
  // rows are read here, not again at every pixel.
  const double m0 = b.matrix[0], m1 = b.matrix[1], m3 = b.matrix[3], m4 = b.matrix[4], m6 = b.matrix[6],
               m7 = b.matrix[7];
  const int32_t firstColumn = b.firstColumn, columnEnd = b.columnEnd, firstRow = b.firstRow, rowEnd = b.rowEnd;
  OImage& band = *b.band;
  const uint8_t* const source = src.pixels.data();
  const size_t sourceStride = static_cast<size_t>(src.stride);
  const int32_t sourceWidth = src.width, sourceHeight = src.height;
  // Colour of 24 or 32 bits in both: its bytes a pixel.
  const int32_t bytes = src.format == kFormatColour && band.format == kFormatColour &&
                                src.bitsPerPixel == band.bitsPerPixel &&
                                (src.bitsPerPixel == 24 || src.bitsPerPixel == 32)
                            ? src.bitsPerPixel / 8
                            : 0;
  for (int32_t y = firstRow; y < rowEnd; ++y) {
    uint8_t* const out = grey || bilevel || bytes > 0 ? band.Row(y - firstRow) : nullptr;
    bool wrote = false;
    int32_t wideUntil = firstColumn;  // pixels before it are written four at a time
    // The source position of (x, y): (x, y, 1) times the matrix, as
    // MultiplyMatrix3x3 works it out.
    const auto sourceX = [&](int32_t x) { return x * m0 + y * m3 + 1.0 * m6; };
    const auto sourceY = [&](int32_t x) { return x * m1 + y * m4 + 1.0 * m7; };
    for (int32_t x = firstColumn; x < columnEnd; ++x) {
      // Eight one-bit pixels of one byte whose corners all lie inside the
      // source and are all white or all black take that level, as each
      // would on its own: most of a page is paper. The source positions
      // move monotonically along the row, so the ends bound the corners.
      if (bilevel && x % 8 == 0 && x + 8 <= columnEnd) {
        const double ax = sourceX(x), bx = sourceX(x + 7), ay = sourceY(x), by = sourceY(x + 7);
        const auto left = static_cast<int32_t>(std::min(ax, bx)), right = static_cast<int32_t>(std::max(ax, bx)) + 1;
        const auto top = static_cast<int32_t>(std::min(ay, by)), bottom = static_cast<int32_t>(std::max(ay, by)) + 1;
        int level = -1;
        if (std::min(ax, bx) >= 0 && std::min(ay, by) >= 0 && right < sourceWidth && bottom < sourceHeight) {
          level = EvenBits(source + static_cast<size_t>(top) * sourceStride, static_cast<uint32_t>(left),
                           static_cast<uint32_t>(right));
          for (int32_t row = top + 1; row <= bottom && level >= 0; ++row)
            if (EvenBits(source + static_cast<size_t>(row) * sourceStride, static_cast<uint32_t>(left),
                         static_cast<uint32_t>(right)) != level)
              level = -1;
        }
        if (level >= 0) {
          out[x / 8] = level ? 0xFF : 0x00;
          wrote = true;
          x += 7;
          continue;
        }
      }
      if ((grey || bytes > 0) && kHaveWideRows && x >= wideUntil && x + 4 <= columnEnd) {
        const int32_t reached =
            grey ? RotateRunGrey(source, sourceStride, sourceWidth, sourceHeight, b.matrix, x, columnEnd, y, out)
                 : RotateRunColour(source, sourceStride, sourceWidth, sourceHeight, bytes, b.matrix, x, columnEnd, y,
                                   out);
        wrote = wrote || reached > x;
        // Near the edge: the four from there on one at a time.
        if (reached + 4 <= columnEnd) wideUntil = reached + 4;
        x = reached;
        if (x >= columnEnd) break;
      }
      const double sx = sourceX(x);
      const double sy = sourceY(x);
      const auto x0 = static_cast<int32_t>(sx);
      const auto y0 = static_cast<int32_t>(sy);
      const int32_t x1 = x0 + 1;
      const int32_t y1 = y0 + 1;
      if (x0 < 0 || x1 >= sourceWidth || y0 < 0 || y1 >= sourceHeight || sx < 0 || sy < 0) continue;
      const double fx = sx - x0;
      const double fy = sy - y0;
      auto mix = [&](uint8_t a, uint8_t c, uint8_t d, uint8_t e) {
        return static_cast<uint8_t>(a * (1 - fx) * (1 - fy) + c * fx * (1 - fy) + d * (1 - fx) * fy + e * fx * fy);
      };
      if (grey) {
        const uint8_t* top = source + static_cast<size_t>(y0) * sourceStride;
        const uint8_t* below = top + sourceStride;
        out[x] = mix(top[x0], top[x1], below[x0], below[x1]);
        wrote = true;
        continue;
      }
      if (bilevel) {
        // Both columns' bits of a row in one 16-bit window, the left one
        // topmost. The window's second byte may lie past the row's last
        // pixel (in the next row or the buffer's spare byte): only the two
        // bits at the top are kept. x0 and x are not negative here.
        const auto column = static_cast<uint32_t>(x0);
        const uint8_t* top = source + static_cast<size_t>(y0) * sourceStride + column / 8;
        const uint8_t* below = top + sourceStride;
        const uint32_t shift = column % 8;
        const uint32_t upper = ((uint32_t{top[0]} << 8 | top[1]) << shift) >> 14 & 3;
        const uint32_t lower = ((uint32_t{below[0]} << 8 | below[1]) << shift) >> 14 & 3;
        const uint32_t quad = upper << 2 | lower;  // a c d e, a highest
        // Four equal levels mix to that level (within rounding, far from
        // the threshold either way): most of a page is paper.
        bool white = quad == 15;
        if (quad != 0 && quad != 15) {
          auto level = [&](uint32_t b) -> uint8_t { return (quad >> b & 1) ? 255 : 0; };
          white = mix(level(3), level(2), level(1), level(0)) >= 128;
        }
        const auto at = static_cast<uint32_t>(x);
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (at % 8));
        if (white) {
          out[at / 8] |= bit;
        } else {
          out[at / 8] &= static_cast<uint8_t>(~bit);
        }
        wrote = true;
        continue;
      }
      if (bytes > 0) {
        // Three or four bytes a pixel, blue first: read and written in place.
        const uint8_t* p00 = source + static_cast<size_t>(y0) * sourceStride + static_cast<size_t>(x0) * bytes;
        const uint8_t* p01 = p00 + sourceStride;
        uint8_t* o = out + static_cast<size_t>(x) * bytes;
        if (kHaveWideRows) {
          MixColourPixel(p00, p01, bytes, fx, fy, o);
        } else {
          for (int32_t k = 0; k < 3; ++k) o[k] = mix(p00[k], p00[bytes + k], p01[k], p01[bytes + k]);
        }
        if (bytes == 4) o[3] = 0;
        wrote = true;
        continue;
      }
      const OColor p00 = src.GetPixel(x0, y0), p10 = src.GetPixel(x1, y0), p01 = src.GetPixel(x0, y1),
                   p11 = src.GetPixel(x1, y1);
      const OColor colour{mix(p00.blue, p10.blue, p01.blue, p11.blue), mix(p00.green, p10.green, p01.green, p11.green),
                          mix(p00.red, p10.red, p01.red, p11.red), kColorRgb};
      band.SetPixel(y - firstRow, x, colour);
    }
    if (wrote) band.modified = 255;
  }
}

int32_t RotateImageBandTask(OSingleThreadedTask* task) {
  task->OnStarted(task);
  RotateImageBand(*static_cast<RotationBand*>(task->entryData));
  task->OnFinished(kTaskDone, task);
  return 0;
}

int32_t QuarterOrHalfTurn(OImage& image, OColor fill, ODocument* owner, int turn) {
  if (!image.HasPixels()) return 0;
  const bool swap = turn != 2;
  OImage result(owner);
  result.Create(image.format, &image, swap ? image.height : image.width, swap ? image.width : image.height, fill);
  for (int32_t y = 0; y < result.height; ++y) {
    for (int32_t x = 0; x < result.width; ++x) {
      OColor c;
      if (turn == 1) {
        c = image.GetPixel(y, image.height - 1 - x);
      } else if (turn == 3) {
        c = image.GetPixel(image.width - 1 - y, x);
      } else {
        c = image.GetPixel(image.width - 1 - x, image.height - 1 - y);
      }
      result.SetPixel(y, x, c);
    }
  }
  TakeResult(image, result);
  return 0;
}

}  // namespace

long double CosDegrees(double angle) {
  if (angle >= 0) {
    const double steps = angle / 30.0;
    const double nearest = std::round(steps);
    if (std::fabs(steps - nearest) <= 1e-7) {
      switch (static_cast<int64_t>(nearest) % 12) {
        case 0:
          return 1.0L;
        case 1:
        case 11:
          return 0.866025403784439L;
        case 2:
        case 10:
          return 0.5L;
        case 3:
        case 9:
          return 0.0L;
        case 4:
        case 8:
          return -0.5L;
        case 5:
        case 7:
          return -0.866025403784439L;
        case 6:
          return -1.0L;
      }
    }
  }
  return std::cos(static_cast<long double>(angle) * 3.14159265358979323846L / 180.0L);
}

void MultiplyMatrix3x3(double* out, int32_t rows, const double* left, const double* right) {
  // The product is made apart, as `out` may be `left`; up to three rows on
  // the stack.
  double small[9];
  std::vector<double> large(rows > 3 ? static_cast<size_t>(rows) * 3 : 0);
  double* result = rows > 3 ? large.data() : small;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < 3; ++c)
      result[r * 3 + c] = left[r * 3] * right[c] + left[r * 3 + 1] * right[3 + c] + left[r * 3 + 2] * right[6 + c];
  std::copy(result, result + static_cast<size_t>(std::max(rows, 0)) * 3, out);
}

int32_t RotateImageBy180(OImage& image, OColor fill, ODocument* owner) {
  return QuarterOrHalfTurn(image, fill, owner, 2);
}
int32_t RotateImageBy90(OImage& image, OColor fill, ODocument* owner) {
  return QuarterOrHalfTurn(image, fill, owner, 1);
}
int32_t RotateImageByMinus90(OImage& image, OColor fill, ODocument* owner) {
  return QuarterOrHalfTurn(image, fill, owner, 3);
}

int32_t RotateImage(OImage& image, OColor fill, ODocument* owner, double angle) {
  if (angle == 180.0 || angle == -180.0) return RotateImageBy180(image, fill, owner);
  if (angle == -90.0) return RotateImageByMinus90(image, fill, owner);
  if (angle == 90.0) return RotateImageBy90(image, fill, owner);
  if (!image.HasPixels() || image.height <= 0) return 0;

  const double f = -angle;
  const double c = static_cast<double>(CosDegrees(f));
  const double s = static_cast<double>(CosDegrees(f - 90.0));
  const double cx = (image.width - 1) / 2;
  const double cy = (image.height - 1) / 2;
  const double to_centre[9] = {1, 0, 0, 0, 1, 0, -cx, -cy, 1};
  const double rotate[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  const double back[9] = {1, 0, 0, 0, 1, 0, cx, cy, 1};
  double partial[9];
  double m[9];
  MultiplyMatrix3x3(partial, 3, to_centre, rotate);
  MultiplyMatrix3x3(m, 3, partial, back);

  const int32_t n = owner && owner->systemAnalyzer && owner->systemAnalyzer->processorCount > 0
                        ? owner->systemAnalyzer->processorCount
                        : 1;
  const int32_t band_height = image.height / n;
  std::vector<RotationBand> bands(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    RotationBand& b = bands[i];
    b.source = &image;
    b.firstRow = i * band_height;
    b.rowEnd = i == n - 1 ? image.height : (i + 1) * band_height;
    b.columnEnd = image.width;
    std::copy(m, m + 9, b.matrix);
    b.band = std::make_unique<OImage>(owner);
    b.band->Create(image.format, &image, image.width, b.rowEnd - b.firstRow, fill);
  }
  OMultiThreadedAPI threadless;
  OWinSystemAnalyzer* none = nullptr;
  OMultiThreadedTask task;
  if (owner) {
    task.Setup(nullptr, owner);
  } else {
    task.Setup(nullptr, &threadless, none);
  }
  for (RotationBand& b : bands) {
    if (b.rowEnd > b.firstRow) task.AddSubTask(&RotateImageBandTask, &b, 1.0);
  }
  if (task.Start() == 0) task.Wait(-1);
  size_t offset = 0;
  for (RotationBand& b : bands) {
    const size_t bytes = b.band->PixelBytes();
    std::memcpy(image.pixels.data() + offset, b.band->pixels.data(), bytes);
    offset += bytes;
  }
  image.modified = 255;
  return 0;
}

int32_t ShrinkImage(OImage& image, int32_t factor) {
  if (image.width <= 0 || image.height <= 0) return -2;
  if (factor < 1) factor = 1;
  const int32_t w = std::max(image.width / factor, 1);
  const int32_t h = std::max(image.height / factor, 1);
  OImage result(image.owner);
  result.Create(image.format, &image, w, h, OColor());
  const bool colour = image.bitsPerPixel >= 24;
  std::vector<uint32_t> sums(static_cast<size_t>(w) * h * 3, 0);
  const int32_t rows = factor * (image.height / factor);
  const int32_t columns = factor * (image.width / factor);
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < columns; ++x) {
      const OColor c = image.GetPixel(x, y);
      uint32_t* sum = &sums[(static_cast<size_t>(y / factor) * w + x / factor) * 3];
      sum[0] += c.blue;
      if (colour) {
        sum[1] += c.green;
        sum[2] += c.red;
      }
    }
  }
  const double area = static_cast<double>(factor) * factor;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t* sum = &sums[(static_cast<size_t>(y) * w + x) * 3];
      auto mean = [area](uint32_t v) { return static_cast<uint8_t>(std::min(255.0, std::trunc(0.5 + v / area))); };
      result.SetPixel(
          y, x, colour ? OColor{mean(sum[0]), mean(sum[1]), mean(sum[2]), kColorRgb} : OColor::Grey(mean(sum[0])));
    }
  }
  TakeResult(image, result);
  image.CalcStride();
  return 0;
}

int32_t UpscaleImageGray2x(OImage& image, const ContrastReference& view) {
  const int32_t w = image.width;
  const int32_t h = image.height;
  if (w <= 0 || h <= 0) return 0;
  const double t = std::max(view.maxContrast > 0 ? view.threshold / view.maxContrast : 0.0, 0.08);
  int c_max = -1;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) c_max = std::max(c_max, GrayDistance(image.GetPixel(x, y), view.background));
  // A grid with a border of zeros; an image without contrast renders white.
  std::vector<double> grid(static_cast<size_t>(w + 2) * (h + 2), 0.0);
  auto n = [&](int32_t x, int32_t y) -> double& { return grid[static_cast<size_t>(y + 1) * (w + 2) + (x + 1)]; };
  if (c_max > 0) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) n(x, y) = GrayDistance(image.GetPixel(x, y), view.background) / double(c_max);
  }
  OImage result(image.owner);
  result.Create(kFormatGrey, nullptr, 2 * w, 2 * h, OColor());
  auto grey = [](double weight) {
    const double v = std::trunc((1 - weight) * 256 - 1e-10);
    return OColor::Grey(static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)));
  };
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) {
      const double e = n(x, y);
      const double nw = n(x - 1, y - 1), no = n(x, y - 1), ne = n(x + 1, y - 1), we = n(x - 1, y), ea = n(x + 1, y),
                   sw = n(x - 1, y + 1), so = n(x, y + 1), se = n(x + 1, y + 1);
      double weights[4];  // TL, TR, BL, BR
      const bool quiet = nw < t && no < t && ne < t && we < t && ea < t && sw < t && so < t && se < t;
      if (e > 0.75 || e < t || quiet) {
        weights[0] = weights[1] = weights[2] = weights[3] = e;
      } else {
        weights[0] = 1.4 * nw + no + we;
        weights[1] = 1.4 * ne + no + ea;
        weights[2] = 1.4 * sw + we + so;
        weights[3] = 1.4 * se + ea + so;
        const double total = weights[0] + weights[1] + weights[2] + weights[3];
        if (e < 0.25) {
          int best = 0;  // compared in the order TL, BL, BR, TR
          for (int q : {2, 3, 1})
            if (weights[q] > weights[best]) best = q;
          for (int q = 0; q < 4; ++q) weights[q] = q == best ? total : 0.0;
        } else {
          std::vector<int> order;
          for (int q : {0, 2, 1, 3}) {
            auto at = std::find_if(order.begin(), order.end(), [&](int o) { return !(weights[o] > weights[q]); });
            order.insert(at, q);
          }
          double largest_drop = -1;
          int k = 0;
          for (int i = 0; i < 4; ++i) {
            const double next = i + 1 < 4 ? weights[order[i + 1]] : 0.0;
            const double drop = weights[order[i]] - next;
            if (drop > largest_drop) {
              largest_drop = drop;
              k = i + 1;
            }
          }
          if (4 * e / k > 1) k = static_cast<int>(std::trunc(4 * e + 1 - 1e-10));
          if (4 * e / k > 0.5) {
            double assigned[4] = {0, 0, 0, 0};
            for (int i = 0; i < k && i < 4; ++i) assigned[order[i]] = total / k;
            std::copy(assigned, assigned + 4, weights);
          }
        }
        const double sum = weights[0] + weights[1] + weights[2] + weights[3];
        for (double& wq : weights) wq = sum > 0 ? wq * 4 * e / sum : e;
        // Spill what exceeds full ink to the other quadrants.
        bool receiving[4] = {true, true, true, true};
        for (int round = 0; round < 8; ++round) {
          double excess = 0;
          for (int q = 0; q < 4; ++q)
            if (receiving[q]) excess += std::max(weights[q] - 1, 0.0);
          if (excess <= 0) break;
          for (double& wq : weights) wq = std::min(wq, 1.0);
          double above_t = 0;
          int below_one = 0;
          for (int q = 0; q < 4; ++q) {
            if (weights[q] < 1 && weights[q] > t) above_t += weights[q];
            if (weights[q] < 1) ++below_one;
          }
          for (int q = 0; q < 4; ++q) receiving[q] = false;
          if (above_t > 0) {
            for (int q = 0; q < 4; ++q)
              if (weights[q] < 1 && weights[q] > t) {
                weights[q] += weights[q] * excess / above_t;
                receiving[q] = true;
              }
          } else if (below_one > 0) {
            for (int q = 0; q < 4; ++q)
              if (weights[q] < 1) {
                weights[q] += excess / below_one;
                receiving[q] = true;
              }
          } else {
            break;
          }
        }
      }
      result.SetPixel(2 * y, 2 * x, grey(weights[0]));
      result.SetPixel(2 * y, 2 * x + 1, grey(weights[1]));
      result.SetPixel(2 * y + 1, 2 * x, grey(weights[2]));
      result.SetPixel(2 * y + 1, 2 * x + 1, grey(weights[3]));
    }
  }
  image.pixels.swap(result.pixels);
  image.width = 2 * w;
  image.height = 2 * h;
  image.format = kFormatGrey;
  image.bitsPerPixel = 8;
  image.CalcStride();
  return 0;
}

}  // namespace ocr
