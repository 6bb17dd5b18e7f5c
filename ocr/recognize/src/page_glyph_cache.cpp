#include "ocr/recognize/page_glyph_cache.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "ocr/api/threading.h"
#include "ocr/page/image.h"
#include "ocr/page/image_view.h"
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
  FeatureZones(features, sample.zones);
  sample.cellSize = a;
  sample.gridWidth = (s * w + a - 1) / a;
  sample.gridHeight = (s * h + a - 1) / a;
  sample.grid.assign(static_cast<size_t>(sample.gridWidth) * sample.gridHeight, 0.0f);

  const double n = static_cast<double>(w) * h * FeatureDensity(features);
  const double contrast = view.maxContrast > 0 ? view.maxContrast : 255.0;
  const double floorInk = std::max(view.threshold / contrast, kMinInkContrast);
  double umax = 0;
  if (n > 0) {
    for (int32_t y = view.rectangle.top; y <= view.rectangle.bottom; ++y) {
      for (int32_t x = view.rectangle.left; x <= view.rectangle.right; ++x) {
        const double u = GrayDistance(view.image->GetPixel(x, y), view.background) / contrast;
        if (!(u > floorInk)) continue;
        umax = std::max(umax, u);
        const int32_t gx = s * (x - view.rectangle.left), gy = s * (y - view.rectangle.top);
        if (s == 1) {
          sample.grid[static_cast<size_t>(gy / a) * sample.gridWidth + gx / a] += static_cast<float>(u / n);
          continue;
        }
        const float part = static_cast<float>(u / (n * 4.0));
        for (int32_t dy = 0; dy < 2; ++dy)
          for (int32_t dx = 0; dx < 2; ++dx)
            sample.grid[static_cast<size_t>((gy + dy) / a) * sample.gridWidth + (gx + dx) / a] += part;
      }
    }
  }
  const double scale2 = static_cast<double>(view.scale) * view.scale;
  sample.normalizer = static_cast<float>((umax > 0 ? n / umax : n) / scale2);
  float cx = 0, cy = 0, sx = 0, sy = 0;
  FeatureCentre(features, cx, cy);
  FeatureSpread(features, sx, sy);
  sample.centerX = static_cast<float>(s) * cx / a;
  sample.centerY = static_cast<float>(s) * cy / a;
  sample.spreadX = sx / view.scale;
  sample.spreadY = sy / view.scale;
  PrepareGlyphSample(sample);
  return sample;
}

namespace {

float GridAt(const GlyphSample& g, int32_t col, int32_t row) {
  if (col < 0 || row < 0 || col >= g.gridWidth || row >= g.gridHeight) return 0.0f;
  return g.grid[static_cast<size_t>(row) * g.gridWidth + col];
}

bool OutOfSize(float cached, float glyph) {
  const double r = static_cast<double>(cached) / glyph;
  return (r > 1.15 || r < 0.85) && std::fabs(static_cast<double>(cached) - glyph) > 0.2;
}

}  // namespace

