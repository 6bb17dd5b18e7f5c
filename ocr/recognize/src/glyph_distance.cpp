// The fine comparison of a glyph with one model: the model's box is fitted
// over the glyph, then its column profiles are aligned with the glyph's
// columns and its row profiles with the glyph's rows by a small elastic
// search, and the alignment costs are combined with the coarse figures.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ocr/model/document.h"
#include "glyph_distance_values.h"
#include "ocr/recognize/candidate_set.h"
#include "ocr/recognize/feature_variants.h"
#include "ocr/recognize/glyph_scoring.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/variant_choice.h"

namespace ocr {
namespace {

using recognize_internal::Fold;

// Four zone figures side by side, as two pairs (the processor's narrowest
// vectors). Each lane takes the same operations in the same order as a
// scalar figure would, so the lanes hold the scalar results to the bit;
// sums across the lanes are taken lane after lane.
using Pair = double __attribute__((vector_size(16)));
using PairBits = int64_t __attribute__((vector_size(16)));

struct Zones4 {
  Pair low, high;  // lanes 0 and 1, 2 and 3

  Zones4() = default;
  Zones4(double a, double b, double c, double e) : low{a, b}, high{c, e} {}
  Zones4(Pair l, Pair h) : low(l), high(h) {}
  double operator[](int k) const { return k < 2 ? low[k] : high[k - 2]; }
  void Set(int k, double v) {
    if (k < 2)
      low[k] = v;
    else
      high[k - 2] = v;
  }
  Zones4& operator+=(const Zones4& o) {
    low += o.low;
    high += o.high;
    return *this;
  }
};

inline Zones4 operator+(const Zones4& a, const Zones4& b) { return {a.low + b.low, a.high + b.high}; }
inline Zones4 operator-(const Zones4& a, const Zones4& b) { return {a.low - b.low, a.high - b.high}; }
inline Zones4 operator*(const Zones4& a, const Zones4& b) { return {a.low * b.low, a.high * b.high}; }

inline Zones4 Magnitude(const Zones4& v) {
  const PairBits mask = {INT64_MAX, INT64_MAX};
  return {reinterpret_cast<Pair>(reinterpret_cast<PairBits>(v.low) & mask),
          reinterpret_cast<Pair>(reinterpret_cast<PairBits>(v.high) & mask)};
}

// The lanes added from the first on, as a loop from 0 would add them.
inline double SumInOrder(const Zones4& v) { return ((v.low[0] + v.low[1]) + v.high[0]) + v.high[1]; }

inline Zones4 ProfileBytes(const uint8_t* p) {
  return Zones4(static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]),
                static_cast<double>(p[3]));
}

// One axis of the glyph: its lines (columns or rows) of the chosen variant.
struct GlyphAxis {
  const ZoneProfile* lines;
  const uint8_t* inkCounts;
  const float* centroids;
  int32_t count;
};

// The same axis of the model, its profile bytes already weighted.
struct ModelAxis {
  const uint8_t* profiles;  // 4 per line
  Zones4 weights;
  const uint8_t* inkCounts;
  const uint8_t* centroids;
  int32_t count;
};

struct Window {
  Zones4 s{0, 0, 0, 0};
  double inkCount = 0;
  double centroid = -1;
};

// A whole model line's share of a window: its weighted profile bytes and
// its centroid as a fraction. A window adds the same figures for each
// of its whole lines, and neighbouring windows share all but one line.
struct LineTerms {
  Zones4 s;
  double centroid;
  double inkCount;
  bool inked;
};

LineTerms WholeLine(const ModelAxis& m, int32_t line) {
  LineTerms t;
  t.s = ProfileBytes(m.profiles + 4 * line) * m.weights;
  t.centroid = m.centroids[line] / 255.0;
  t.inkCount = m.inkCounts[line];
  t.inked = m.inkCounts[line] != 0;
  return t;
}

