#include "app/ui/balloon_tip.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>

#include "ui_test_support.h"

namespace app::ui {
namespace {

class BalloonTipTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestApplication(); }
  void TearDown() override {
    CloseBalloonTip();
    testing::Settle();
  }
};

TEST_F(BalloonTipTest, ANewBalloonReplacesTheShownOne) {
  ShowBalloonTip("first", "one", QPoint(10, 10), kBalloonInfo);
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

}  // namespace
}  // namespace app::ui
