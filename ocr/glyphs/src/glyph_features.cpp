#include "ocr/glyphs/glyph_features.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ocr/model/image.h"
#include "ocr/model/image_view.h"

namespace ocr {
namespace {

// Variation of a profile: the sum of the square roots of the swings between
// its extrema, counting only swings above the relative threshold q.
struct Variation {
  double q;
  double a = 0;  // level of the last extremum
  double b = 0;  // previous value
  double sum = 0;
  void Step(double r) {
    if (std::fabs(b - a) > q && ((a < b && r < b) || (b < a && b < r))) {
      sum += std::sqrt(std::fabs(a - b));
      a = b;
    }
    b = r;
  }
  double Close() {
    Step(0.0);
    if (a > q) sum += std::sqrt(a);
    return sum;
  }
};

// Ink runs along a line: a run starts at a pixel above half the largest
// contrast and ends where the contrast falls to half the run's peak.
struct Runs {
  double half;
  bool inRun = false;
  bool inGap = true;
  double halfPeak = -0.5;  // half the run's peak, which every pixel is compared with
  int count = 0;
  void Step(int v, bool ink) {
    if (ink && (inGap || !inRun)) {
      if (v > half && !inRun) {
        ++count;
        inRun = true;
        halfPeak = 0.5 * v;
      }
      inGap = false;
    }
    if (v <= halfPeak) {
      inGap = true;
      inRun = false;
    }
  }
  uint8_t Stored() const { return static_cast<uint8_t>(std::min(2 * count, 255)); }
};

// The mean distance from the centre over a pixel: a pixel that straddles
// the centre is nearer on average than its middle.
double Spread(double d) { return d >= 0.5 ? d : ((d + 0.5) * (d + 0.5) + (0.5 - d) * (0.5 - d)) * 0.5; }

// The lengths of [p, p + 1) lying in the four zones cut at b[0..2] (p is a
// pixel's edge: the outer zones are open). Zone by zone, with no table of
// ends to build: this runs for every line of every box measured.
void Overlaps(double p, const double b[3], double f[4]) {
  const double end = p + 1.0;
  f[0] = std::max(0.0, std::min(end, b[0]) - p);
  f[1] = std::max(0.0, std::min(end, b[1]) - std::max(p, b[0]));
  f[2] = std::max(0.0, std::min(end, b[2]) - std::max(p, b[1]));
  f[3] = std::max(0.0, end - std::max(p, b[2]));
}

// The zones a pixel line [p, p + 1) overlaps on one grid, with the lengths:
// at most four, in zone order, none of length 0.
struct ZoneShares {
  int count = 0;
  int zone[4];
  double length[4];
  void Set(double p, const double b[3]) {
    double f[4];
    Overlaps(p, b, f);
    // Every zone is written at the next place, which only one with a
    // length moves on: no branch on lengths that change from line to line.
    count = 0;
    for (int i = 0; i < 4; ++i) {
      zone[count] = i;
      length[count] = f[i];
      count += f[i] > 0;
    }
  }
};

// The part of a box that is measured (within the image and the record's
// room), where its pixels' ink is read from, and the ink thresholds.
struct Frame {
  int32_t T = 0, L = 0, R = -1, B = -1, W = 0, H = 0;
  double M = 0, t = 0, q = 0;
  const int* origin = nullptr;
  size_t pitch = 0;
  int At(int32_t x, int32_t y) const { return origin[static_cast<size_t>(y - T) * pitch + (x - L)]; }
};

// False when nothing of the box can be measured. Each pixel's ink is read
// once, for every pass over it; a box inside ink read before for the same
// view is not read again.
bool FrameOf(Frame& f, const ImageView& view, const ORect& box, const GlyphInk* shared) {
  const OImage* image = view.image;
  if (!image || !image->HasPixels()) return false;
  f.T = std::max(box.top, 0);
  f.L = std::max(box.left, 0);
  f.R = std::min({box.right, image->width - 1, f.L + kMaxFeatureSpan - 1});
  f.B = std::min({box.bottom, image->height - 1, f.T + kMaxFeatureSpan - 1});
  if (f.R < f.L || f.B < f.T) return false;
  f.W = f.R - f.L + 1;
  f.H = f.B - f.T + 1;
  f.M = view.maxContrast;
  if (!(f.M > 0)) return false;
  f.t = std::max(view.threshold, kMinInkContrast * f.M);
  f.q = f.t / f.M;
  thread_local std::vector<int> pixels;
  if (shared && shared->Covers(view, f.T, f.L, f.B, f.R)) {
    f.origin = shared->At(f.L, f.T);
    f.pitch = shared->Pitch();
    return true;
  }
  pixels.resize(static_cast<size_t>(f.W) * f.H);
  for (int32_t y = f.T; y <= f.B; ++y) {
    int* row = &pixels[static_cast<size_t>(y - f.T) * f.W];
    for (int32_t x = f.L; x <= f.R; ++x) row[x - f.L] = GrayDistance(image->GetPixel(x, y), view.background);
  }
  f.origin = pixels.data();
  f.pitch = static_cast<size_t>(f.W);
  return true;
}

// A pixel's distances from the centre depend on its column and its row
// alone: the rows' are tabled once per box (the thread's table).
const double* RowSpreads(int32_t H, double centreY) {
  thread_local std::vector<double> rowSpread;
  rowSpread.resize(static_cast<size_t>(H));
  for (int32_t k = 0; k < H; ++k) rowSpread[static_cast<size_t>(k)] = Spread(std::fabs(k - centreY + 0.5));
  return rowSpread.data();
}

// A pixel's ink into a 4 x 4 grid, through the zones its column and its row
// overlap.
inline void AddToGrid(double* cells, const ZoneShares& column, const ZoneShares& row, int v) {
  for (int a = 0; a < column.count; ++a) {
    const int i = column.zone[a];
    const double fi = column.length[a];
    for (int b = 0; b < row.count; ++b) cells[4 * i + row.zone[b]] += fi * row.length[b] * v;
  }
}

// Zone boundaries: box quarters (grid 0), around the ink centre (grid 1),
// and their means (grid 2).
void ZoneBounds(const Frame& f, double centreX, double centreY, double sx, double sy, double bx[3][3],
                double by[3][3]) {
  for (int i = 0; i < 3; ++i) {
    bx[0][i] = f.L + f.W * (i + 1) / 4.0;
    by[0][i] = f.T + f.H * (i + 1) / 4.0;
  }
  bx[1][0] = f.L + centreX - sx, bx[1][1] = f.L + centreX, bx[1][2] = f.L + centreX + sx;
  by[1][0] = f.T + centreY - sy, by[1][1] = f.T + centreY, by[1][2] = f.T + centreY + sy;
  for (int i = 0; i < 3; ++i) {
    bx[2][i] = (bx[0][i] + bx[1][i]) / 2;
    by[2][i] = (by[0][i] + by[1][i]) / 2;
  }
}

void Measure(GlyphFeatures& record, const ImageView& view, const ORect& box, const GlyphInk* shared) {
  std::fill(std::begin(record.boxZones), std::end(record.boxZones), 0.0f);
  std::fill(std::begin(record.centreZones), std::end(record.centreZones), 0.0f);
  record.spreadX = record.spreadY = 0;
  record.density = 0;
  record.width = record.height = 0;

  Frame frame;
  if (!FrameOf(frame, view, box, shared)) return;
  const int32_t T = frame.T, L = frame.L, R = frame.R, B = frame.B, W = frame.W, H = frame.H;
  const double M = frame.M, t = frame.t, q = frame.q;
  // Only the record's first W columns and H rows are measured and read.
  std::memset(record.columns, 0, sizeof(ZoneProfile) * static_cast<size_t>(W));
  std::memset(record.rows, 0, sizeof(ZoneProfile) * static_cast<size_t>(H));
  const double centreX = record.centreX, centreY = record.centreY;
  auto inkAt = [&frame](int32_t x, int32_t y) { return frame.At(x, y); };

  // Column pass.
  const double* spreadOfRow = RowSpreads(H, centreY);
  int64_t totalInk = 0;
  double totalWeight = 0, spreadX = 0, spreadY = 0;
  for (int32_t x = L; x <= R; ++x) {
    const int32_t c = x - L;
    const double columnSpread = Spread(std::fabs(c - centreX + 0.5));
    Variation variation{q};
    Runs runs{0.5 * M};
    int64_t ink = 0;
    double moment = 0, weight = 0;
    for (int32_t y = T; y <= B; ++y) {
      const int32_t k = y - T;
      const int v = inkAt(x, y);
      const double r = v / M;
      variation.Step(r);
      const bool isInk = v > t;
      if (isInk) {
        ink += v;
        moment += k * r;
        weight += r;
        spreadX += columnSpread * r;
        spreadY += spreadOfRow[k] * r;
      }
      runs.Step(v, isInk);
    }
    record.columnVariation[c] = static_cast<float>(variation.Close());
    record.columns[c].totalInk = static_cast<float>(ink);
    record.columnDensity[c] = static_cast<float>(ink / M / H);
    record.columnRuns[c] = runs.Stored();
    record.columnCentre[c] = weight == 0 ? 0.5f : static_cast<float>((moment / weight + 0.5) / H);
    totalInk += ink;
    totalWeight += weight;
  }
  record.density = static_cast<float>(totalInk / (static_cast<double>(W) * H * M));
  if (totalWeight > 0) {
    spreadX /= totalWeight;
    spreadY /= totalWeight;
  }
  record.spreadX = static_cast<float>(spreadX);
  record.spreadY = static_cast<float>(spreadY);

  double bx[3][3], by[3][3];
  ZoneBounds(frame, centreX, centreY, record.spreadX, record.spreadY, bx, by);

  // A column's overlaps with the zones are the same on every row; a pixel
  // lies in one or two zones of each grid, so only those are visited.
  thread_local std::vector<ZoneShares> columnShares;
  columnShares.resize(static_cast<size_t>(W) * 3);
  for (int32_t x = L; x <= R; ++x)
    for (int n = 0; n < 3; ++n) columnShares[static_cast<size_t>(x - L) * 3 + n].Set(x, bx[n]);
  const ZoneShares* sharesOfColumn = columnShares.data();

  // Row pass. Each zone sum gathers the pixels in the same order, and each
  // term is the same product, as when every zone pair was tried.
  double grid[2][16] = {};
  for (int32_t y = T; y <= B; ++y) {
    const int32_t k = y - T;
    Variation variation{q};
    Runs runs{0.5 * M};
    int64_t ink = 0;
    double moment = 0, weight = 0;
    ZoneShares g[3];
    for (int n = 0; n < 3; ++n) g[n].Set(y, by[n]);
    float* rowZones = record.rows[k].zoneInk;
    for (int32_t x = L; x <= R; ++x) {
      const int32_t c = x - L;
      const int v = inkAt(x, y);
      const double r = v / M;
      variation.Step(r);
      const bool isInk = v > t;
      if (isInk) {
        ink += v;
        moment += c * r;
        weight += r;
        const ZoneShares* f = sharesOfColumn + static_cast<size_t>(c) * 3;
        for (int n = 0; n < 2; ++n) AddToGrid(grid[n], f[n], g[n], v);
        for (int a = 0; a < f[2].count; ++a) rowZones[f[2].zone[a]] += static_cast<float>(f[2].length[a] * v);
        float* columnZones = record.columns[c].zoneInk;
        for (int b = 0; b < g[2].count; ++b) columnZones[g[2].zone[b]] += static_cast<float>(g[2].length[b] * v);
      }
      runs.Step(v, isInk);
    }
    record.rowVariation[k] = static_cast<float>(variation.Close());
    record.rows[k].totalInk = static_cast<float>(ink);
    record.rowDensity[k] = static_cast<float>(ink / M / W);
    record.rowRuns[k] = runs.Stored();
    record.rowCentre[k] = weight == 0 ? 0.5f : static_cast<float>((moment / weight + 0.5) / W);
  }
  record.width = W;
  record.height = H;

  // Everything as fractions of the total ink.
  if (totalInk <= 0) return;
  const double total = static_cast<double>(totalInk);
  for (int z = 0; z < 16; ++z) {
    record.boxZones[z] = static_cast<float>(grid[0][z] / total);
    record.centreZones[z] = static_cast<float>(grid[1][z] / total);
  }
  const float totalF = static_cast<float>(total);
  for (int32_t i = 0; i < std::max(W, H); ++i) {
    if (i < W) {
      for (float& z : record.columns[i].zoneInk) z /= totalF;
      record.columns[i].totalInk /= totalF;
    }
    if (i < H) {
      for (float& z : record.rows[i].zoneInk) z /= totalF;
      record.rows[i].totalInk /= totalF;
    }
  }
}

// The shape figures alone: the same sums over the same pixels in the same
// order as Measure, without the line profiles, runs, variation and the
// box-quarter grid.
void MeasureShape(GlyphShape& shape, const ImageView& view, const ORect& box, const GlyphInk* shared, double centreX,
                  double centreY) {
  shape = GlyphShape();
  Frame frame;
  if (!FrameOf(frame, view, box, shared)) return;
  const double M = frame.M, t = frame.t;
  const double* spreadOfRow = RowSpreads(frame.H, centreY);
  int64_t totalInk = 0;
  double totalWeight = 0, spreadX = 0, spreadY = 0;
  for (int32_t c = 0; c < frame.W; ++c) {
    const double columnSpread = Spread(std::fabs(c - centreX + 0.5));
    int64_t ink = 0;
    double weight = 0;
    for (int32_t k = 0; k < frame.H; ++k) {
      const int v = frame.At(frame.L + c, frame.T + k);
      if (!(v > t)) continue;
      const double r = v / M;
      ink += v;
      weight += r;
      spreadX += columnSpread * r;
      spreadY += spreadOfRow[k] * r;
    }
    totalInk += ink;
    totalWeight += weight;
  }
  shape.density = static_cast<float>(totalInk / (static_cast<double>(frame.W) * frame.H * M));
  if (totalWeight > 0) {
    spreadX /= totalWeight;
    spreadY /= totalWeight;
  }
  shape.spreadX = static_cast<float>(spreadX);
  shape.spreadY = static_cast<float>(spreadY);
  shape.width = frame.W;
  shape.height = frame.H;
  if (totalInk <= 0) return;

  double bx[3][3], by[3][3];
  ZoneBounds(frame, centreX, centreY, shape.spreadX, shape.spreadY, bx, by);
  thread_local std::vector<ZoneShares> columnShares;
  columnShares.resize(static_cast<size_t>(frame.W));
  for (int32_t c = 0; c < frame.W; ++c) columnShares[static_cast<size_t>(c)].Set(frame.L + c, bx[1]);
  double grid[16] = {};
  for (int32_t y = frame.T; y <= frame.B; ++y) {
    ZoneShares row;
    row.Set(y, by[1]);
    for (int32_t c = 0; c < frame.W; ++c) {
      const int v = frame.At(frame.L + c, y);
      if (v > t) AddToGrid(grid, columnShares[static_cast<size_t>(c)], row, v);
    }
  }
  const double total = static_cast<double>(totalInk);
  for (int z = 0; z < 16; ++z) shape.centreZones[z] = static_cast<float>(grid[z] / total);
}

}  // namespace

void GlyphInk::Read(const ImageView& view, const ORect& box) {
  image_ = view.image;
  background_ = view.background;
  top_ = left_ = 0;
  bottom_ = right_ = -1;
  if (!image_ || !image_->HasPixels()) return;
  top_ = std::max(box.top, 0);
  left_ = std::max(box.left, 0);
  right_ = std::min(box.right, image_->width - 1);
  bottom_ = std::min(box.bottom, image_->height - 1);
  if (right_ < left_ || bottom_ < top_) return;
  const size_t w = static_cast<size_t>(right_ - left_ + 1);
  cells_.resize(w * static_cast<size_t>(bottom_ - top_ + 1));
  for (int32_t y = top_; y <= bottom_; ++y) {
    int* row = &cells_[static_cast<size_t>(y - top_) * w];
    for (int32_t x = left_; x <= right_; ++x) row[x - left_] = GrayDistance(image_->GetPixel(x, y), background_);
  }
}

bool GlyphInk::Covers(const ImageView& view, int32_t top, int32_t left, int32_t bottom, int32_t right) const {
  return view.image == image_ && view.background.SameChannels(background_) &&
         view.background.kind == background_.kind && top >= top_ && left >= left_ && bottom <= bottom_ &&
         right <= right_;
}

void ExtractGlyphFeatures(GlyphFeatures& record, const ImageView& view) {
  Measure(record, view, view.rectangle, nullptr);
}

void ExtractGlyphFeatures(GlyphFeatures& record, const ImageView& view, const GlyphInk& ink) {
  Measure(record, view, view.rectangle, &ink);
}

void ExtractGlyphFeatures(GlyphFeatures& record, const ImageView& view, const GlyphInk& ink, const ORect& box) {
  Measure(record, view, box, &ink);
}

void MeasureGlyphShape(GlyphShape& shape, const ImageView& view, const GlyphInk* ink, const ORect& box, float centreX,
                       float centreY) {
  MeasureShape(shape, view, box, ink, centreX, centreY);
}

bool ShapeOfGrownBox(GlyphShape& shape, const GlyphShape& inner, const ImageView& view, const GlyphInk& ink,
                     const ORect& innerBox, float innerCentreX, float innerCentreY, const ORect& box) {
  // The pixels are read from the ink alone.
  if (!ink.Covers(view, box.top, box.left, box.bottom, box.right)) return false;
  Frame in, out;
  if (!FrameOf(in, view, innerBox, &ink) || !FrameOf(out, view, box, &ink)) return false;
  // Neither box may be cut by the image or the record's room.
  auto whole = [](const Frame& f, const ORect& r) {
    return f.T == r.top && f.L == r.left && f.R == r.right && f.B == r.bottom;
  };
  if (!whole(in, innerBox) || !whole(out, box) || inner.width != in.W || inner.height != in.H) return false;
  const int32_t l = in.L - out.L, t = in.T - out.T;
  if (l < 0 || t < 0 || l > 1 || t > 1 || out.R - in.R > 1 || out.B - in.B > 1 || out.R < in.R || out.B < in.B)
    return false;
  // Every distance from the centre is the same number only when the moved
  // centre is the old one moved exactly.
  const float centreX = innerCentreX + l, centreY = innerCentreY + t;
  if (static_cast<double>(centreX) - l != innerCentreX || static_cast<double>(centreY) - t != innerCentreY)
    return false;
  // The added pixels first: most boxes with ink there are turned away on
  // a few of them.
  auto inkAt = [&out](int32_t x, int32_t y) { return out.At(x, y) > out.t; };
  for (int32_t y = out.T; y <= out.B; ++y) {
    if (y < in.T || y > in.B) {
      for (int32_t x = out.L; x <= out.R; ++x)
        if (inkAt(x, y)) return false;
    } else if ((out.L < in.L && inkAt(out.L, y)) || (out.R > in.R && inkAt(out.R, y))) {
      return false;
    }
  }
  int64_t totalInk = 0;
  for (int32_t y = in.T; y <= in.B; ++y) {
    for (int32_t x = in.L; x <= in.R; ++x) {
      const int v = out.At(x, y);
      if (v > out.t) totalInk += v;
    }
  }
  if (totalInk <= 0) return false;
  shape = inner;
  shape.width = out.W;
  shape.height = out.H;
  shape.density = static_cast<float>(totalInk / (static_cast<double>(out.W) * out.H * out.M));
  return true;
}

GlyphShape ShapeOf(const GlyphFeatures& record) {
  GlyphShape shape;
  shape.density = record.density;
  shape.spreadX = record.spreadX;
  shape.spreadY = record.spreadY;
  shape.width = record.width;
  shape.height = record.height;
  std::copy(std::begin(record.centreZones), std::end(record.centreZones), shape.centreZones);
  return shape;
}

void CopyGlyphFeatures(GlyphFeatures& to, const GlyphFeatures& from) {
  const int32_t w = std::clamp(from.width, 0, kMaxFeatureSpan), h = std::clamp(from.height, 0, kMaxFeatureSpan);
  to.centreX = from.centreX;
  to.centreY = from.centreY;
  to.density = from.density;
  std::copy(from.columns, from.columns + w, to.columns);
  std::copy(from.rows, from.rows + h, to.rows);
  std::copy(from.columnDensity, from.columnDensity + w, to.columnDensity);
  std::copy(from.rowDensity, from.rowDensity + h, to.rowDensity);
  std::copy(from.columnRuns, from.columnRuns + w, to.columnRuns);
  std::copy(from.rowRuns, from.rowRuns + h, to.rowRuns);
  std::copy(from.columnVariation, from.columnVariation + w, to.columnVariation);
  std::copy(from.rowVariation, from.rowVariation + h, to.rowVariation);
  std::copy(from.columnCentre, from.columnCentre + w, to.columnCentre);
  std::copy(from.rowCentre, from.rowCentre + h, to.rowCentre);
  std::copy(std::begin(from.boxZones), std::end(from.boxZones), to.boxZones);
  std::copy(std::begin(from.centreZones), std::end(from.centreZones), to.centreZones);
  to.width = from.width;
  to.height = from.height;
  to.spreadX = from.spreadX;
  to.spreadY = from.spreadY;
}

}  // namespace ocr
