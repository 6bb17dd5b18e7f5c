#include "ocr/segment/localization.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ocr/model/area.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"
#include "ocr/segment/gap_search.h"
#include "ocr/segment/page_ink.h"

#include "line_frame.h"
#include "rect_measures.h"
#include "text_backdrop.h"

namespace ocr {
namespace {

using segment_internal::BackdropInset;
using segment_internal::Height;
using segment_internal::IsFrameUnderBar;
using segment_internal::IsLineFrame;
using segment_internal::IsLineFrameWithPrintOutside;
using segment_internal::IsOneLineBackdrop;
using segment_internal::IsTextBackdrop;
using segment_internal::Same;
using segment_internal::Width;

int64_t Area(const ORect& r) { return int64_t{Width(r)} * Height(r); }

// Print whose letters are no darker than this share of the page's largest
// contrast is faint (grey print); black print reaches near the largest
// contrast in its stems even where thin serifs and hairlines fall below
// half of it.
constexpr double kFaintPrint = 0.8;
// A blot or a speck of dirt is inked over at least this share of its box;
// a character leaves paper between its strokes.
constexpr double kSolidShare = 0.7;

bool Inside(const ORect& inner, const ORect& outer) {
  return ORect::ContainsPoint(outer, {inner.left, inner.top}) &&
         ORect::ContainsPoint(outer, {inner.right, inner.bottom});
}

ORect Clamped(ORect r, int32_t w, int32_t h) {
  r.left = std::max(r.left, 1);
  r.top = std::max(r.top, 1);
  r.right = std::min(r.right, w - 1);
  r.bottom = std::min(r.bottom, h - 1);
  return r;
}

// The scan state saved when a frame is entered, taken back when its inside
// is finished.
struct ScanWindow {
  int32_t leftStart, topStart, rightLimit, bottomLimit, minimumLeft, row;
  ORect frame;
};

class RegionScan {
 public:
  RegionScan(OLocalizePageTask& task, OPage& page) : task_(task), page_(page), probe_(*task.probe) {}
  int32_t Run();

 private:
  enum Step { kNextColumn, kEndRow };

  void ScanRow();
  bool InLists(int32_t& x, int32_t y, uint8_t direction) const;
  // Traces the ink component whose edge is at (x, y), ink being above
  // `factor` times the page's largest contrast; false when the trace fails.
  bool Trace(int32_t direction, int32_t x, int32_t y, ORect& r, double factor = 0.5);
  Step WideComponent(int32_t& x, const ORect& r);
  Step TallComponent(int32_t& x, const ORect& r);
  // Seen again in the same row: true when the scan must move down.
  bool RepeatedLarge();
  void PaintAndKeep(const ORect& r);
  // A box that text is printed on in a lighter colour: true when `r` is one,
  // and then its outline is painted so that the scan goes on inside it; a
  // one-line bar is filed as a line of its own instead and passed over.
  bool PassIntoBackdrop(const ORect& r);
  // A one-line bar met beside a line of text: true when `r` is one (filed
  // now or before), which the line then passes over.
  bool PassOverBar(const ORect& r);
  void EnterFrame(const ORect& frame, const ORect& inner);
  // A frame of lines topped by a dark bar of light print: true when `r` is
  // one, and then the bar is filed as a line of its own and the frame entered.
  bool EnterFrameUnderBar(const ORect& r);
  // A thin piece of a frame drawn fainter than the print, as a one-pixel
  // line of a low-resolution scan blurs when enlarged: its line breaks into
  // such pieces at the page's half contrast. Traced again at half the
  // piece's own contrast, the frame is whole; true when it is one of lines
  // around paper, which is then entered, also with a line of print touching
  // it from outside, or when it is a table ruled as faintly, which is filed.
  bool EnterFaintFrame(int32_t x, const ORect& piece);
  // Files a rule and moves the margins it sets; false when it is none.
  bool FileRule(const ORect& r);
  int32_t Probe(const ORect& r, uint8_t atEnd);
  int32_t ProbeFramed(const ORect& r, ORect& inner);
  // Too small for a character: the scan passes it by.
  bool IsSpeck(const ORect& r) const {
    const int32_t w = Width(r), h = Height(r);
    return (lowResolution_ && w < 10 && h < 10) || (w < dpiX_ / 30 && h < dpiY_ / 30) || (w < 3 && h < 3);
  }
  // The largest contrast within `r`.
  int PeakContrast(const ORect& r) const;
  // `factor`: the share of the page's largest contrast above which a pixel
  // is ink for the line's characters.
  void GrowLine(const ORect& r, double factor = 0.5);
  // A speck of a line printed fainter than the page's darkest print: at the
  // page's half contrast only the cores of its strokes are ink, and the
  // letters fall apart into specks (grey listing text of a low-resolution
  // scan). Traced again at half the speck's own contrast, a letter comes out
  // whole; true when it does and a line of such letters is grown from it.
  bool GrowFaintLine(int32_t x, const ORect& speck);
  // A dash close beside a lone component `r`, on either side, as around a
  // page number ("-2-"); `g` then takes it in and the answer is true.
  bool TakeDashBeside(const ORect& r, ORect& g);
  void MakeRegions();
  // The innermost entered frame that holds the centre of `r`; -1 for none.
  int32_t FrameOf(const ORect& r) const;
  RectList SplitBlocks(RectList blocks);
  RectList SeparateFromPictures(const RectList& blocks, const RectList& pictures);
  const RectList& TableBoxes() const;