// The model window ending at position j: lines j - n + 1 .. j - 1 whole and
// line j with weight f, lines outside the model contributing nothing. A
// whole line's terms come from `whole` (a weight of 1 changes no product).
template <typename Whole>
Window WindowAt(const ModelAxis& m, Whole&& whole, int32_t j, int32_t n, double f) {
  Window w;
  double weightSum = 0, inkSum = 0, centroidSum = 0, centroidWeight = 0;
  // Only the lines inside the model add anything; line j, the last, is
  // taken with weight f unless f is 1. The sums run in line order.
  const bool partial = f != 1.0 && j < m.count;
  const int32_t wholeEnd = partial ? j : std::min(j + 1, m.count);
  for (int32_t line = std::max(j - n + 1, 0); line < wholeEnd; ++line) {
    const LineTerms& t = whole(line);
    w.s += t.s;
    weightSum += 1.0;
    inkSum += t.inkCount;
    if (t.inked) {
      centroidSum += t.centroid;
      centroidWeight += 1.0;
    }
  }
  if (partial && j >= 0) {
    const double weight = f;
    const Zones4 weights4(weight, weight, weight, weight);
    w.s += weights4 * ProfileBytes(m.profiles + 4 * j) * m.weights;
    weightSum += weight;
    inkSum += weight * m.inkCounts[j];
    if (m.inkCounts[j] != 0) {
      centroidSum += weight * (m.centroids[j] / 255.0);
      centroidWeight += weight;
    }
  }
  w.inkCount = weightSum > 0 ? inkSum / weightSum : 0;
  w.centroid = centroidWeight > 0 ? centroidSum / centroidWeight : -1;
  return w;
}

size_t FourthRootIndex(double x) {
  x = std::min(1.0, std::max(0.0, x));
  return static_cast<size_t>(x * 65535);
}

// The windows of one alignment, kept by each thread between calls. Marks
// are stamps of the call that made them: a call moves the stamp on instead
// of clearing its marks. Reached through a call so that the thread's
// storage is looked up once per alignment, not at every use.
struct AlignScratch {
  std::vector<Window> windows;
  std::vector<LineTerms> lines;
  std::vector<double> jumps;
  std::vector<uint32_t> known, visited, lineKnown, jumpKnown;
  uint32_t stamp = 0;

  // Room for a call's marks (the records only grow), and the call's own
  // stamp.
  uint32_t Begin(size_t spanned, size_t modelLines, size_t jumpSizes) {
    Grow(windows, spanned);
    Grow(lines, modelLines);
    Grow(jumps, jumpSizes);
    Grow(known, spanned);
    Grow(visited, modelLines);
    Grow(lineKnown, modelLines);
    Grow(jumpKnown, jumpSizes);
    if (++stamp == 0) {
      // The stamps wrapped: older marks would read as this call's.
      for (std::vector<uint32_t>* marks : {&known, &visited, &lineKnown, &jumpKnown})
        std::fill(marks->begin(), marks->end(), 0);
      stamp = 1;
    }
    return stamp;
  }

 private:
  template <typename T>
  static void Grow(std::vector<T>& v, size_t size) {
    if (v.size() < size) v.resize(size);
  }
};

[[gnu::noinline]] AlignScratch& ThreadAlignScratch() {
  thread_local AlignScratch scratch;
  return scratch;
}

struct PassResult {
  double cost = kRejected;       // mean best cost per glyph line
  double largestDifference = 0;  // largest profile difference at a best position
  int32_t lastBest = 0;
  bool rejected = true;
};

