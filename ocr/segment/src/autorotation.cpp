/*
 * Estimates how far a page is tilted from its ink, then turns the image when the tilt lies between
 * the task's limits. Rows with ink are grouped into bands, and components traced in a band are
 * fitted to text lines by their bottoms, while very wide or tall components give an angle from an
 * edge. The angles collect in the task, and a mean without outliers is the result. Handling a band
 * may move the scan's row and left bound, so the row loop reads both again after each band. The
 * contrast tables must be filled before a pixel is tested.
 */
#include "ocr/segment/autorotation.h"

#include <algorithm>
#include <cmath>

#include "ocr/model/area.h"
#include "ocr/model/image_transforms.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"
#include "ocr/segment/page_light.h"
#include "ocr/segment/row_search.h"

#include "rect_measures.h"

namespace ocr {
namespace {

using segment_internal::Same;

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// Whether the points between the first and the last lie on the line
// through them within u + 1.
bool IsProfileStraight(bool horizontal, int32_t u, const std::vector<OPoint>& pts) {
  if (pts.size() < 5) return false;
  const OPoint f = pts.front();
  const OPoint l = pts.back();
  const double along = horizontal ? l.x - f.x : l.y - f.y;
  if (along == 0) return false;
  // The slope is taken per step along the edge, so a perfectly vertical edge has slope 0 instead
  // of a division by zero.
  const double s = (horizontal ? l.y - f.y : l.x - f.x) / along;
  for (size_t i = 1; i + 1 < pts.size(); ++i) {
    const double p = horizontal ? f.y + s * (pts[i].x - f.x) : f.x + s * (pts[i].y - f.y);
    const double v = horizontal ? pts[i].y : pts[i].x;
    // With u = 0 and a predicted 10.4 the bounds are floor(9.9) = 9 and floor(11.9) = 11. A single
    // point outside them rejects the whole profile.
    if (v < std::floor(p - (u + 1) + 0.5) || v > std::floor(p + (u + 1) + 0.5)) return false;
  }
  return true;
}

double MeanRectHeight(const std::vector<ORect>& list) {
  if (list.empty()) return 0;
  double sum = 0;
  for (const ORect& r : list) sum += r.bottom - r.top + 1;
  return sum / list.size();
}

// Keeps heights from 0.3 to 1.7 times the mean, in one pass without a new mean. Heights 20, 20, 20
// and 60 have mean 30 and allow 21 either way, so only the 60 goes.
void RemoveHeightOutliers(std::vector<ORect>& list) {
  if (list.empty()) return;
  const double m = MeanRectHeight(list);
  list.erase(std::remove_if(list.begin(), list.end(),
                            [m](const ORect& r) { return std::fabs((r.bottom - r.top + 1) - m) > 0.7 * m; }),
             list.end());
}

// The working state of one estimate.
class SkewEstimate {
 public:
  SkewEstimate(OAutorotePageTask& task, OPage& page) : task_(task), page_(page), img_(*page.image) {}

  int32_t Run(double& angle);

 private:
  // Reads the table that Run fills, so it means nothing before that. Formats without a branch here
  // pay for a full pixel read and distance on each call.
  int Contrast(int32_t x, int32_t y) const {
    if (img_.format == kFormatGrey) return levelContrast_[img_.Row(y)[x]];
    // A one-bit pixel reads as black or white grey.
    if (img_.format == kFormatBilevel) return levelContrast_[Bit(img_.Row(y), x) ? 255 : 0];
    if (img_.format == kFormatColour && img_.bitsPerPixel == 24) {
      // A colour pixel compares its weighted grey against a coloured
      // background and its blue byte against a grey one (as GrayDistance).
      const uint8_t* p = img_.Row(y) + 3 * static_cast<size_t>(x);
      return levelContrast_[weighted_ ? OColor::Rgb(p[2], p[1], p[0]).ToGray() : p[0]];
    }
    return GrayDistance(img_.GetPixel(x, y), page_.background);
  }
  // A pixel at exactly half the largest contrast is neither ink nor background, so one test is not
  // the negation of the other.
  bool Ink(int32_t x, int32_t y) const { return Contrast(x, y) > half_; }
  bool Background(int32_t x, int32_t y) const { return Contrast(x, y) < half_; }
  // The leftmost pixel of a byte is its highest bit: x = 0 is shifted by 7, x = 7 by 0.
  static int Bit(const uint8_t* row, int32_t x) { return row[x >> 3] >> (7 - (x & 7)) & 1; }
  bool RowHasInk(int32_t y) const;
  bool OneBitRowHasInk(int32_t y) const;
  void ProcessBand(int32_t top, int32_t bottom);
  void MeasureFromBelow(int32_t top, int32_t bottom, int32_t left);
  void AddToLine(std::vector<ORect>& list, const ORect& c, bool second);
  bool FindFrameInterior(const ORect& r, int32_t inset, int32_t& column, int32_t& firstRow) const;
  void MeasureTopEdgeAngle(const ORect& r, int32_t inset, int32_t lo, int32_t hi, double tolerance);
  void MeasureLeftEdgeAngle(const ORect& r, int32_t inset, int32_t lo, int32_t hi, double tolerance);
  void Accept(double angle, double tolerance);

