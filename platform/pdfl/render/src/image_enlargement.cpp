#include "pdfl/render/image_enlargement.h"

#include <algorithm>
#include <cmath>

#include "imagekit/cubic_kernel.h"

namespace pdfl::render {

namespace {

// Splash stops smoothing enlargements from this factor on.
constexpr double kMostFactor = 4.0;
// An enlarged image may cover this many times the bitmap's pixels (the
// part beyond the bitmap is clipped away) before it is left to Splash.
constexpr double kMostBitmapShare = 4.0;

// The four source indices and kernel weights of each output position along
// one axis.
struct Taps {
  std::array<int, 4> index{};
  std::array<float, 4> weight{};
};

// A cubic of Mitchell and Netravali's family; `d` is the distance from the
// sample, in source pixels.
struct Cubic {
  double b, c;
  double operator()(double d) const { return imagekit::CubicWeight(d, b, c); }
};

Cubic KernelCubic(EnlargementKernel kernel) {
  return kernel == EnlargementKernel::kSharp ? Cubic{0, 0.5} : Cubic{1.0 / 3, 1.0 / 3};
}

std::vector<Taps> AxisTaps(int out_size, int out_start, double origin, double scale, int in_size, Cubic cubic) {
  std::vector<Taps> taps(static_cast<std::size_t>(out_size));
  for (int i = 0; i < out_size; ++i) {
    // The output pixel's centre in source pixels, centres at whole numbers.
    const double u = (out_start + i + 0.5 - origin) / scale - 0.5;
    const double base = std::floor(u);
    const double t = u - base;
    Taps& tap = taps[static_cast<std::size_t>(i)];
    for (int k = 0; k < 4; ++k) {
      tap.weight[static_cast<std::size_t>(k)] = static_cast<float>(cubic(t + 1 - k));
      tap.index[static_cast<std::size_t>(k)] = std::clamp(static_cast<int>(base) - 1 + k, 0, in_size - 1);
    }
  }
  return taps;
}

}  // namespace

std::optional<Enlargement> PlanEnlargement(const std::array<double, 6>& ctm, int width, int height,
                                           int bitmap_width, int bitmap_height) {
  const std::optional<Enlargement> placed = UprightPlacement(ctm, width, height);
  if (!placed) return std::nullopt;
  const Enlargement& plan = *placed;
  // Within a pixel of its own size the image is drawn pixel for pixel.
  if (plan.width <= width + 1 || plan.height <= height + 1) return std::nullopt;
  if (plan.scale_x >= kMostFactor || plan.scale_y >= kMostFactor) return std::nullopt;
  const double bitmap = static_cast<double>(std::max(bitmap_width, 1)) * std::max(bitmap_height, 1);
  if (static_cast<double>(plan.width) * plan.height > kMostBitmapShare * bitmap) return std::nullopt;
  return placed;
}

std::vector<std::uint8_t> EnlargeSamples(const std::uint8_t* samples, int width, int height, int comps,
                                         const Enlargement& plan, EnlargementKernel kernel) {
  const Cubic cubic = KernelCubic(kernel);
  const std::vector<Taps> across = AxisTaps(plan.width, plan.left, plan.origin_x, plan.scale_x, width, cubic);
  const std::vector<Taps> down = AxisTaps(plan.height, plan.top, plan.origin_y, plan.scale_y, height, cubic);
  const std::size_t out_row = static_cast<std::size_t>(plan.width) * comps;
  const std::size_t in_row = static_cast<std::size_t>(width) * comps;
  // Source rows resampled across, four at a time: the rows an output row
  // reads are four consecutive ones (fewer at the edges), so a row's slot
  // is its number modulo four.
  std::array<std::vector<float>, 4> rows;
  std::array<int, 4> held{-1, -1, -1, -1};
  for (std::vector<float>& row : rows) row.resize(out_row);
  auto across_row = [&](int source) -> const std::vector<float>& {
    const std::size_t slot = static_cast<std::size_t>(source) % 4;
    if (held[slot] == source) return rows[slot];
    held[slot] = source;
    const std::uint8_t* in = samples + in_row * static_cast<std::size_t>(source);
    float* out = rows[slot].data();
    for (const Taps& tap : across) {
      for (int c = 0; c < comps; ++c) {
        float sum = 0;
        for (int k = 0; k < 4; ++k)
          sum += tap.weight[static_cast<std::size_t>(k)] *
                 in[static_cast<std::size_t>(tap.index[static_cast<std::size_t>(k)]) * comps + c];
        *out++ = sum;
      }
    }
    return rows[slot];
  };
  std::vector<std::uint8_t> out(out_row * static_cast<std::size_t>(plan.height));
  for (int y = 0; y < plan.height; ++y) {
    const Taps& tap = down[static_cast<std::size_t>(y)];
    std::array<const float*, 4> source{};
    for (std::size_t k = 0; k < 4; ++k) source[k] = across_row(tap.index[k]).data();
    std::uint8_t* row = out.data() + out_row * static_cast<std::size_t>(y);
    for (std::size_t x = 0; x < out_row; ++x) {
      const float v = tap.weight[0] * source[0][x] + tap.weight[1] * source[1][x] + tap.weight[2] * source[2][x] +
                      tap.weight[3] * source[3][x];
      row[x] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
  }
  return out;
}

}  // namespace pdfl::render