  OLocalizePageTask& task_;
  OPage& page_;
  TableProbe& probe_;
  PageInk ink_;
  ImageView view_;
  bool grey_ = false;
  int32_t w_ = 0, h_ = 0, dpiX_ = 72, dpiY_ = 72;
  int32_t wb5_ = 0, hb5_ = 0, wb5s_ = 0, hb5s_ = 0, wb8_ = 0, hb8_ = 0, wb8s_ = 0, hb8s_ = 0;
  int32_t borderCount_ = 0, rowStep_ = 1;
  bool lowResolution_ = false;
  std::vector<uint8_t> mark_;
  std::vector<OPoint> points_;

  int32_t x0_ = 3, t0_ = 3, rightLimit_ = 0, bottomLimit_ = 0, minimumLeft_ = 3, m_ = 8;
  bool inkInRow_ = false;
  std::vector<ScanWindow> windows_;
  int32_t repeatCount_ = 0, repeatRow_ = -1;

  int32_t charCount_ = 0, heightSum_ = 0;
  double hc_ = 0;
  // A lone component as dark as the page's print with paper inside its box.
  bool LooksPrinted(const ORect& r) const;

  // The single groups that look like a character of print.
  RectList printedSingles_;
  RectList chars_, lineGroups_, singleGroups_, others_, verticalRules_, horizontalRules_, large_, enteredFrames_,
      skipRects_, bars_, faintOthers_;
  TableList tables_;
  mutable RectList tableBoxes_;
};

bool RegionScan::InLists(int32_t& x, int32_t y, uint8_t direction) const {
  return SkipPastTables(TableBoxes(), task_.probedTables, x, y, direction) || SkipPastRects(others_, x, y, direction) ||
         SkipPastRects(skipRects_, x, y, direction);
}

const RectList& RegionScan::TableBoxes() const {
  // The probe appends tables; the boxes follow it before each use.
  if (tableBoxes_.size() != tables_.size()) {
    tableBoxes_.clear();
    for (const LocalizedTable& t : tables_) tableBoxes_.push_back(t.box);
  }
  return tableBoxes_;
}

bool RegionScan::Trace(int32_t direction, int32_t x, int32_t y, ORect& r, double factor) {
  points_.clear();
  OSimpleArea area;
  if (ImageView::TraceToEdge(&page_, direction, area, view_, false, &points_, nullptr, 0, 0, grey_, x, y, factor) != 0)
    return false;
  r = area.GetRect();
  return true;
}

int32_t RegionScan::Probe(const ORect& r, uint8_t atEnd) {
  ORect inner;
  if (!task_.tableProbing) {
    others_.push_back(r);
    return 0;
  }
  return probe_.ProbeComponent(task_, others_, tables_, r, inner, atEnd);
}

int32_t RegionScan::ProbeFramed(const ORect& r, ORect& inner) {
  if (!task_.tableProbing) return -1;
  return probe_.ProbeFramedComponent(task_, tables_, r, inner);
}

bool RegionScan::RepeatedLarge() {
  if (m_ != repeatRow_) {
    repeatCount_ = 0;
    repeatRow_ = m_;
    return false;
  }
  if (repeatCount_ > 3) {
    m_ += static_cast<int32_t>(std::floor(dpiY_ / 100.0 + 0.5)) + 2;
    return true;
  }
  ++repeatCount_;
  return false;
}

void RegionScan::PaintAndKeep(const ORect& r) {
  for (const OPoint& p : points_)
    if (p.x >= 0 && p.y >= 0 && p.x < w_ && p.y < h_) mark_[static_cast<size_t>(p.y) * w_ + p.x] = 0;
  large_.push_back(r);
}

bool RegionScan::PassIntoBackdrop(const ORect& r) {
  if (!IsTextBackdrop(ink_, r, dpiY_)) return false;
  PaintAndKeep(r);
  if (IsOneLineBackdrop(r, dpiY_)) {
    // Its letters lie on the rows of the text beside it, which the scan
    // leaves behind once that text's line is grown.
    bars_.push_back(r);
    skipRects_.push_back(r);
  }
  return true;
}

bool RegionScan::PassOverBar(const ORect& r) {
  if (!IsOneLineBackdrop(r, dpiY_)) return false;
  if (std::find_if(bars_.begin(), bars_.end(), [&](const ORect& b) { return Same(b, r); }) != bars_.end()) return true;
  return PassIntoBackdrop(r);
}

void RegionScan::EnterFrame(const ORect& frame, const ORect& inner) {
  for (const ORect& f : enteredFrames_) {
    if (Same(f, frame)) {
      m_ = bottomLimit_;
      return;
    }
  }
  windows_.push_back({x0_, t0_, rightLimit_, bottomLimit_, minimumLeft_, m_, frame});
  enteredFrames_.push_back(frame);
  t0_ = m_ = std::max(inner.top + 1, 3);
  rightLimit_ = std::min(inner.right - 1, w_ - 3);
  bottomLimit_ = std::min(inner.bottom - 1, h_ - 3);
  minimumLeft_ = x0_ = std::max(inner.left + 1, 3);
}

bool RegionScan::EnterFrameUnderBar(const ORect& r) {
  ORect bar, inner;
  if (!IsFrameUnderBar(ink_, points_, r, dpiY_, bar, inner)) return false;
  bars_.push_back(bar);
  EnterFrame(r, inner);
  return true;
}

bool RegionScan::EnterFaintFrame(int32_t x, const ORect& piece) {
  for (const ORect& f : faintOthers_)
    if (Inside(piece, f)) return false;
  // A piece of line: its ink, a stroke thinner than a frame's line, runs
  // along its box (a straight piece or a corner).
  const int32_t band = std::max(3, dpiY_ / 30);
  int peak = 0;
  int64_t inkCount = 0;
  for (int32_t y = piece.top; y <= piece.bottom; ++y) {
    for (int32_t px = piece.left; px <= piece.right; ++px) {
      peak = std::max(peak, ink_.Contrast(px, y));
      inkCount += ink_.Ink(px, y) ? 1 : 0;
    }
  }
  if (inkCount > int64_t{band} * (Width(piece) + Height(piece))) return false;
  // As dark as the darkest print: the page's trace has seen it whole.
  if (peak >= ink_.MaxContrast()) return false;
  const std::vector<OPoint> pieceOutline = points_;
  ORect r, inner;
  const bool traced = Trace(6, x, m_, r, 0.5 * peak / ink_.MaxContrast());
  const bool large = traced && (Width(r) > wb5_ || Height(r) > hb5_);
  if (large && !IsLineFrame(ink_, points_, r, dpiY_, inner)) {
    // Ruled cells rather than a frame: a table's faint rulings break at the
    // page's threshold as a frame's lines do, and the pieces make no table.
    task_.probeInkContrast = 0.5 * peak;
    const int32_t code = ProbeFramed(r, inner);
    task_.probeInkContrast = 0;
    if (code == 1) {
      PaintAndKeep(r);
      return true;
    }
    ORect frame;
    if (IsLineFrameWithPrintOutside(ink_, points_, r, dpiY_, frame, inner)) {
      // The print's outline stays unmarked: the scan reads it after the frame.
      const int32_t band = std::max(3, dpiY_ / 30);
      const ORect near{frame.top - band, frame.left - band, frame.right + band, frame.bottom + band};
      points_.erase(std::remove_if(points_.begin(), points_.end(),
                                   [&](const OPoint& p) { return !ORect::ContainsPoint(near, p); }),
                    points_.end());
      PaintAndKeep(frame);
      EnterFrame(frame, inner);
      return true;
    }
  }
  if (!large || !IsLineFrame(ink_, points_, r, dpiY_, inner)) {
    // Not a frame: its other pieces need no second trace.
    if (large) faintOthers_.push_back(r);
    points_ = pieceOutline;
    return false;
  }
  PaintAndKeep(r);
  EnterFrame(r, inner);
  return true;
}

bool RegionScan::FileRule(const ORect& r) {
  const int32_t w = Width(r), h = Height(r);
  if (h > hb8_ && w <= hb8s_) {
    verticalRules_.push_back(r);
    if (r.right < w_ / 10) {
      minimumLeft_ = x0_ = r.right + 1;
    } else if (r.left > 9 * w_ / 10) {
      rightLimit_ = r.left - 1;
    }
    return true;
  }
  if (w > wb8_ && h <= wb8s_) {
    horizontalRules_.push_back(r);
    return true;
  }
  return false;
}

RegionScan::Step RegionScan::WideComponent(int32_t& x, const ORect& r) {
  const int32_t w = Width(r), h = Height(r);
  ORect inner;
  const int32_t code = ProbeFramed(r, inner);
  if (code == 1) return kNextColumn;
  if (h >= hb5_) {
    if (std::find_if(large_.begin(), large_.end(), [&](const ORect& l) { return Same(l, r); }) != large_.end())
      return RepeatedLarge() ? kEndRow : kNextColumn;
    PaintAndKeep(r);
    if (code == 2) {
      EnterFrame(r, inner);
      return kEndRow;
    }
    // A note of many lines under its heading's bar: its blank rows would
    // be taken for a gap between columns, and the bar's print lost.
    if (EnterFrameUnderBar(r)) return kEndRow;
    int32_t gapColumn = 0, gapRow = 0;
    if (FindRowGap(ink_, r, hb5s_, t0_, x0_, gapColumn, gapRow)) {
      ORect a;
      if (w > w_ / 2 && h > h_ / 2 && Trace(2, gapColumn + 1, gapRow, a) && Width(a) > 3 * w_ / 4 &&
          Height(a) > 3 * h_ / 4) {
        // A frame around the page: only its inside is scanned.
        t0_ = m_ = a.top + 5;
        rightLimit_ = a.right - 5;
        bottomLimit_ = a.bottom - 5;
        minimumLeft_ = x0_ = a.left + 5;
        large_.push_back(a);
      }
      return kEndRow;
    }
  }
  if (code != 2 && PassIntoBackdrop(r)) return kNextColumn;
  if (r.bottom < h_ / 9) {
    t0_ = r.bottom + 1;
    if (code == 2) {
      EnterFrame(r, inner);
    } else {
      others_.push_back(r);
      if (w > wb8_ && h <= wb8s_) horizontalRules_.push_back(r);
    }
    return kEndRow;
  }
  x = std::max(x, r.right + 1);
  if (code == 2 || IsLineFrame(ink_, points_, r, dpiY_, inner)) {
    EnterFrame(r, inner);
    return kEndRow;
  }
  if (EnterFrameUnderBar(r)) return kEndRow;
  others_.push_back(r);
  return kNextColumn;
}

RegionScan::Step RegionScan::TallComponent(int32_t& x, const ORect& r) {
  const int32_t w = Width(r), h = Height(r);
  ORect inner;
  const int32_t code = ProbeFramed(r, inner);
  if (code == 1) return kNextColumn;
  if (w >= wb5_) {
    if (std::find_if(large_.begin(), large_.end(), [&](const ORect& l) { return Same(l, r); }) != large_.end())
      return RepeatedLarge() ? kEndRow : kNextColumn;
    PaintAndKeep(r);
    if (code == 2) {
      EnterFrame(r, inner);
      return kEndRow;
    }
    int32_t gapColumn = 0, gapRow = 0;
    if (FindColumnGap(ink_, r, wb5s_, x0_, t0_, gapColumn, gapRow)) {
      if (m_ < gapRow) m_ = gapRow + 1;
      if (x0_ < gapColumn) minimumLeft_ = x0_ = gapColumn + 1;
    }
    return kEndRow;
  }
  const bool nearLeft = r.right < w_ / 6;
  if (nearLeft || r.left > 5 * w_ / 6) {
    if (nearLeft) {
      minimumLeft_ = x0_ = r.right + 1;
    } else {
      rightLimit_ = r.left - 1;
    }
    if (h < 9 * h_ / 10 && code == 2) {
      EnterFrame(r, inner);
      return kEndRow;
    }
    if (h < 9 * h_ / 10) others_.push_back(r);
    if (h > hb8_ && w <= hb8s_) FileRule(r);
    return kEndRow;
  }
  if (code != 2 && PassIntoBackdrop(r)) return kNextColumn;
  x = std::max(x, r.right + 1);
  if (code == 2 || IsLineFrame(ink_, points_, r, dpiY_, inner)) {
    EnterFrame(r, inner);
    return kEndRow;
  }
  if (EnterFrameUnderBar(r)) return kEndRow;
  others_.push_back(r);
  return kNextColumn;
}

bool RegionScan::TakeDashBeside(const ORect& r, ORect& g) {
  // A dash sits below the middle of a digit, on rows the line's search
  // never looks at, and is far shorter than a character, so it never joins
  // by height. It is looked for within a digit's height of the component,
  // between its top and bottom rows: shorter than a quarter of it, twice as
  // wide as high and at least a quarter as wide as the component is high,
  // which leaves specks, dots and rules out.
  const int32_t h = Height(r);
  bool found = false;
  for (const int32_t side : {1, -1}) {
    const int32_t from = side > 0 ? r.right + 2 : r.left - 2;
    bool met = false;
    for (int32_t step = 0; step < h && !met; ++step) {
      const int32_t x = from + side * step;
      if (x < 1 || x >= w_ - 1) break;
      for (int32_t y = r.top + 1; y < r.bottom; ++y) {
        if (!ink_.Ink(x, y) || !ink_.Background(x - side, y)) continue;
        met = true;
        ORect d;
        if (!Trace(side > 0 ? 6 : 2, x, y, d)) break;
        const int32_t dw = Width(d), dh = Height(d);
        if (4 * dh <= h && dw >= 2 * dh && 4 * dw >= h && dw <= 2 * h && d.top > r.top && d.bottom < r.bottom) {
          g.left = std::min(g.left, d.left - 5);
          g.right = std::max(g.right, d.right + 5);
          found = true;
        }
        break;
      }
    }
  }
  return found;
}

// Grows a line of characters sideways from `r`, first to the right, then to
// the left, and files it as a line group or, alone, as a single group or a
// probed component.
void RegionScan::GrowLine(const ORect& r, double factor) {
  ORect g{r.top - 5, r.left - 5, r.right + 5, r.bottom + 5};
  const double level = factor * ink_.MaxContrast();
  auto ink = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < w_ && y < h_ && ink_.Contrast(x, y) > level; };
  auto background = [&](int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < w_ && y < h_ && ink_.Contrast(x, y) < level;
  };
  int32_t c = std::max((r.top + r.bottom) / 2, 0);
  int32_t mw = Width(r), mh = Height(r);
  bool grew = false;
  auto join = [&](const ORect& r2) {
    g.top = std::min(g.top, r2.top - 5);
    g.bottom = std::max(g.bottom, r2.bottom + 5);
    mw = std::max(mw, Width(r2));
    mh = std::max(mh, Height(r2));
    ++charCount_;
    heightSum_ += Height(r2);
    c = (r2.top + r2.bottom) / 2;
    chars_.push_back(r2);
    grew = true;
  };
  auto neighbourProbe = [&](const ORect& r2) {
    if (Probe(r2, 0) == 2) skipRects_.push_back(r2);
    x0_ = r2.right < (x0_ + rightLimit_) / 4 ? r2.right + 1 : minimumLeft_;
  };