  OAutorotePageTask& task_;
  OPage& page_;
  const OImage& img_;
  ImageView view_;
  double half_ = 0;
  int32_t w_ = 0, h_ = 0, d_ = 0;
  // How far, in pixels, a component's bottom may lie from a text line fitted through other
  // components.
  double t_ = 0;
  int32_t hw_ = 0, hh_ = 0, aw_ = 0, ah_ = 0;
  // The scan's moving bounds. ProcessBand changes them when it meets a very large component, and
  // the row loop in Run goes on from currentRow_ + 1.
  int32_t topLimit_ = 0, leftBound_ = 0, currentRow_ = 0;
  // The most points found on one line so far, for the pass from above and the pass from below.
  // They last for the whole page, not for one band.
  int32_t best_[2] = {0, 0};
  std::vector<OPoint> bestPoints_[2];
  int32_t runningCount_ = 0;
  double runningSum_ = 0;
  // Components at least half the scanned area in both directions that were already handled;
  // resuming inside one could otherwise meet it again and treat it anew.
  std::vector<ORect> frames_;
  // Bands measured from above only, kept for a second look from below.
  struct Band {
    int32_t top, bottom, left;
  };
  std::vector<Band> unmeasuredFromBelow_;
  // The contrast of each grey level: the scan asks for most pixels of the
  // page, some several times.
  int levelContrast_[256] = {};
  // The levels whose contrast is below half the largest (paper) and above it
  // (ink), once that is known.
  bool paperLevel_[256] = {}, inkLevel_[256] = {};
  bool weighted_ = false;
};

// A one-bit row holds two contrasts only: ink after background is the
// first pixel of the background's bit followed by one of the ink's.
bool SkewEstimate::OneBitRowHasInk(int32_t y) const {
  int background = -1, ink = -1;
  for (const int bit : {0, 1}) {
    if (paperLevel_[bit ? 255 : 0]) background = bit;
    if (inkLevel_[bit ? 255 : 0]) ink = bit;
  }
  // If neither bit value counts as paper, or neither as ink, no row can show ink after background.
  if (background < 0 || ink < 0) return false;
  const uint8_t* row = img_.Row(y);
  const int32_t first = FindOneBitPixel(row, leftBound_, w_ - d_, background);
  return first >= 0 && FindOneBitPixel(row, first + 1, w_ - d_, ink) >= 0;
}

// Ink counts only to the right of a background pixel. A row that is dark from the left bound
// onwards, such as one crossing a black margin, does not open a band.
bool SkewEstimate::RowHasInk(int32_t y) const {
  if (img_.format == kFormatBilevel) return OneBitRowHasInk(y);
  if (img_.format == kFormatGrey) {
    const uint8_t* row = img_.Row(y);
    const int32_t first = FindMarkedLevel(row, leftBound_, w_ - d_, paperLevel_);
    return first >= 0 && FindMarkedLevel(row, first + 1, w_ - d_, inkLevel_) >= 0;
  }
  bool background = false;
  for (int32_t x = leftBound_; x <= w_ - d_; ++x) {
    const int c = Contrast(x, y);
    if (c < half_) {
      background = true;
    } else if (c > half_ && background) {
      return true;
    }
  }
  return false;
}

void SkewEstimate::Accept(double angle, double tolerance) {
  // The first eleven angles are taken as they come; later ones must lie near the running mean.
  // With a mean of 1.0 and a tolerance of 0.5 degrees, 1.4 is kept and 1.6 dropped.
  if (runningCount_ > 10 && std::fabs(runningSum_ / runningCount_ - angle) > tolerance) return;
  ++runningCount_;
  runningSum_ += angle;
  task_.angles.push_back(angle);
}

// Looks for the blank inside of a frame: five rows in succession that each hold a long enough run
// of background. The search starts beyond the current bounds, so a frame nested in another is
// looked for further in.
bool SkewEstimate::FindFrameInterior(const ORect& r, int32_t inset, int32_t& column, int32_t& firstRow) const {
  const int32_t need = (r.bottom - r.top + 1) / 2;
  int32_t counting = 0;
  for (int32_t y = std::max(r.top + inset, topLimit_ + 1); y < r.bottom - inset; ++y) {
    int32_t count = 0;
    int32_t start = 0;
    int32_t previous = -2;
    bool counts = false;
    for (int32_t x = std::max(r.left, leftBound_ + 1); x < r.right; ++x) {
      if (!Background(x, y)) continue;
      if (count == 0) {
        count = 1;
        start = x;
      } else if (x == previous + 1) {
        ++count;
      } else {
        // Other pixels are skipped without a reset, so a break shows only here, at the next
        // background pixel. The new run then starts one pixel later.
        count = 0;
      }
      previous = x;
      if (count >= need) {
        counts = true;
        break;
      }
    }
    if (!counts) {
      counting = 0;
      continue;
    }
    // The five rows are y - 4 to y, hence the first row returned; the column is where the run of
    // the fifth row began.
    if (++counting == 5) {
      column = start;
      firstRow = y - 4;
      return true;
    }
  }
  return false;
}

// Samples the topmost ink in every third column, leaving out the inset at both ends so that
// corners do not bend the profile.
void SkewEstimate::MeasureTopEdgeAngle(const ORect& r, int32_t inset, int32_t lo, int32_t hi, double tolerance) {
  std::vector<OPoint> pts;
  for (int32_t x = r.left + inset; x < r.right - inset; x += 3) {
    for (int32_t y = std::max(r.top - 1, 0); y < r.bottom; ++y) {
      if (Ink(x, y)) {
        pts.push_back({x, y});
        break;
      }
    }
  }
  if (pts.size() < 7) return;
  const OPoint f = pts.front(), l = pts.back();
  // The allowed deviation grows with the tilt: an edge falling 20 pixels from end to end may stray
  // 20 / 2 + 1 = 11 pixels from the straight line.
  if (!IsProfileStraight(true, std::abs(l.y - f.y) / 2, pts) || f.y < lo || l.y > hi) return;
  // Rows grow downwards, so an edge falling to the right gives a negative angle: 17 pixels over
  // 1000 is about -0.97 degrees.
  Accept(-std::atan(double(l.y - f.y) / (l.x - f.x)) * kRadToDeg, tolerance);
}

void SkewEstimate::MeasureLeftEdgeAngle(const ORect& r, int32_t inset, int32_t lo, int32_t hi, double tolerance) {
  std::vector<OPoint> pts;
  for (int32_t y = r.top + inset; y < r.bottom - inset; ++y) {
    for (int32_t x = r.left; x < r.right; ++x) {
      if (Ink(x, y)) {
        pts.push_back({x, y});
        break;
      }
    }
  }
  if (pts.size() < 7) return;
  const OPoint f = pts.front(), l = pts.back();
  if (!IsProfileStraight(false, std::abs(l.x - f.x) / 2, pts) || f.x < lo || l.x > hi) return;
  // No minus sign here: when a frame's top edge falls to the right, its left edge drifts left
  // going down, so both edges yield the same sign.
  Accept(std::atan(double(l.x - f.x) / (l.y - f.y)) * kRadToDeg, tolerance);
}

// Builds a text line from components arriving left to right. The first two entries settle which
// line is followed, and from the third on each component is added and judged by height and fit. A
// line yields an angle once enough bottoms agree.
void SkewEstimate::AddToLine(std::vector<ORect>& list, const ORect& c, bool second) {
  const int32_t b = c.bottom;
  const int32_t h = c.bottom - c.top + 1;
  // The second pass runs upwards, so "higher" reverses.
  auto above = [second, b](int32_t other) { return second ? other < b : other > b; };
  const size_t n = list.size();
  if (n == 0) {
    list.push_back(c);
    return;
  }
  if (n == 1) {
    if (std::abs(list[0].bottom - b) <= 20) {
      // Bottoms within 20 pixels are taken as one line. A component further along the scan
      // direction is ignored, while one on the other side discards the start; it is not stored
      // itself, so the next component begins the list.
      list.push_back(c);
    } else if (above(list[0].bottom)) {
      list.clear();
    }
    return;
  }
  if (n == 2) {
    const double m = MeanRectHeight(list);
    if (std::fabs(m - h) >= 1.5 * m) {
      list.clear();
    } else if (std::abs(list[1].bottom - b) <= 20) {
      list.push_back(c);
    } else if (above(list[1].bottom)) {
      list.pop_back();
    }
    return;
  }
  list.push_back(c);
  // This may remove the component just added or earlier ones, even shrinking the list below three,
  // after which the rules for short lists apply again.
  RemoveHeightOutliers(list);
  if (list.size() < 6) return;
  // Of the first three bottoms the one nearest their mean becomes the anchor, so a letter with a
  // descender among them is less likely to tilt the line.
  const double mb = (list[0].bottom + list[1].bottom + list[2].bottom) / 3.0;
  size_t k = 0;
  for (size_t i = 1; i < 3; ++i)
    if (std::fabs(list[i].bottom - mb) < std::fabs(list[k].bottom - mb)) k = i;
  const ORect& lk = list[k];
  const ORect& ll = list.back();
  const OPoint p0{(lk.left + lk.right) / 2, lk.bottom};
  const OPoint p1{(ll.left + ll.right) / 2, ll.bottom};
  const int32_t dx = p1.x - p0.x;
  const int32_t dy = p1.y - p0.y;
  if (dx == 0) return;
  const double s = double(dy) / dx;
  std::vector<OPoint> pts{p0};
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    if (i == k) continue;
    const int32_t cx = (list[i].left + list[i].right) / 2;
    const double p = s * cx - s * p0.x + p0.y;
    // With t_ = 1.2 and a predicted 100.0 the bounds are floor(99.3) = 99 and floor(101.7) = 101.
    if (list[i].bottom >= std::floor(p - t_ + 0.5) && list[i].bottom <= std::floor(p + t_ + 0.5))
      pts.push_back({cx, list[i].bottom});
  }
  pts.push_back(p1);
  const int pass = second ? 1 : 0;
  // Only a line with more points than any before it in this pass goes on, so short lines after a
  // long one add no angle.
  if (static_cast<int32_t>(pts.size()) <= best_[pass]) return;
  best_[pass] = static_cast<int32_t>(pts.size());
  bestPoints_[pass] = pts;
  // Over a short span one pixel of error turns the line too much, so it must cover a fifth of the
  // page's width or height.
  if (bestPoints_[pass].size() >= 6 && (dx >= w_ / 5 || dy >= h_ / 5)) {
    const double a = -std::atan(double(dy) / dx) * kRadToDeg;
    ++runningCount_;
    runningSum_ += a;
    task_.angles.push_back(a);
  }
}

// Walks the band's columns from the left and traces the first component met in each. Besides
// feeding the line collector, it moves the scan bounds past or into very large components.
void SkewEstimate::ProcessBand(int32_t top, int32_t bottom) {
  ImageView band(view_);
  band.rectangle.top = top;
  band.rectangle.bottom = bottom;
  const int32_t startLeft = leftBound_;
  std::vector<ORect> line;
  bool stop = false;
  for (int32_t x = startLeft; x < w_ - d_ && !stop;) {
    int32_t skip = 1;
    for (int32_t y = std::max(top, 1); y < bottom; ++y) {
      // The pixel above must not be background either, so a mark one pixel tall starts no trace.
      // Beginning at row 1 keeps y - 1 on the page.
      if (!Ink(x, y) || Contrast(x, y - 1) < half_) continue;
      OSimpleArea area;
      if (ImageView::TraceToEdge(&page_, 0, area, band, false, nullptr, nullptr, 0, 0, true, x, y, 0.5) < 0) continue;
      const ORect r = area.GetRect();
      const int32_t rw = r.right - r.left + 1;
      const int32_t rh = r.bottom - r.top + 1;
      bool wide = rw >= hw_;
      if (rw >= hw_ && rh >= hh_) {
        if (std::any_of(frames_.begin(), frames_.end(), [&r](const ORect& f) { return Same(f, r); })) continue;
        frames_.push_back(r);
        int32_t column = 0, firstRow = 0;
        if (FindFrameInterior(r, ah_, column, firstRow)) {
          // The scan resumes on the first blank rows inside the frame, and the rest of this band
          // is left, since its rows will be scanned again within the new bounds.
          if (firstRow > topLimit_) topLimit_ = currentRow_ = firstRow;
          if (column > leftBound_) leftBound_ = column;
          stop = true;
          break;
        }
        wide = true;
      }
      if (wide) {
        topLimit_ = currentRow_ = r.bottom + 1;
        MeasureTopEdgeAngle(r, aw_, d_, h_ - d_, 0.5);
      } else if (rh >= hh_) {
        // A tall component puts ink in every row it spans and fuses the lines beside it into one
        // band. With the left bound moved past it, the rows are scanned again from the top limit
        // and can part into lines.
        leftBound_ = std::max(leftBound_, r.right + 1);
        currentRow_ = topLimit_;
        MeasureLeftEdgeAngle(r, ah_, d_, w_ - d_, 0.5);
      }
      AddToLine(line, r, false);
      // Jumps by the component's width and a little more, so that it is not traced again from each
      // of its columns.
      skip = (r.right - r.left) + 3;
      break;
    }
    x += skip;
  }
  // A band taller than half the page: its lines are measured again from below.
  if (bottom - top > h_ / 2) {
    MeasureFromBelow(top, bottom, startLeft);
  } else {
    unmeasuredFromBelow_.push_back({top, bottom, startLeft});
  }
}

// Follows the lowest component of each column. From above, a band of
// several tilted lines can give nothing: when its leftmost letters belong to
// a lower line than the one running on to the right, the line collector
// settles on them and the line that runs on never lines up with them. From
// below, the lowest line is followed instead.
void SkewEstimate::MeasureFromBelow(int32_t top, int32_t bottom, int32_t left) {
  ImageView band(view_);
  band.rectangle.top = top;
  band.rectangle.bottom = bottom;
  std::vector<ORect> upward;
  for (int32_t x = left; x < w_ - d_;) {
    int32_t skip = 1;
    for (int32_t y = bottom; y > top; --y) {
      if (y + 1 >= h_ || !Ink(x, y) || Contrast(x, y + 1) < half_) continue;
      OSimpleArea area;
      if (ImageView::TraceToEdge(&page_, 4, area, band, false, nullptr, nullptr, 0, 0, true, x, y, 0.5) < 0) continue;
      const ORect r = area.GetRect();
      // The flag selects the second set of best counts and reverses which components count as
      // beyond the line; the scan bounds stay as they are.
      AddToLine(upward, r, true);
      skip = (r.right - r.left) + 3;
      break;
    }
    x += skip;
  }
}

int32_t SkewEstimate::Run(double& angle) {
  if (page_.background.kind == kColorUnset) ImageView::EstimateBackground(&page_, nullptr);
  for (int v = 0; v < 256; ++v) levelContrast_[v] = GrayDistance(OColor::Grey(static_cast<uint8_t>(v)), page_.background);
  weighted_ = page_.background.kind == kColorRgb;
  w_ = img_.width;
  h_ = img_.height;
  const int32_t dpi = page_.GetDpiX();
  // The margin left out on each side: 30 pixels below 300 dpi, 61 at 300 and 121 at 600.
  d_ = dpi < 300 ? 30 : 1 + static_cast<int32_t>(0.2 * dpi);
  t_ = dpi <= 300 ? 1.2 : 0.006 * dpi;
  if (w_ - 2 * d_ < 2 || h_ - 2 * d_ < 2) {
    angle = 0;
    return 0;
  }
  hw_ = (w_ - 2 * d_) / 2;
  hh_ = (h_ - 2 * d_) / 2;
  aw_ = (w_ - 2 * d_) / 32;
  ah_ = (h_ - 2 * d_) / 32;
  // Contrast is measured inside the margins only, so dark page borders there do not raise the ink
  // threshold. Each band copies this view and narrows its rows.
  ImageView::InitFromRect(ORect{d_, d_, w_ - d_, h_ - d_}, page_.image, view_);
  view_.background = page_.background;
  view_.threshold = page_.contrastThreshold;
  ImageView::MeasureContrast(view_);
  half_ = view_.maxContrast / 2;
  for (int v = 0; v < 256; ++v) {
    paperLevel_[v] = levelContrast_[v] < half_;
    inkLevel_[v] = levelContrast_[v] > half_;
  }
  if (view_.maxContrast <= 0) {  // a blank page
    angle = RobustMeanAngle(task_.angles);
    return 0;
  }
  topLimit_ = leftBound_ = currentRow_ = d_;
  // Progress is reported about every 20 rows: a height of 3300 gives 3300 / 165 = 20. The scan
  // fills the first 50 percent.
  const int32_t every = h_ / std::max(h_ / 20, 2);
  int32_t g = -1;
  // Steps from currentRow_, not from y, because ProcessBand may have sent the scan forward or
  // back.
  for (int32_t y = currentRow_; y <= h_ - d_; y = currentRow_ + 1) {
    currentRow_ = y;
    if (task_.CancelRequested()) return -5;
    if (every > 0 && y % every == 0) task_.OnProgress(y * 50.0 / h_, &task_);
    const bool ink = RowHasInk(y);
    if (ink && g < 0) g = std::max(y - 1, 0);
    if (ink && y != h_ - d_) continue;
    if (g >= 0) {
      const int32_t end = ink ? y + 1 : y;
      // A band starts one row above its first ink and ends at the first row without it. Ink on row
      // 100 alone gives 101 - 99 = 2 and is dropped; rows 100 and 101 give 3 and are processed.
      if (end - g >= 3) ProcessBand(g, std::min(end, h_ - d_));
      g = -1;
    }
  }
  // A page of a few tilted lines may give no angle from above: its bands
  // are measured from below as well.
  if (task_.angles.empty()) {
    for (const Band& b : unmeasuredFromBelow_) {
      if (task_.CancelRequested()) return -5;
      MeasureFromBelow(b.top, b.bottom, b.left);
    }
  }
  angle = RobustMeanAngle(task_.angles);
  return 0;
}

}  // namespace