// The elastic alignment of one axis. `offset` and `stretch` turn a glyph
// centroid into model terms (offset over the glyph's other size, glyph size
// over the model's ink size in glyph pixels). The pass gives up, rejected,
// once the mean cost of the lines so far exceeds `costLimit` or that and
// half the largest difference exceed `boundLimit`: the lines still to come
// only add to both.
PassResult AlignAxis(const GlyphAxis& g, const ModelAxis& m, double step, double offset, double stretch,
                     double countWeight, double costLimit, double boundLimit) {
  PassResult result;
  const int32_t width = g.count;
  const int32_t n = static_cast<int32_t>(step + 0.9999999999);
  double f = step - std::trunc(step);
  if (f == 0) f = 1;
  // The window at a model position does not depend on the glyph line, and
  // neighbouring glyph lines search overlapping positions: each window is
  // worked out once per call. Positions 1 - n .. count + n - 2 hold model
  // lines; past them a window is empty.
  const int32_t first = 1 - n;
  const int32_t spanned = std::max(m.count + 2 * n - 2, 0);
  const size_t modelLines = static_cast<size_t>(std::max(m.count, 0));
  // A step between two best positions spans at most the positions there are.
  const size_t jumpSizes = static_cast<size_t>(spanned) + 2;
  AlignScratch& scratch = ThreadAlignScratch();
  const uint32_t now = scratch.Begin(static_cast<size_t>(spanned), modelLines, jumpSizes);
  Window* const windows = scratch.windows.data();
  LineTerms* const lines = scratch.lines.data();
  double* const jumps = scratch.jumps.data();
  uint32_t* const known = scratch.known.data();
  uint32_t* const visited = scratch.visited.data();
  uint32_t* const lineKnown = scratch.lineKnown.data();
  uint32_t* const jumpKnown = scratch.jumpKnown.data();
  const Window empty;
  auto wholeLine = [&](int32_t line) -> const LineTerms& {
    if (lineKnown[line] != now) {
      lines[line] = WholeLine(m, line);
      lineKnown[line] = now;
    }
    return lines[line];
  };
  auto windowAt = [&](int32_t j) -> const Window& {
    const int32_t i = j - first;
    if (i < 0 || i >= spanned) return empty;
    if (known[i] != now) {
      windows[i] = WindowAt(m, wholeLine, j, n, f);
      known[i] = now;
    }
    return windows[i];
  };
  // The jump term of a change of step by `apart` positions, worked out once
  // per size.
  auto jumpOf = [&](int32_t apart) {
    const size_t k = static_cast<size_t>(apart);
    if (k >= jumpSizes) return 1.125 * std::fabs(static_cast<double>(apart)) / step;
    if (jumpKnown[k] != now) {
      jumps[k] = 1.125 * std::fabs(static_cast<double>(apart)) / step;
      jumpKnown[k] = now;
    }
    return jumps[k];
  };

  // The model lines visited so far. Neighbouring glyph lines' ranges
  // overlap, so their union is kept as one span; only when a range lies
  // apart from it are the span's lines marked one by one and the span
  // moved to the new range.
  int32_t spanFrom = 0, spanTo = 0;
  auto isVisited = [&](int32_t r) { return (r >= spanFrom && r < spanTo) || visited[r] == now; };

  double expected = 0, change = 0;
  bool havePrevious = false, havePreviousStep = false;
  int32_t previousBest = 0, previousStep = 0;
  Window previousBestSums;
  double total = 0;
  for (int32_t gi = 0; gi < width; ++gi) {
    const ZoneProfile& col = g.lines[gi];
    const double ink = col.totalInk;
    int32_t lo, hi;
    if (change < 1.3) {
      const double w = change / 1.3;
      const double pb = havePrevious ? previousBest : 0;
      lo = static_cast<int32_t>((1 - w) * (expected - 1.5 * step) + w * (pb - 1.5) + 0.5);
      hi = static_cast<int32_t>((1 - w) * (expected + 2.5 * step) + w * (pb + step + 1.5) + 0.5);
    } else {
      lo = static_cast<int32_t>(previousBest - 1.0);
      hi = static_cast<int32_t>(previousBest + step + 2.0);
    }
    if (lo <= -n) lo = 1 - n;
    if (hi >= n + m.count) hi = std::max(n + m.count - 1, lo + n);

    // A position reads the visited mark only of a model line left of it:
    // the line's whole range is visited at once.
    const int32_t from = std::max(lo, 0), to = std::min(hi, m.count);
    if (from < to) {
      if (spanFrom >= spanTo || (from <= spanTo && to >= spanFrom)) {
        spanFrom = spanFrom >= spanTo ? from : std::min(spanFrom, from);
        spanTo = std::max(spanTo, to);
      } else {
        for (int32_t r = spanFrom; r < spanTo; ++r) visited[r] = now;
        spanFrom = from;
        spanTo = to;
      }
    }
    // The line's own figures, the same at every position.
    const Zones4 zoneInk(col.zoneInk[0], col.zoneInk[1], col.zoneInk[2], col.zoneInk[3]);
    Zones4 lineChange(0, 0, 0, 0);
    if (gi >= 1) {
      const ZoneProfile& before = g.lines[gi - 1];
      // Differences in single precision, as the figures are kept.
      lineChange = Zones4(col.zoneInk[0] - before.zoneInk[0], col.zoneInk[1] - before.zoneInk[1],
                          col.zoneInk[2] - before.zoneInk[2], col.zoneInk[3] - before.zoneInk[3]);
    }
    const bool faint = ink < 0.002;
    const double glyphCentroid = (g.centroids[gi] - offset) * stretch;
    const double lineMass = width * ink;
    const double inkCount = g.inkCounts[gi];

    // The centroid term's step: the centroid's offset, weighed by the ink.
    auto rootAt = [&](const Window& win) {
      const double sumS = SumInOrder(win.s);
      double p = 0.5;
      if (!(sumS < 1e-10) && !faint) p = glyphCentroid - win.centroid;
      const double mass = std::min(1.0, std::max(lineMass, width * sumS));
      return FourthRootIndex(std::min(std::fabs(p), 1.0) * mass);
    };
    // The change term: the glyph line's change from the line before against
    // the window's change from the one a step back (the profile difference
    // on the first line and at the model's start).
    auto changeAt = [&](const Window& win, int32_t j, double d) {
      if (gi < 1 || j < n) return d;
      const int32_t r = std::min(j - n, m.count - 1);
      const Window& old = (r >= 0 && isVisited(r)) ? windowAt(r) : empty;
      return width * SumInOrder(Magnitude(lineChange - (win.s - old.s)));
    };

    // The cost is 8 D + the centroid term, then the change, jump and count
    // terms, summed in that order. The centroid and change terms are never
    // negative and rounded sums only grow with their terms, so a position
    // that the terms without them already price at the best cost or above
    // cannot win: its change is not worked out, nor, when the change makes
    // it so, its centroid term. Positions are scored as they are reached.
    double bestCost = kNone, bestD = kNone;
    int32_t bestPos = 0;
    const Window* bestWindow = &empty;
    bool scored = false;
    for (int32_t j = std::max(lo, lo + n - 1); j < hi; ++j) {
      const Window& win = windowAt(j);
      const double d = SumInOrder(Magnitude(zoneInk - win.s)) * width;
      double jump = 0;
      bool jumped = false;
      if (havePrevious) {
        const int32_t stepNow = j - previousBest;
        if (std::fabs(step - stepNow) > 1) {
          jumped = true;
          jump = havePreviousStep ? jumpOf(std::abs(previousStep - stepNow))
                                  : 1.125 * std::fabs(step - stepNow) / step;
        }
      }
      const bool countMismatch = std::fabs(inkCount - win.inkCount) >= 2.0;
      auto addTail = [&](double cost) {
        if (jumped) cost += jump;
        if (countMismatch) cost += countWeight * 2.2;
        return cost;
      };
      if (scored && addTail(8.0 * d) >= bestCost) continue;
      const double change = changeAt(win, j, d);
      if (scored && addTail(8.0 * d + change) >= bestCost) continue;
      const double cost = addTail(8.0 * d + 2 * FourthRootOfStep(rootAt(win)) + change);
      if (!scored || cost < bestCost) {
        scored = true;
        bestCost = cost;
        bestD = d;
        bestPos = j;
        bestWindow = &win;
      }
    }
    const Window bestSums = *bestWindow;
    // A line that drifts far off the model ends the comparison.
    const double difference = scored ? bestD : kNone;
    if (difference > result.largestDifference) {
      result.largestDifference = difference;
      if (difference > 2.35) return result;
    }
    total += bestCost;
    const double meanSoFar = total / width;
    if (meanSoFar > costLimit || meanSoFar + 0.5 * result.largestDifference > boundLimit) return result;
    const double dG = gi == 0 ? ink : SumInOrder(Magnitude(lineChange));
    const double dS = SumInOrder(Magnitude(bestSums.s - previousBestSums.s));
    if (havePrevious) {
      previousStep = bestPos - previousBest;
      havePreviousStep = true;
    }
    previousBest = bestPos;
    havePrevious = true;
    previousBestSums = bestSums;
    change = width * std::min(dG, dS);
    expected += step;
  }
  result.cost = width > 0 ? total / width : kRejected;
  result.lastBest = previousBest;
  result.rejected = width <= 0;
  return result;
}