  for (int32_t x = r.right + 5; x < rightLimit_; ++x) {
    ORect r2;
    if (!ink(x, c) || !background(x - 1, c) || !Trace(6, x, c, r2, factor)) continue;
    if (PassOverBar(r2)) {
      x = r2.right;
      continue;
    }
    const int32_t w2 = Width(r2), h2 = Height(r2);
    FileRule(r2);
    if (mh / 4 < h2 && h2 < 4 * mh) {
      join(r2);
      x0_ = minimumLeft_;
      g.right = r2.right + 10;
      x = r2.right + 5;  // the scan goes on from right + 6
    } else if (w2 > 4 * mw || h2 > 4 * mh) {
      int32_t at = x;
      if (InLists(at, c, kSkipRight)) {
        x = at - 1;
        continue;
      }
      if ((h2 > 7 * h_ / 8 || w2 > 7 * h_ / 8) && h2 > h_ / 2 && w2 > w_ / 2) break;
      if (h2 > 9 * h_ / 10) {
        x = r2.right + 1;
        continue;
      }
      if (w2 > w_ / 2 && rightLimit_ - x < 2 * dpiX_ / 100 + 3) break;
      neighbourProbe(r2);
    }
  }
  if (charCount_ > 100) {
    mw = mh = static_cast<int32_t>(std::floor(static_cast<double>(heightSum_) / charCount_ + 0.5));
  } else {
    mw = Width(r);
    mh = Height(r);
  }
  for (int32_t x = r.left - 5; x > x0_; --x) {
    ORect r2;
    if (!ink(x, c) || !background(x + 1, c) || !Trace(2, x, c, r2, factor)) continue;
    if (PassOverBar(r2)) {
      x = r2.left;
      continue;
    }
    const int32_t w2 = Width(r2), h2 = Height(r2);
    FileRule(r2);
    if (mh / 4 < h2 && h2 < 4 * mh) {
      join(r2);
      x0_ = minimumLeft_;
      const int32_t edge = std::max(r2.left - 5, 1);
      g.left = std::max(edge - 5, 1);
      x = edge;  // the scan goes on from edge - 1
    } else if (w2 > 4 * mw || h2 > 4 * mh) {
      int32_t at = x;
      if (InLists(at, c, kSkipLeft)) {
        x = at + 1;
        continue;
      }
      if ((h2 > 7 * h_ / 8 || w2 > 7 * h_ / 8) && h2 > h_ / 2 && w2 > w_ / 2) break;
      if (h2 > 9 * h_ / 10) {
        x = r2.left - 1;
        continue;
      }
      neighbourProbe(r2);
    }
  }