double RobustMeanAngle(const std::vector<double>& angles) {
  if (angles.empty()) return 0;
  double sum = 0;
  for (double a : angles) sum += a;
  const double m = std::fabs(sum / angles.size());
  double kept = 0;
  int32_t n = 0;
  for (double v : angles) {
    // Keeps angles up to twice the size of the plain mean. For 1, 1, 1, 1 and 6 the mean is 2, so
    // 6 is dropped and the result is 1. Angles that cancel out, such as 1 and -1, leave none and
    // give 0.
    if (std::fabs(std::fabs(v) - m) <= m) {
      kept += v;
      ++n;
    }
  }
  return n ? kept / n : 0;
}

// A page without pixels counts as straight. When the run is cancelled the result is -5 and `angle`
// keeps its value.
int32_t EstimateSkewAngle(OAutorotePageTask& task, double& angle) {
  if (!task.page || !task.page->image || !task.page->image->HasPixels()) {
    if (task.CancelRequested()) return -5;
    angle = 0;
    return 0;
  }
  SkewEstimate estimate(task, *task.page);
  double a = 0;
  const int32_t r = estimate.Run(a);
  if (r == 0) angle = a;
  return r;
}

int32_t OAutorotePageTask::ThreadEntry(OSingleThreadedTask* task) {
  return static_cast<OAutorotePageTask*>(task)->Run();
}