double GlyphSampleDistance(const std::shared_ptr<GlyphSample>* samples, const GlyphSample& c, int32_t count) {
  if (count < 1 || !samples[0]) return 1.0;
  const int32_t c0 = samples[0]->cellSize;
  if (c.cellSize < c0 || c.cellSize >= c0 + count || c.grid.empty()) return 1.0;
  const GlyphSample* q = samples[c.cellSize - c0].get();
  if (!q || q->grid.empty()) return 1.0;
  if (OutOfSize(c.spreadX, q->spreadX) || OutOfSize(c.spreadY, q->spreadY)) return kSizeGateDistance;
  const double dx0 = static_cast<double>(q->centerX) - c.centerX;
  const double dy0 = static_cast<double>(q->centerY) - c.centerY;
  const int32_t cw = c.gridWidth, ch = c.gridHeight;
  // The cached glyph's ink below each row: what the rows not yet compared
  // can still take off (or add to) a placement's score.
  std::vector<double> ownInk;
  if (!c.Prepared()) ownInk = InkFromRow(c);
  const std::vector<double>& inkBelow = c.Prepared() ? c.inkBelow : ownInk;
  // A column's (and a row's) bilinear cells and weight are the same across
  // the grid: found once per placement.
  struct Tap {
    int32_t cell;
    double weight;
  };
  std::vector<Tap> tapX(static_cast<size_t>(cw)), tapY(static_cast<size_t>(ch));
  auto tap = [](double at) {
    const double whole = std::floor(at);
    return Tap{static_cast<int32_t>(whole), at - whole};
  };
  static const int32_t kSteps[3] = {0, 1, -1};
  double best = 2.0;
  for (int32_t i : kSteps) {
    for (int32_t j : kSteps) {
      const double dx = dx0 + 0.15 * i, dy = dy0 + 0.15 * j;
      for (int32_t l = 0; l < cw; ++l) tapX[static_cast<size_t>(l)] = tap(l + dx);
      for (int32_t m = 0; m < ch; ++m) tapY[static_cast<size_t>(m)] = tap(m + dy);
      // Only a score below the best counts; before there is one, a score
      // matters up to the size gate, and whether it is below 2. A placement
      // settled before its last row scores its lower bound.
      const double giveUp = best < 2.0 ? best : kSizeGateDistance;
      const double ceiling = best < 2.0 ? kNoFigure : 2.0;
      double sum = 0, total = 0, score = kNoFigure;
      for (int32_t m = 0; m < ch && score == kNoFigure; ++m) {
        const Tap& ty = tapY[static_cast<size_t>(m)];
        for (int32_t l = 0; l < cw; ++l) {
          const Tap& tx = tapX[static_cast<size_t>(l)];
          const double tX = tx.weight, tY = ty.weight;
          const double v = (1 - tX) * (1 - tY) * GridAt(*q, tx.cell, ty.cell) +
                           tX * (1 - tY) * GridAt(*q, tx.cell + 1, ty.cell) +
                           (1 - tX) * tY * GridAt(*q, tx.cell, ty.cell + 1) +
                           tX * tY * GridAt(*q, tx.cell + 1, ty.cell + 1);
          sum += std::fabs(v - c.grid[static_cast<size_t>(m) * cw + l]);
          total += v;
        }
        const double left = inkBelow[static_cast<size_t>(m) + 1];
        const double least = sum + (1 - total) - left;
        if (m + 1 < ch && least > giveUp + 1e-9 && least + 2 * left < ceiling - 1e-9) score = least;
      }
      if (score == kNoFigure) score = sum + (1 - total);
      if (score < best) {
        best = score;
        if (score > kSizeGateDistance) return score * 0.5;
      }
    }
  }
  return best * 0.5;
}

PageGlyphCache::PageGlyphCache(OMultiThreadedAPI* threads)
    : entries_(kMaxEntries + 1), zoneIndex_(std::make_unique<HistogramIndex>()), threads_(threads) {
  zoneIndex_->Reset();
}

PageGlyphCache::~PageGlyphCache() { zoneIndex_->Free(); }

int32_t PageGlyphCache::Count() const {
  std::shared_lock<std::shared_mutex> hold(entriesLock_);
  return count_;
}

std::vector<CharHypothesis> PageGlyphCache::ReadingsOf(int32_t entry) const {
  std::shared_lock<std::shared_mutex> hold(entriesLock_);
  if (entry < 0 || entry >= count_) return {};
  return entries_[entry].hypotheses;
}

std::shared_ptr<GlyphSample> PageGlyphCache::SampleOf(int32_t entry) const {
  std::shared_lock<std::shared_mutex> hold(entriesLock_);
  if (entry < 0 || entry >= count_) return nullptr;
  return entries_[entry].sample;
}

std::vector<double> InkFromRow(const GlyphSample& sample) {
  const int32_t w = sample.gridWidth, h = sample.gridHeight;
  std::vector<double> ink(static_cast<size_t>(std::max(h, 0)) + 1, 0.0);
  for (int32_t m = h - 1; m >= 0; --m) {
    double row = 0;
    for (int32_t l = 0; l < w; ++l) row += sample.grid[static_cast<size_t>(m) * w + l];
    ink[static_cast<size_t>(m)] = ink[static_cast<size_t>(m) + 1] + row;
  }
  return ink;
}

void PrepareGlyphSample(GlyphSample& sample) {
  const int32_t w = std::max(sample.gridWidth, 0), h = std::max(sample.gridHeight, 0);
  if (sample.grid.size() < static_cast<size_t>(w) * h) {
    sample.inkBelow.clear();
    sample.cornerInk.clear();
    return;
  }
  sample.inkBelow = InkFromRow(sample);
  const size_t stride = static_cast<size_t>(w) + 1;
  sample.cornerInk.assign(stride * (static_cast<size_t>(h) + 1), 0.0);
  for (int32_t m = 0; m < h; ++m) {
    double row = 0;
    for (int32_t l = 0; l < w; ++l) {
      row += sample.grid[static_cast<size_t>(m) * w + l];
      sample.cornerInk[(m + 1) * stride + l + 1] = sample.cornerInk[m * stride + l + 1] + row;
    }
  }
}