  if (!grew) grew = TakeDashBeside(r, g);
  // A faint letter alone is taken for no print: specks and smudges are
  // lighter than the print too.
  if (!grew && factor < 0.5) return;
  if (grew) {
    g = Clamped(g, w_, h_);
    lineGroups_.push_back(g);
    if (g.left < minimumLeft_ && g.left > 1) minimumLeft_ = g.left - 1;
    x0_ = minimumLeft_;
    m_ = g.bottom + 5;
    return;
  }
  if (charCount_ >= 100) {
    const double avg = static_cast<double>(heightSum_) / charCount_;
    if (std::fabs((g.bottom - g.top) - avg) <= static_cast<int32_t>(1.5 * avg)) {
      g = Clamped(g, w_, h_);
      singleGroups_.push_back(g);
      if (LooksPrinted(r)) printedSingles_.push_back(g);
      x0_ = minimumLeft_;
      m_ = g.bottom + 5;
      return;
    }
  }
  g = Clamped(g, w_, h_);
  if (Probe(g, 0) == 2) skipRects_.push_back(g);
}

bool RegionScan::LooksPrinted(const ORect& r) const {
  int64_t inkCount = 0;
  for (int32_t y = r.top; y <= r.bottom; ++y)
    for (int32_t x = r.left; x <= r.right; ++x) inkCount += ink_.Ink(x, y) ? 1 : 0;
  const double share = static_cast<double>(inkCount) / Area(r);
  const double peak = static_cast<double>(PeakContrast(r)) / ink_.MaxContrast();
  return share < kSolidShare && peak >= kFaintPrint;
}

int RegionScan::PeakContrast(const ORect& r) const {
  int peak = 0;
  for (int32_t y = std::max(r.top, 0); y <= std::min(r.bottom, h_ - 1); ++y)
    for (int32_t x = std::max(r.left, 0); x <= std::min(r.right, w_ - 1); ++x)
      peak = std::max(peak, ink_.Contrast(x, y));
  return peak;
}

bool RegionScan::GrowFaintLine(int32_t x, const ORect& speck) {
  const int peak = PeakContrast(speck);
  if (peak >= ink_.MaxContrast()) return false;
  const double factor = 0.5 * peak / ink_.MaxContrast();
  const std::vector<OPoint> speckOutline = points_;
  ORect r;
  const bool letter = Trace(6, x, m_, r, factor) && Width(r) < wb5_ && Height(r) < hb5_ && !IsSpeck(r);
  if (!letter || PeakContrast(r) >= kFaintPrint * ink_.MaxContrast()) {
    points_ = speckOutline;
    return false;
  }
  const size_t lines = lineGroups_.size();
  GrowLine(r, factor);
  return lineGroups_.size() > lines;
}

void RegionScan::ScanRow() {
  // The border skip: a dark page edge is passed over until enough
  // background has been seen.
  int32_t count = 0;
  bool started = false;
  for (int32_t x = 0; x < rightLimit_; ++x) {
    if (x == 0 && ink_.Background(0, m_)) {
      started = true;
      break;
    }
    if (ink_.Background(x, m_) && ++count > borderCount_) {
      x0_ = std::max(x, minimumLeft_);
      started = true;
      break;
    }
  }
  if (!started) return;

  for (int32_t x = x0_; x <= rightLimit_; ++x) {
    if (!ink_.Ink(x, m_)) continue;
    if (InLists(x, m_, kSkipRight)) continue;
    inkInRow_ = true;
    if (!ink_.Background(x - 1, m_) || mark_[static_cast<size_t>(m_) * w_ + x] != 255) continue;
    ORect r;
    if (!Trace(6, x, m_, r)) continue;
    if (EnterFaintFrame(x, r)) return;
    const int32_t w = Width(r), h = Height(r);
    if (IsSpeck(r)) {
      if (GrowFaintLine(x, r)) return;
      m_ = r.bottom + 1;
      return;
    }
    if (InLists(x, m_, kSkipRight)) continue;
    Step step;
    if (w > wb5_) {
      step = WideComponent(x, r);
    } else if (h > hb5_) {
      step = TallComponent(x, r);
    } else if (charCount_ > 100 && (h > 6.0 * heightSum_ / charCount_ || w > 6.0 * heightSum_ / charCount_)) {
      // Far larger than a character: the probe decides.
      if (InLists(x, m_, kSkipRight)) continue;
      if (PassIntoBackdrop(r)) continue;
      if (Probe(r, 0) == 2) {
        skipRects_.push_back(r);
        return;
      }
      step = kNextColumn;
    } else if (PassOverBar(r)) {
      step = kNextColumn;
    } else {
      GrowLine(r);
      step = kEndRow;
    }
    if (step == kEndRow) return;
  }
}

RectList RegionScan::SplitBlocks(RectList blocks) {
  for (int32_t pass = 0; pass < 5; ++pass) {
    uint8_t changed = 0;
    RectList out;
    auto run = [&](auto split) {
      out.clear();
      changed |= split(blocks, out);
      blocks.swap(out);
    };
    auto columns = [&](RectList& in, RectList& o) { return SplitIntoColumns(ink_, in, o, hc_, pass); };
    auto bands = [&](RectList& in, RectList& o) { return SplitIntoRowBands(ink_, in, o, hc_); };
    auto vertical = [&](RectList& in, RectList& o) { return SplitAtVerticalRules(ink_, verticalRules_, in, o, hc_); };
    auto horizontal = [&](RectList& in, RectList& o) {
      return SplitAtHorizontalRules(ink_, horizontalRules_, in, o, hc_);
    };
    if (pass == 0) {
      run(columns);
      run(bands);
      run(vertical);
      run(horizontal);
    } else {
      run(vertical);
      run(horizontal);
      run(columns);
      run(bands);
    }
    if (!changed) break;
  }
  return blocks;
}

RectList RegionScan::SeparateFromPictures(const RectList& blocks, const RectList& pictures) {
  const int32_t d1 = static_cast<int32_t>(hc_), d2 = static_cast<int32_t>(2 * hc_);
  RectList kept;
  for (const ORect& a : blocks) {
    const int32_t wa = Width(a), ha = Height(a);
    bool dropped = false;
    for (const ORect& b : pictures) {
      const int32_t wb = Width(b), hb = Height(b);
      const int32_t centre = (a.left + a.right) / 2;
      const bool near = std::abs(a.bottom - b.bottom) < d2 || std::abs(a.top - b.top) < d2;
      const bool inside = Inside(b, a);
      if (hb > ha && Area(b) > Area(a)) {
        if (near && centre >= b.left && centre <= b.right && hb >= 2) dropped = true;
      } else if (wb > wa && std::abs(a.bottom - b.bottom) < 2 * d2 && std::abs(a.top - b.top) < 2 * d2 &&
                 (std::abs(a.left - b.left) < d2 || std::abs(a.right - b.right) < d2)) {
        dropped = true;
      }
      if (!dropped && OverlapPercent(a, b) > 85) dropped = true;
      if (!dropped && inside && std::abs(wa - wb) < d2 && std::abs(ha - hb) < d2) dropped = true;
      if (dropped) break;
      if (inside && wb > 7 * hc_ && hb > 7 * hc_) {
        ORect rest = a;
        uint8_t cut = 0;
        CutTextLeftOf(ink_, b, rest, kept, d2, d1, cut);
        CutTextRightOf(ink_, b, rest, kept, d2, d1, cut);
        CutTextAbove(ink_, b, rest, kept, d2, d1, cut);
        CutTextBelow(ink_, b, rest, kept, d2, d1, cut);
        if (cut) {
          dropped = true;
          break;
        }
      }
    }
    if (!dropped) kept.push_back(a);
  }
  return kept;
}

int32_t RegionScan::FrameOf(const ORect& r) const {
  const OPoint centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  int32_t best = -1;
  for (size_t i = 0; i < enteredFrames_.size(); ++i) {
    const ORect& f = enteredFrames_[i];
    if (ORect::ContainsPoint(f, centre) && (best < 0 || Area(f) < Area(enteredFrames_[best])))
      best = static_cast<int32_t>(i);
  }
  return best;
}

void RegionScan::MakeRegions() {
  hc_ = charCount_ > 0 ? static_cast<double>(heightSum_) / charCount_ : 0.0;
  FilterCharacterHeights(chars_, hc_, dpiY_);
  // Without any character the sizes are measured against a 6-point line.
  if (!(hc_ > 0)) hc_ = dpiY_ / 12.0;

  // A character of print alone under every line is a page number at the
  // foot. Elsewhere a lone character (a brace closing a listing, a label
  // beside a column) would split the block it belongs to.
  int32_t linesBottom = 0;
  for (const ORect& g : lineGroups_) linesBottom = std::max(linesBottom, g.bottom);
  for (const ORect& s : singleGroups_) {
    const bool pageNumber = s.top > linesBottom && std::any_of(printedSingles_.begin(), printedSingles_.end(),
                                                               [&](const ORect& p) { return Same(p, s); });
    if (Width(s) > 3 * hc_ || Height(s) > 3 * hc_ || pageNumber) {
      lineGroups_.push_back(s);
    } else {
      Probe(s, 255);
    }
  }
  RemoveListedRects(others_, verticalRules_, horizontalRules_);
  MergeNearRects(verticalRules_, hc_);
  MergeNearRects(horizontalRules_, hc_);

  RectList pictures;
  if (task_.blockGrouping) {
    GroupLargeBlocks(w_, h_, others_, pictures, hc_);
  } else {
    pictures = others_;
  }
  RectList text;
  if (task_.textBlockFilter && !tables_.empty()) {
    // A table found only now (its ruling too broken for the scan to stop at
    // it) had its rows collected as lines. Chained, they would make one tall
    // block of the text around it and the table; the columns of such a block
    // part at gaps no wider than a space, and the ends of the lines beside
    // the table would fall out as blocks of a word each.
    const RectList lines = lineGroups_;
    FilterTextBlocks(lines, RectList(), TableBoxes(), lineGroups_);
  }
  // The lines of a frame's inside were scanned together; chained with the
  // lines above or below the frame, one block would hold the frame's lines
  // between them, and they would be read as a line of dashes that takes the
  // framed line with it.
  for (size_t i = 0; i < lineGroups_.size();) {
    const int32_t frame = FrameOf(lineGroups_[i]);
    size_t n = i + 1;
    while (n < lineGroups_.size() && FrameOf(lineGroups_[n]) == frame) ++n;
    ChainTextLines(RectList(lineGroups_.begin() + i, lineGroups_.begin() + n), text, hc_);
    i = n;
  }
  if (task_.blockSplitting) text = SeparateFromPictures(SplitBlocks(text), pictures);
  if (task_.textBlockFilter) {
    const RectList copy = text;
    FilterTextBlocks(copy, pictures, TableBoxes(), text);
  }
  // A bar is read on its inside: its blurred edges against the paper would
  // be taken for a line of dashes.
  for (const ORect& b : bars_) {
    const int32_t inset = BackdropInset(b, dpiY_);
    text.push_back({b.top + inset, b.left + inset, b.right - inset, b.bottom - inset});
  }

  auto add = [&](const ORect& px, int32_t kind) {
    auto* region = new PageRegion(&page_);
    region->kind = kind;
    region->box = ORectD{static_cast<double>(px.top) / dpiY_, static_cast<double>(px.left) / dpiX_,
                         static_cast<double>(px.right) / dpiX_, static_cast<double>(px.bottom) / dpiY_};
    return page_.AddRegion(region);
  };
  for (const ORect& t : text) add(Clamped(t, w_, h_), kRegionText);
  for (const ORect& p : pictures) {
    const ORect c = Clamped(p, w_, h_);
    if (Height(c) >= 3 * hc_ && Width(c) >= 2 * hc_) add(c, kRegionPicture);
  }
  for (LocalizedTable& t : tables_) {
    PageRegion* region = add(Clamped(t.box, w_, h_), kRegionTable);
    if (t.table) probe_.HandOver(t.table, region);
    t.table = nullptr;
  }
}

int32_t RegionScan::Run() {
  const int32_t previous = page_.status;
  page_.status = kPageLocalizing;
  task_.OnStarted(&task_);
  const OImage* image = page_.image;
  w_ = image ? image->width : 0;
  h_ = image ? image->height : 0;
  // Too small to hold a line of text: no regions.
  if (w_ >= 11 && h_ >= 11) {
    if (page_.background.kind == kColorUnset) ImageView::EstimateBackground(&page_, nullptr);
    dpiX_ = page_.GetDpiX();
    dpiY_ = page_.GetDpiY();
    wb5_ = (w_ - 6) / 5;
    hb5_ = (h_ - 6) / 5;
    wb5s_ = wb5_ / 16;
    hb5s_ = hb5_ / 16;
    wb8_ = std::max((w_ - 6) / 8, 100);
    hb8_ = std::max((h_ - 6) / 8, 100);
    wb8s_ = wb8_ / 5;
    hb8s_ = hb8_ / 5;
    borderCount_ = dpiX_ / 3;
    rowStep_ = std::max(dpiX_ / 100, 1);
    lowResolution_ = dpiX_ < 150 && w_ > 1000 && h_ > 2000;
    grey_ = task_.distanceKind != 0;
    task_.probedRects.clear();
    chars_.reserve(4096);
    points_.reserve(65536);
    mark_.assign(static_cast<size_t>(w_) * h_, 255);

    const ORect viewRect{3, 3, w_ - 3, h_ - 3};
    ImageView::InitFromRect(viewRect, page_.image, view_);
    view_.background = page_.background;
    view_.threshold = page_.contrastThreshold;
    ink_ = PageInk(*image, page_.background, grey_, viewRect);
    view_.maxContrast = ink_.MaxContrast();
    const int32_t period = h_ / std::max(h_ / 30, 2);

    x0_ = t0_ = minimumLeft_ = 3;
    rightLimit_ = w_ - 3;
    bottomLimit_ = h_ - 3;
    for (m_ = 8; m_ <= bottomLimit_;) {
      if (task_.CancelRequested()) {
        for (LocalizedTable& t : tables_) {
          if (t.table) probe_.HandOver(t.table, nullptr);
          t.table = nullptr;
        }
        page_.status = previous;
        task_.OnFinished(kTaskCancelled, &task_);
        return -5;
      }
      if (m_ % period == 0) task_.OnProgress(static_cast<double>(m_ * 100 / h_), &task_);
      inkInRow_ = false;
      // A maximal ink-free row: when the scan finds nothing, any row is.
      if (ink_.MaxContrast() > 0) ScanRow();
      if (task_.rowSkipping && !inkInRow_) m_ += rowStep_;
      if (m_ >= bottomLimit_ - 1 && !windows_.empty()) {
        const ScanWindow s = windows_.back();
        windows_.pop_back();
        x0_ = s.leftStart;
        t0_ = s.topStart;
        rightLimit_ = s.rightLimit;
        bottomLimit_ = s.bottomLimit;
        minimumLeft_ = s.minimumLeft;
        m_ = s.row;
        skipRects_.push_back(s.frame);
      }
      m_ += 1;
    }
    mark_.clear();
    MakeRegions();
  }
  page_.status = kPageLocalized;
  task_.OnFinished(kTaskDone, &task_);
  return 0;
}

}  // namespace

int32_t OLocalizePageTask::ThreadEntry(OSingleThreadedTask* task) {
  LocalizeRegions(*static_cast<OLocalizePageTask*>(task));
  return 0;
}

OLocalizePageTask* NewLocalizePageTask(OPage& page, TableProbe& probe) {
  auto* task = new OLocalizePageTask(probe);
  task->page = &page;
  task->threadEntry = &OLocalizePageTask::ThreadEntry;
  task->entryData = task;
  return task;
}

int32_t LocalizeRegions(OLocalizePageTask& task) {
  if (!task.page) {
    task.OnStarted(&task);
    task.OnFinished(kTaskDone, &task);
    return 0;
  }
  RegionScan scan(task, *task.page);
  return scan.Run();
}

}  // namespace ocr