double InkTolerance(const GlyphFeatures& v0) {
  const double d = v0.density;
  if (d <= 0.5001) return d <= 0.001 ? 1000.0 : 1 / (1 - (0.5 - d) * 2.0);
  const double r = v0.spreadY > 0 ? Fold(static_cast<double>(v0.spreadX) / v0.spreadY) : 1.0;
  if (r >= 2.0) return 1.0;
  return std::min(1.7, std::max(1.0, (1 / (1 - (d - 0.5001) * 2.0)) / r));
}

double Reject(ModelCandidate& c) {
  c.distance = kRejected;
  return kRejected;
}

}  // namespace

int32_t ChooseFeatureVariant(const GlyphFeatures& v, const GlyphModel& m) { return VariantChoice(v).Of(m); }

double GlyphDistance(const FeatureVariants& features, ModelCandidate& c, double cutOff, double ceiling) {
  const GlyphFeatures& v0 = features[0];
  const GlyphModel* model = c.model;
  if (!model) return Reject(c);
  const double glyphWidth = v0.width, glyphHeight = v0.height;
  c.box[0] = 0;
  c.box[1] = 0;
  c.box[2] = glyphWidth;
  c.box[3] = glyphHeight;
  c.inkDensity = v0.density;
  c.originX = c.originY = 0;
  const double area0 = glyphWidth * glyphHeight;

  if (c.featureIndex < 0) c.featureIndex = ChooseFeatureVariant(v0, *model);
  const int32_t bits = c.featureIndex;
  const GlyphFeatures& v = features[bits];
  double leftShift = 0, topShift = 0;
  if (bits & 1) {
    c.box[1] = -1;
    c.originX = -1;
    leftShift = -1;
  }
  if (bits & 2) {
    c.box[0] = -1;
    c.originY = -1;
    topShift = -1;
  }
  if (model->modelFigure == 0 || v.density == 0 || v.width == 0 || v.height == 0) return Reject(c);
  if (v.spreadX == 0 || v.spreadY == 0 || model->extentFigure == 0 || model->auxFigure == 0) return Reject(c);
  if (model->inkWidth == 0 || model->inkHeight == 0 || !model->columnProfiles || !model->rowProfiles) return Reject(c);

  if (c.inkMismatch + 1 > InkTolerance(v0) * 1.5) return Reject(c);

  const double sx = model->extentFigure / static_cast<double>(v.spreadX);
  const double sy = model->auxFigure / static_cast<double>(v.spreadY);

  const double dx0 = v.centreX - model->referenceX * v.spreadX / static_cast<double>(model->extentFigure);
  const double dx = std::min(0.5, std::max(-0.5, dx0));
  c.box[1] += dx;
  const double xr = model->inkWidth * v.spreadX / static_cast<double>(model->extentFigure);
  c.box[2] = std::min(glyphWidth + 0.5, std::max(glyphWidth - 0.5, xr + dx + leftShift));
  c.scaleX = v.spreadX;
  c.originX += v.centreX;

  const double dy0 = v.centreY - model->referenceY * v.spreadY / static_cast<double>(model->auxFigure);
  const double dy = std::min(1.0, std::max(-1.0, dy0));
  c.box[0] += dy;
  const double yr = model->inkHeight * v.spreadY / static_cast<double>(model->auxFigure);
  c.box[3] = yr + dy + topShift;
  c.scaleY = v.spreadY;
  c.originY += v.centreY;

  const double countWeight = (v0.density > 0.7 && v.width < 1.4 * v.height && v.height < 1.4 * v.width) ? 0.0 : 1.0;

  const double norm = static_cast<double>(model->inkWidth) * model->inkHeight * model->modelFigure;
  ModelAxis columns{model->columnProfiles,
                    {},
                    model->columnInkCounts,
                    model->columnCentroids,
                    static_cast<int32_t>(model->modelWidth)};
  ModelAxis rows{
      model->rowProfiles, {}, model->rowInkCounts, model->rowCentroids, static_cast<int32_t>(model->modelHeight)};
  for (int k = 0; k < 4; ++k) {
    columns.weights.Set(k, model->columnNormalisers[k] / norm);
    rows.weights.Set(k, model->rowNormalisers[k] / norm);
  }
  if (!columns.inkCounts || !columns.centroids || !rows.inkCounts || !rows.centroids) return Reject(c);

  const char16_t code = CodeOf(model);
  const double slack = (code == 'w' || code == 'W') ? 1.25 : 1.0;
  // The distance's terms are never negative: what the coarse terms and the
  // passes so far add up to bounds it from below. The sums behind the bound
  // are taken in another order than the distance's, hence the margin.
  const double coarseTerms = c.inkMismatch * 0.45 + c.zoneDistance * 1.5 + c.aspectMismatch * 0.5;
  const double ceilingTerms = ceiling < kNone ? ceiling * 62.6 / 0.85 * (1 + 1e-9) + 1e-9 : kNone;

  const GlyphAxis glyphColumns{v.columns, v.columnRuns, v.columnCentre, v.width};
  const GlyphAxis glyphRows{v.rows, v.rowRuns, v.rowCentre, v.height};
  const PassResult colPass =
      AlignAxis(glyphColumns, columns, sx, dy0 / v.height, yr > 0 ? v.height / yr : 1.0, countWeight,
                cutOff * slack, ceilingTerms - coarseTerms);
  if (colPass.rejected) return Reject(c);
  double p = colPass.cost;
  double unreached = 0;
  for (int32_t j = static_cast<int32_t>(colPass.lastBest + sx); j < columns.count; ++j) {
    if (j < 0) continue;
    for (int k = 0; k < 4; ++k) unreached += columns.profiles[4 * j + k] * columns.weights[k];
  }
  p += 8.0 * unreached;

  if (p > cutOff * slack) return Reject(c);
  c.partial = p;

  const double rowBudget = ceilingTerms - coarseTerms - p - 0.5 * colPass.largestDifference;
  const PassResult rowPass =
      AlignAxis(glyphRows, rows, sy, dx0 / v.width, xr > 0 ? v.width / xr : 1.0, countWeight, kNone, rowBudget);
  if (rowPass.rejected) return Reject(c);

  double distance = (c.inkMismatch * 0.45 + c.zoneDistance * 1.5 + rowPass.cost + p +
                     (colPass.largestDifference + rowPass.largestDifference) * 0.5 + c.aspectMismatch * 0.5) *
                    0.85 / 62.6;
  if (std::isnan(distance)) distance = kRejected;
  c.distance = distance;
  const double fitted = (c.box[2] - c.box[1]) * (c.box[3] - c.box[0]);
  if (fitted > 0) c.inkDensity = static_cast<float>(c.inkDensity * area0 / fitted);
  return distance;
}

}  // namespace ocr