int32_t OAutorotePageTask::Run() {
  // Remembered so that a cancelled run can put the page back to the status it came with.
  const int32_t previous = page ? page->status : kPageNew;
  if (page) page->status = kPageAutorotating;
  OnStarted(this);
  appliedAngle = 0;
  rotated = 0;
  // The skew and every later ink test read the page against one background
  // colour: uneven light is evened out first.
  if (page && page->image && EvenOutPageLight(*page->image, page->GetDpiX())) page->background = OColor{};
  double a = 0;
  if (EstimateSkewAngle(*this, a) == -5) {
    if (page) page->status = previous;
    OnFinished(kTaskCancelled, this);
    return -5;
  }
  OnProgress(50, this);
  if (page) {
    page->rotation = 0;
    // Both limits are exclusive and hold for either direction. With limits 0.5 and 20, a tilt of
    // -2 is corrected, while 0.3 and -25 leave the image as it is and the rotation at 0.
    if ((minimumAngle < a && a < maximumAngle) || (-maximumAngle < a && a < -minimumAngle)) {
      appliedAngle = a;
      page->rotation = a;
      rotated = 255;
      RotateImage(*page->image, page->background, page->document, a);
    }
  }
  OnProgress(100, this);
  if (page) page->status = kPageAutorotated;
  OnFinished(kTaskDone, this);
  return 0;
}

// The page is held by pointer and must outlive the run. The task is its own entry data, which
// matches the downcast in ThreadEntry.
OAutorotePageTask* NewAutorotePageTask(OPage& page) {
  auto* task = new OAutorotePageTask;
  task->page = &page;
  task->threadEntry = &OAutorotePageTask::ThreadEntry;
  task->entryData = task;
  return task;
}

}  // namespace ocr
