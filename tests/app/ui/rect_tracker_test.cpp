/*
 * Feeds points around a tracked rectangle to the hit tests and checks which handle, side or inside
 * area they land on. The styles given to the constructor and the rectangle's size decide whether
 * side bands exist and whether a click can resize at all.
 */
#include "app/ui/rect_tracker.h"

#include <gtest/gtest.h>

namespace app::ui {
namespace {

using T = COrvantRectTracker;

// The preview's tracker: dotted, resized from outside, handles of 6 pixels.
TEST(RectTracker, HitsCornersSideBandsAndInside) {
  // The top band reaches into the rectangle: y 107 still hits it and y 108 is the middle. It stops
  // short of the corners, so (102, 101) is the middle as well.
  T tracker(T::kDottedLine | T::kResizeOutside);
  tracker.SetRect(100, 100, 199, 149);  // 100 x 50
  const struct {
    QPoint point;
    int hit;
  } cases[] = {
      {{96, 96}, T::kHitTopLeft},      {{202, 96}, T::kHitTopRight},   {{202, 152}, T::kHitBottomRight},
      {{96, 152}, T::kHitBottomLeft},  {{150, 97}, T::kHitTop},        {{150, 107}, T::kHitTop},
      {{150, 108}, T::kHitMiddle},     {{150, 142}, T::kHitBottom},    {{193, 125}, T::kHitRight},
      {{97, 125}, T::kHitLeft},        {{102, 101}, T::kHitMiddle},    {{150, 125}, T::kHitMiddle},
      {{150, 80}, T::kHitNothing},     {{210, 125}, T::kHitNothing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tracker.HitTest(c.point), c.hit) << c.point.x() << "," << c.point.y();
    // With a resize style set, a click gives the same answer as the plain hit test.
    EXPECT_EQ(tracker.HitTestForClick(c.point), c.hit) << c.point.x() << "," << c.point.y();
  }
}

TEST(RectTracker, NarrowRectangleHasNoSideBands) {
  T tracker(T::kDottedLine | T::kResizeOutside);
  // Both edges count, so 100 to 105 is six pixels.
  tracker.SetRect(100, 100, 105, 199);  // 6 pixels wide
  EXPECT_EQ(tracker.HitTest({101, 101}), T::kHitMiddle);  // where a top band would start
  EXPECT_EQ(tracker.HitTest({101, 150}), T::kHitMiddle);  // no left or right band
  EXPECT_EQ(tracker.HitTest({103, 98}), T::kHitNothing);
  // The corner handles lie outside the rectangle and stay reachable however narrow it is.
  EXPECT_EQ(tracker.HitTest({95, 95}), T::kHitTopLeft);
}

TEST(RectTracker, WithoutAResizeStyleAClickMovesTheWhole) {
  T tracker(T::kDottedLine);
  tracker.SetRect(0, 0, 99, 99);
  // One pixel from the left edge still counts as the middle, because there is no handle to grab.
  EXPECT_EQ(tracker.HitTestForClick({1, 50}), T::kHitMiddle);
  EXPECT_EQ(tracker.HitTestForClick({300, 50}), T::kHitNothing);
  EXPECT_EQ(T::CursorFor(T::kHitTopRight), Qt::SizeBDiagCursor);
  EXPECT_EQ(T::CursorFor(T::kHitLeft), Qt::SizeHorCursor);
  EXPECT_EQ(T::CursorFor(T::kHitMoving), Qt::SizeAllCursor);
}

}  // namespace
}  // namespace app::ui
