// The selection rectangle of the page preview: which part of it (a corner,
// a side, the inside) lies under a point, with side bands wider than the
// small handles, and the cursor for each part.
#pragma once

#include <QPoint>
#include <QRect>
#include <Qt>

namespace app::ui {

class COrvantRectTracker {
 public:
  enum Style : int {
    kSolidLine = 1,
    kDottedLine = 2,
    kHatchedBorder = 4,
    kResizeInside = 8,
    kResizeOutside = 16,
    kHatchInside = 32,
  };
  enum Hit : int {
    kHitNothing = -1,
    kHitTopLeft = 0,
    kHitTopRight = 1,
    kHitBottomRight = 2,
    kHitBottomLeft = 3,
    kHitTop = 4,
    kHitRight = 5,
    kHitBottom = 6,
    kHitLeft = 7,
    kHitMiddle = 8,
    kHitMoving = 9,
  };

  explicit COrvantRectTracker(int style, int handle_size = 6) : style_(style), handle_size_(handle_size) {}

  void SetRect(int left, int top, int right, int bottom) { rect_ = QRect(QPoint(left, top), QPoint(right, bottom)); }
  const QRect& rect() const { return rect_; }
  int style() const { return style_; }

  // The rectangle with its handles (and hatched border).
  QRect TrueRect() const;
  // The handle of corner `corner` (0 top-left, clockwise).
  QRect HandleRect(int corner) const;

  int HitTest(const QPoint& point) const;
  // Outside the true rectangle nothing; with a resize style as HitTest,
  // otherwise the inside.
  int HitTestForClick(const QPoint& point) const;
  // The size cursor of each handle and side; the four-way cursor inside.
  static Qt::CursorShape CursorFor(int hit);

 private:
  QRect rect_;
  int style_;
  int handle_size_;
};

}  // namespace app::ui
