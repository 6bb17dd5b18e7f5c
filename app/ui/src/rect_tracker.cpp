#include "app/ui/rect_tracker.h"

namespace app::ui {
namespace {

// Side bands reach this far outside the edge and twice as far inside it,
// and leave this much of each end to the corners.
constexpr int kBandOut = 4;
constexpr int kBandIn = 8;
constexpr int kBandEnd = 4;

}  // namespace

QRect COrvantRectTracker::HandleRect(int corner) const {
  const QRect r = rect_.normalized();
  const int s = handle_size_;
  // Handles lie outside the rectangle, inside it, or across its corners.
  const int shift = (style_ & kResizeOutside) ? s : (style_ & kResizeInside) ? 0 : s / 2;
  const int x = (corner == 0 || corner == 3) ? r.left() - shift : r.right() + 1 + shift - s;
  const int y = (corner == 0 || corner == 1) ? r.top() - shift : r.bottom() + 1 + shift - s;
  return QRect(x, y, s, s);
}

QRect COrvantRectTracker::TrueRect() const {
  QRect r = rect_.normalized();
  if (style_ & (kResizeOutside | kHatchedBorder)) r.adjust(-handle_size_, -handle_size_, handle_size_, handle_size_);
  else if (!(style_ & kResizeInside)) r.adjust(-handle_size_ / 2, -handle_size_ / 2, handle_size_ / 2, handle_size_ / 2);
  return r;
}

int COrvantRectTracker::HitTest(const QPoint& point) const {
  if (!TrueRect().contains(point)) return kHitNothing;
  for (int corner = 0; corner < 4; ++corner) {
    if (HandleRect(corner).contains(point)) return corner;
  }
  const QRect r = rect_.normalized();
  const int left = r.left(), top = r.top(), right = r.right() + 1, bottom = r.bottom() + 1;
  const int x = point.x(), y = point.y();
  const bool along_x = x >= left + kBandEnd && x < right - kBandEnd;
  const bool along_y = y >= top + kBandEnd && y < bottom - kBandEnd;
  // Bands need room: a side no longer than its two ends has none, and in a
  // rectangle no wider (or higher) than a band reaches inwards the bands of
  // the opposite sides would cover all of it, so neither has one.
  const bool room = r.width() > kBandIn && r.height() > kBandIn;
  if (room && r.width() > 2 * kBandEnd && along_x) {
    if (y >= top - kBandOut && y < top + kBandIn) return kHitTop;
    if (y >= bottom - kBandIn && y < bottom + kBandOut) return kHitBottom;
  }
  if (room && r.height() > 2 * kBandEnd && along_y) {
    if (x >= right - kBandIn && x < right + kBandOut) return kHitRight;
    if (x >= left - kBandOut && x < left + kBandIn) return kHitLeft;
  }
  if (style_ & kHatchedBorder) return kHitMiddle;
  return r.adjusted(-1, -1, 1, 1).contains(point) ? kHitMiddle : kHitNothing;
}

int COrvantRectTracker::HitTestForClick(const QPoint& point) const {
  if (!TrueRect().contains(point)) return kHitNothing;
  if (style_ & (kResizeInside | kResizeOutside)) return HitTest(point);
  return kHitMiddle;
}

Qt::CursorShape COrvantRectTracker::CursorFor(int hit) {
  switch (hit) {
    case kHitTopLeft:
    case kHitBottomRight: return Qt::SizeFDiagCursor;
    case kHitTopRight:
    case kHitBottomLeft: return Qt::SizeBDiagCursor;
    case kHitTop:
    case kHitBottom: return Qt::SizeVerCursor;
    case kHitLeft:
    case kHitRight: return Qt::SizeHorCursor;
    case kHitMiddle:
    case kHitMoving: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace app::ui
