#include "pdfl/render/image_reduction.h"

#include <algorithm>
#include <cmath>

namespace pdfl::render {

namespace {

// The image pixels one device pixel averages along one axis: `count` of
// them from `first`, their weights from `at` in the axis' weight list.
struct Span {
  int first = 0, count = 0;
  std::size_t at = 0;
};

struct AxisSpans {
  std::vector<Span> spans;
  std::vector<float> weights;
  int most = 1;  // the longest span
};

// Shares below this are rounding left over at a pixel's edge.
constexpr double kLeastShare = 1e-6;

AxisSpans AreaSpans(int out_size, int out_start, double origin, double scale, int in_size) {
  AxisSpans axis;
  axis.spans.resize(static_cast<std::size_t>(out_size));
  for (int i = 0; i < out_size; ++i) {
    // The device pixel's edges in image pixels, cut to the image.
    const double u0 = std::clamp((out_start + i - origin) / scale, 0.0, static_cast<double>(in_size));
    const double u1 = std::clamp((out_start + i + 1 - origin) / scale, 0.0, static_cast<double>(in_size));
    Span& span = axis.spans[static_cast<std::size_t>(i)];
    span.at = axis.weights.size();
    if (u1 - u0 <= kLeastShare) {
      // A device pixel that rounding put just outside the image: the
      // nearest image pixel.
      span.first = std::clamp(static_cast<int>(std::floor(u0)), 0, in_size - 1);
      span.count = 1;
      axis.weights.push_back(1);
      continue;
    }
    const int first = static_cast<int>(std::floor(u0));
    const int last = std::min(in_size - 1, static_cast<int>(std::ceil(u1)) - 1);
    span.first = -1;
    for (int k = first; k <= last; ++k) {
      const double share = (std::min(u1, k + 1.0) - std::max(u0, static_cast<double>(k))) / (u1 - u0);
      if (share < kLeastShare) continue;
      if (span.first < 0) span.first = k;
      axis.weights.push_back(static_cast<float>(share));
      ++span.count;
    }
    axis.most = std::max(axis.most, span.count);
  }
  return axis;
}

}  // namespace

std::optional<ImagePlacement> PlanReduction(const std::array<double, 6>& ctm, int width, int height) {
  const std::optional<ImagePlacement> plan = UprightPlacement(ctm, width, height);
  if (!plan || plan->width + 1 >= width || plan->height + 1 >= height) return std::nullopt;
  return plan;
}

std::vector<std::uint8_t> ReduceRows(int width, int height, int comps, const ImagePlacement& plan,
                                     const RowSource& next_row) {
  const AxisSpans across = AreaSpans(plan.width, plan.left, plan.origin_x, plan.scale_x, width);
  const AxisSpans down = AreaSpans(plan.height, plan.top, plan.origin_y, plan.scale_y, height);
  const std::size_t in_row = static_cast<std::size_t>(width) * comps;
  const std::size_t out_row = static_cast<std::size_t>(plan.width) * comps;
  std::vector<std::uint8_t> line(in_row);
  bool data_left = true;
  int read = 0;  // image rows read so far
  auto read_row = [&]() {
    if (data_left) data_left = next_row(line.data());
    if (!data_left) std::fill(line.begin(), line.end(), std::uint8_t{0xff});
    ++read;
  };
  // Image rows averaged across, held by row number modulo the longest
  // span: the rows a device row averages are consecutive.
  const std::size_t slots = static_cast<std::size_t>(down.most);
  std::vector<std::vector<float>> rows(slots, std::vector<float>(out_row));
  auto across_row = [&](int source) -> const float* {
    while (read <= source) {
      read_row();
      float* out = rows[static_cast<std::size_t>(read - 1) % slots].data();
      for (const Span& span : across.spans) {
        const float* weight = across.weights.data() + span.at;
        const std::uint8_t* in = line.data() + static_cast<std::size_t>(span.first) * comps;
        for (int c = 0; c < comps; ++c) {
          float sum = 0;
          for (int k = 0; k < span.count; ++k) sum += weight[k] * in[static_cast<std::size_t>(k) * comps + c];
          *out++ = sum;
        }
      }
    }
    return rows[static_cast<std::size_t>(source) % slots].data();
  };
  std::vector<std::uint8_t> out(out_row * static_cast<std::size_t>(plan.height));
  std::vector<float> sum(out_row);
  for (int y = 0; y < plan.height; ++y) {
    const Span& span = down.spans[static_cast<std::size_t>(y)];
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (int k = 0; k < span.count; ++k) {
      const float weight = down.weights[span.at + static_cast<std::size_t>(k)];
      const float* row = across_row(span.first + k);
      for (std::size_t x = 0; x < out_row; ++x) sum[x] += weight * row[x];
    }
    std::uint8_t* row = out.data() + out_row * static_cast<std::size_t>(y);
    for (std::size_t x = 0; x < out_row; ++x)
      row[x] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[x]), 0L, 255L));
  }
  while (read < height) read_row();
  return out;
}

}  // namespace pdfl::render
