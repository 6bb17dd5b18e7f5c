#include "ocr/model/colour_greys.h"

#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "ocr/model/geometry.h"

namespace ocr {
namespace {

#if defined(__x86_64__) || defined(__i386__)
const bool kHaveShuffles = __builtin_cpu_supports("sse4.1");

// Four pixels at a time. ToGray's weights are even: halved, they fit the
// signed 16-bit products, and the halved sum shifted by 15 is the same grey.
// Returns how many pixels were written (a multiple of four); every load of
// 16 bytes stays inside the pixels.
[[gnu::target("sse4.1")]] int32_t WideGreys(const uint8_t* pixels, int32_t count, int32_t bytes, uint8_t* out) {
  const int8_t z = -1;  // a zero byte
  const __m128i redGreen =
      bytes == 3 ? _mm_setr_epi8(2, z, 1, z, 5, z, 4, z, 8, z, 7, z, 11, z, 10, z)
                 : _mm_setr_epi8(2, z, 1, z, 6, z, 5, z, 10, z, 9, z, 14, z, 13, z);
  const __m128i blue = bytes == 3 ? _mm_setr_epi8(0, z, z, z, 3, z, z, z, 6, z, z, z, 9, z, z, z)
                                  : _mm_setr_epi8(0, z, z, z, 4, z, z, z, 8, z, z, z, 12, z, z, z);
  const __m128i redGreenWeights = _mm_setr_epi16(9792, 19232, 9792, 19232, 9792, 19232, 9792, 19232);
  const __m128i blueWeights = _mm_setr_epi16(3744, 0, 3744, 0, 3744, 0, 3744, 0);
  const int64_t total = static_cast<int64_t>(count) * bytes;
  int32_t i = 0;
  for (; i + 4 <= count && static_cast<int64_t>(i) * bytes + 16 <= total; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + static_cast<size_t>(i) * bytes));
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(p, redGreen), redGreenWeights),
                                      _mm_madd_epi16(_mm_shuffle_epi8(p, blue), blueWeights));
    const __m128i greys = _mm_srli_epi32(sum, 15);
    const auto four = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(greys, greys), greys)));
    std::memcpy(out + i, &four, 4);
  }
  return i;
}
#else
constexpr bool kHaveShuffles = false;
int32_t WideGreys(const uint8_t*, int32_t, int32_t, uint8_t*) { return 0; }
#endif

}  // namespace

void WeightedGreys(const uint8_t* pixels, int32_t count, int32_t bytes, uint8_t* out) {
  int32_t i = kHaveShuffles && (bytes == 3 || bytes == 4) ? WideGreys(pixels, count, bytes, out) : 0;
  for (const uint8_t* p = pixels + static_cast<size_t>(i) * bytes; i < count; ++i, p += bytes)
    out[i] = OColor::Rgb(p[2], p[1], p[0]).ToGray();
}

}  // namespace ocr
