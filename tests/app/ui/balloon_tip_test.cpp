/*
 * Tests the hint balloon: one is current at a time, a left click closes it, and it keeps to the
 * screen while its stem points at the given place. The tests open it through the free functions
 * and then reach it through CurrentBalloonTip, which is state they share. Settle runs before a
 * test looks at whether a balloon is gone.
 */
#include "app/ui/balloon_tip.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>

#include "app/ui/screen_position.h"
#include "ui_test_support.h"

namespace app::ui {
namespace {

class BalloonTipTest : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget is made.
  void SetUp() override { testing::TestApplication(); }
  void TearDown() override {
    CloseBalloonTip();
    testing::Settle();
  }
};

TEST_F(BalloonTipTest, ANewBalloonReplacesTheShownOne) {
  ShowBalloonTip("first", "one", QPoint(10, 10), kBalloonInfo);
  // A QPointer turns null when its object is deleted, so the test can tell a destroyed balloon
  // from a hidden one without touching freed memory.
  QPointer<CBalloonMsgWnd> first = CurrentBalloonTip();
  ShowBalloonTipById(45, 46, std::nullopt, kBalloonInfo);
  QPointer<CBalloonMsgWnd> second = CurrentBalloonTip();
  testing::Settle();
  EXPECT_TRUE(first.isNull());
  ASSERT_FALSE(second.isNull());
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(second->title(), "Step 1: Select files to convert");
}

TEST_F(BalloonTipTest, ALeftClickAnywhereClosesIt) {
  QPushButton button("x");
  button.show();
  ShowBalloonTipAtControl("title", "text", &button, kBalloonInfo);
  QPointer<CBalloonMsgWnd> balloon = CurrentBalloonTip();
  ASSERT_TRUE(balloon->point().has_value());
  EXPECT_EQ(*balloon->point(), button.mapToGlobal(button.rect().center()));
  // The clicks go to the button, not to the balloon, which must notice them all the same.
  testing::SendClick(&button, Qt::RightButton, QPoint(2, 2));
  testing::Settle();
  EXPECT_FALSE(balloon.isNull());  // only the left button closes it
  testing::SendClick(&button, Qt::LeftButton, QPoint(2, 2));
  testing::Settle();
  EXPECT_TRUE(balloon.isNull());
  EXPECT_EQ(CurrentBalloonTip(), nullptr);
}

TEST_F(BalloonTipTest, WithoutAControlThereIsNoPoint) {
  ShowBalloonTipAtControl("title", "text", nullptr, kBalloonInfo);
  ASSERT_NE(CurrentBalloonTip(), nullptr);
  EXPECT_FALSE(CurrentBalloonTip()->point().has_value());
}

// Near the screen's edges the balloon stays on the screen, opening upwards
// at the bottom, and its stem still ends on the point.
TEST_F(BalloonTipTest, StaysOnTheScreenWithItsStemOnThePoint) {
  const QRect screen = AvailableScreenArea(QPoint(0, 0));
  ASSERT_FALSE(screen.isEmpty());
  const struct {
    const char* name;
    QPoint point;
    bool upwards;
  } cases[] = {
      {"middle", screen.center(), false},
      {"right edge", QPoint(screen.right() - 20, screen.center().y()), false},
      {"bottom", QPoint(screen.center().x(), screen.bottom() - 5), true},
      {"bottom left corner", QPoint(screen.left() + 2, screen.bottom() - 2), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowBalloonTip("title", "A text of some words that wraps\nover two lines.", c.point, kBalloonInfo);
    CBalloonMsgWnd* balloon = CurrentBalloonTip();
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->opens_upwards(), c.upwards);
    EXPECT_TRUE(screen.contains(balloon->geometry())) << balloon->geometry().x() << "," << balloon->geometry().y();
    const QPoint tip = balloon->pos() + balloon->StemTip();
    // Only the corner case, 2 pixels from the left edge, takes the looser branch; the others must
    // hit their point exactly.
    if (c.point.x() - screen.left() > 20) {
      EXPECT_EQ(tip, c.point);
    } else {
      EXPECT_LE((tip - c.point).manhattanLength(), 12);  // in a corner the stem keeps off the rounding
    }
    // Two pixels from the tip towards the body, up or down as the balloon opens, must lie within
    // the window's mask, or the stem would be cut off from view.
    EXPECT_TRUE(balloon->mask().contains(balloon->StemTip() + QPoint(0, c.upwards ? -2 : 2)));
  }
}

}  // namespace
}  // namespace app::ui