void PageGlyphCache::Heads(std::vector<CachedGlyphHead>& out) const {
  std::shared_lock<std::shared_mutex> hold(entriesLock_);
  out.resize(static_cast<size_t>(count_));
  for (int32_t i = 0; i < count_; ++i) {
    const CachedGlyph& e = entries_[i];
    CachedGlyphHead& head = out[static_cast<size_t>(i)];
    head = CachedGlyphHead();
    head.sample = e.sample.get();
    if (!e.hypotheses.empty() && !e.hypotheses[0].glyphMatches.empty()) {
      head.shapeDistance = e.hypotheses[0].glyphMatches[0].shapeDistance;
      head.model = e.hypotheses[0].glyphMatches[0].model;
    }
  }
}

int32_t PageGlyphCache::Find(const std::shared_ptr<GlyphSample>* samples, int32_t count,
                             std::vector<CacheMatch>& matches) {
  if (count < 1 || !samples[0]) {
    ++misses_;
    return -1;
  }
  std::shared_lock<std::shared_mutex> hold(entriesLock_);
  std::vector<uint8_t> candidate(static_cast<size_t>(count_), 1);
  // Entries outside the zone window of any zone are no candidates.
  const float* z = samples[0]->zones;
  auto drop = [&](HistogramRange range) {
    for (int32_t k = 0; k < range.size; ++k) {
      const int32_t id = range.first[k].modelId;
      if (id >= 0 && id < count_) candidate[id] = 0;
    }
  };
  for (int32_t zone = 0; zone < HistogramIndex::kZones; ++zone) {
    drop(zoneIndex_->FindAtLeast(zone, static_cast<float>(z[zone] + kZoneWindow)));
    const float low = static_cast<float>(z[zone] - kZoneWindow);
    if (low >= 0) drop(zoneIndex_->FindAtMost(zone, low));
  }
  double best = 1.0;
  for (int32_t i = 0; i < count_; ++i) {
    if (!candidate[i] || !entries_[i].sample) continue;
    const double d = GlyphSampleDistance(samples, *entries_[i].sample, count);
    if (!(d < kCloseDistance)) continue;
    matches.push_back({i, d});
    if (!(d < best)) continue;
    best = d;
    const std::vector<CharHypothesis>& hs = entries_[i].hypotheses;
    if (hs.empty() || hs[0].glyphMatches.empty() || !hs[0].glyphMatches[0].model) continue;
    const GlyphMatch& m = hs[0].glyphMatches[0];
    double factor = 1.0;
    const double f = m.modelFigure;
    if (f > 0.5) {
      const double bw = hs[0].box.right - hs[0].box.left, bh = hs[0].box.bottom - hs[0].box.top;
      double q = bw > 0 ? bh / bw : 0;
      if (q > 0 && q < 1) q = 1 / q;
      if (q > 0 && q < 2.0) factor = std::min(1.0, q * (1 - 2.0 * (f - 0.5)));
    }
    if (factor * (MatchAllowance(m.model) * 0.125) > d) return static_cast<int32_t>(matches.size()) - 1;
  }
  ++misses_;
  return -1;
}

int32_t PageGlyphCache::Add(const std::shared_ptr<GlyphSample>& sample, const std::vector<CharHypothesis>& hypotheses) {
  if (!sample || hypotheses.empty() || hypotheses[0].glyphMatches.empty()) return -1;
  const GlyphMatch& first = hypotheses[0].glyphMatches[0];
  const char16_t code = CodeOf(first.model);
  if (code == 'm' && ModelInkDensity(first.model) > 0.75 && first.shapeDistance > kDistanceStrict * 0.956) return -1;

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
    } else {
      bySample_[sample.get()] = count_;
      entries_[count_] = CachedGlyph{sample, hypotheses, 0};
      zoneIndex_->Add(sample->zones, count_);
      ++count_;
    }
  }
  if (threads_) threads_->Unlock(kCacheLock);
  return result;
}

}  // namespace ocr
