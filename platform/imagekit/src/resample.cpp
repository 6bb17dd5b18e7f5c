// Resampling with separable filters: bilinear (triangle) and Lanczos-3.
#include <algorithm>
#include <cmath>

#include "image_access.h"

namespace imagekit {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Triangle(double x) {
  x = std::fabs(x);
  return x < 1 ? 1 - x : 0;
}

double Sinc(double x) { return x == 0 ? 1 : std::sin(kPi * x) / (kPi * x); }

double Lanczos3(double x) { return std::fabs(x) < 3 ? Sinc(x) * Sinc(x / 3) : 0; }

// For every output position, the source indices it reads (edge pixels
// repeated) and their normalised weights.
struct Contributions {
  std::vector<int> first;       // start into indices/weights per output
  std::vector<int> count;
  std::vector<int> indices;
  std::vector<double> weights;
};

Contributions Weigh(int srcSize, int dstSize, ResampleFilter filter) {
  const double scale = static_cast<double>(srcSize) / dstSize;
  // Shrinking widens the filter so every source pixel contributes.
  const double stretch = std::max(1.0, scale);
  const double support = (filter == ResampleFilter::Lanczos ? 3.0 : 1.0) * stretch;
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
      const double w = filter == ResampleFilter::Lanczos ? Lanczos3(d) : Triangle(d);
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

std::uint8_t ToByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

bool Image::Resample(int newWidth, int newHeight, ResampleFilter filter) {
  if (!IsValid() || !internal::SizeAcceptable(newWidth, newHeight)) return false;
  if (newWidth == width_ && newHeight == height_) return true;
  // Grey ramps stay one channel; everything else is filtered as colour.
  const bool grey = bpp_ == 8 && IsGrey();
  const int channels = (grey ? 1 : 3) + (HasAlpha() ? 1 : 0);
  const int colourChannels = grey ? 1 : 3;
  const Contributions horizontal = Weigh(width_, newWidth, filter);
  const Contributions vertical = Weigh(height_, newHeight, filter);
  // Horizontal pass into a float buffer of newWidth x height.
  std::vector<float> mid(static_cast<std::size_t>(newWidth) * height_ * channels);
  std::vector<double> rowSamples(static_cast<std::size_t>(width_) * channels);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      double* out = &rowSamples[static_cast<std::size_t>(x) * channels];
      const Rgb c = GetPixelColor(x, y);
      if (grey) {
        out[0] = c.red;
      } else {
        out[0] = c.red, out[1] = c.green, out[2] = c.blue;
      }
      if (channels > colourChannels) out[colourChannels] = AlphaGet(x, y);
    }
    for (int x = 0; x < newWidth; ++x)
      for (int ch = 0; ch < channels; ++ch) {
        double v = 0;
        for (int k = 0; k < horizontal.count[x]; ++k) {
          const int at = horizontal.first[x] + k;
          v += horizontal.weights[at] * rowSamples[static_cast<std::size_t>(horizontal.indices[at]) * channels + ch];
        }
        mid[(static_cast<std::size_t>(y) * newWidth + x) * channels + ch] = static_cast<float>(v);
      }
  }
  Image result;
  if (!result.Create(newWidth, newHeight, grey ? 8 : 24)) return false;
  if (HasAlpha()) result.AlphaCreate();
  for (int y = 0; y < newHeight; ++y) {
    std::uint8_t* row = result.Row(y);
    for (int x = 0; x < newWidth; ++x)
      for (int ch = 0; ch < channels; ++ch) {
        double v = 0;
        for (int k = 0; k < vertical.count[y]; ++k) {
          const int at = vertical.first[y] + k;
          v += vertical.weights[at] * mid[(static_cast<std::size_t>(vertical.indices[at]) * newWidth + x) * channels + ch];
        }
        const std::uint8_t b = ToByte(v);
        if (ch == colourChannels)
          result.AlphaSet(x, y, b);
        else if (grey)
          row[x] = b;
        else
          row[x * 3 + (2 - ch)] = b;  // DIB order: blue, green, red
      }
  }
  ImageAccess::TakePixels(*this, std::move(result));
  return true;
}

}  // namespace imagekit
