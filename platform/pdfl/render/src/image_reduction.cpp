#include "pdfl/render/image_reduction.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pdfl::render {

namespace {

// The image pixels each device pixel averages along one axis: `most` of
// them from firsts[i], with their weights from i x most on. Spans shorter
// than the longest are padded with weights of zero, which keeps the inner
// loops of one length.
struct AxisSpans {
  std::vector<int> firsts;
  std::vector<float> weights;
  int most = 1;
};

// Shares below this are rounding left over at a pixel's edge.
constexpr double kLeastShare = 1e-6;

AxisSpans AreaSpans(int out_size, int out_start, double origin, double scale, int in_size) {
  // Each device pixel's shares, unpadded.
  std::vector<std::vector<std::pair<int, float>>> shares(static_cast<std::size_t>(out_size));
  AxisSpans axis;
  for (int i = 0; i < out_size; ++i) {
    // The device pixel's edges in image pixels, cut to the image.
    const double u0 = std::clamp((out_start + i - origin) / scale, 0.0, static_cast<double>(in_size));
    const double u1 = std::clamp((out_start + i + 1 - origin) / scale, 0.0, static_cast<double>(in_size));
    std::vector<std::pair<int, float>>& pixel = shares[static_cast<std::size_t>(i)];
    if (u1 - u0 > kLeastShare) {
      const int last = std::min(in_size - 1, static_cast<int>(std::ceil(u1)) - 1);
      for (int k = static_cast<int>(std::floor(u0)); k <= last; ++k) {
        const double share = (std::min(u1, k + 1.0) - std::max(u0, static_cast<double>(k))) / (u1 - u0);
        if (share >= kLeastShare) pixel.emplace_back(k, static_cast<float>(share));
      }
    }
    // A device pixel that rounding put just outside the image: the
    // nearest image pixel.
    if (pixel.empty()) pixel.emplace_back(std::clamp(static_cast<int>(std::floor(u0)), 0, in_size - 1), 1.0f);
    axis.most = std::max(axis.most, static_cast<int>(pixel.size()));
  }
  const std::size_t most = static_cast<std::size_t>(axis.most);
  axis.firsts.resize(shares.size());
  axis.weights.assign(shares.size() * most, 0.0f);
  for (std::size_t i = 0; i < shares.size(); ++i) {
    // Padded at the end, or at the start where the image ends first.
    const int first = std::min(shares[i].front().first, in_size - axis.most);
    axis.firsts[i] = first;
    for (const auto& [k, share] : shares[i]) axis.weights[i * most + static_cast<std::size_t>(k - first)] = share;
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
  const std::size_t taps = static_cast<std::size_t>(across.most);
  std::vector<std::vector<float>> rows(slots, std::vector<float>(out_row));
  auto across_row = [&](int source) -> const float* {
    while (read <= source) {
      read_row();
      float* out = rows[static_cast<std::size_t>(read - 1) % slots].data();
      for (std::size_t x = 0; x < across.firsts.size(); ++x) {
        const float* weight = across.weights.data() + x * taps;
        const std::uint8_t* in = line.data() + static_cast<std::size_t>(across.firsts[x]) * comps;
        for (int c = 0; c < comps; ++c) {
          float sum = 0;
          for (std::size_t k = 0; k < taps; ++k) sum += weight[k] * in[k * comps + c];
          *out++ = sum;
        }
      }
    }
    return rows[static_cast<std::size_t>(source) % slots].data();
  };
  std::vector<std::uint8_t> out(out_row * static_cast<std::size_t>(plan.height));
  std::vector<float> sum(out_row);
  for (int y = 0; y < plan.height; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (std::size_t k = 0; k < slots; ++k) {
      const float weight = down.weights[static_cast<std::size_t>(y) * slots + k];
      if (weight == 0) continue;
      const float* row = across_row(down.firsts[static_cast<std::size_t>(y)] + static_cast<int>(k));
      for (std::size_t x = 0; x < out_row; ++x) sum[x] += weight * row[x];
    }
    // Weights and samples are never negative.
    std::uint8_t* row = out.data() + out_row * static_cast<std::size_t>(y);
    for (std::size_t x = 0; x < out_row; ++x) row[x] = static_cast<std::uint8_t>(std::min(sum[x] + 0.5f, 255.0f));
  }
  while (read < height) read_row();
  return out;
}

}  // namespace pdfl::render
