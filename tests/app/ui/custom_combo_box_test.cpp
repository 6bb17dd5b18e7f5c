/*
 * Drives a combo box of two entries, 200 by 24 pixels, through its layout, the unfolding of its
 * list and a choice by mouse. The fixture builds and shows a fresh box for each test. The tests
 * open the list with ToggleDropDown and set its animation time by hand with AnimateTo, so none
 * waits for the animation. After an action that closes the list they call Settle before they
 * expect drop_down() to be null.
 */
#include "app/ui/custom_combo_box.h"

#include <gtest/gtest.h>

#include "ui_test_support.h"

namespace app::ui {
namespace {

class CustomComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApplication();
    combo_ = std::make_unique<CCustomComboBox>();
    combo_->AddEntry({"EPUB", QImage(), QImage()});
    combo_->AddEntry({"Mobi", QImage(), QImage()});
    combo_->resize(200, 24);
    combo_->show();
  }
  void TearDown() override {
    combo_.reset();
    testing::Settle();
  }
  std::unique_ptr<CCustomComboBox> combo_;
};

TEST_F(CustomComboTest, EditLineAndSquareButtonShareTheWidth) {
  // The button is a square as high as the box, which leaves 200 - 24 = 176 pixels for the edit
  // line.
  EXPECT_EQ(combo_->edit_line()->geometry(), QRect(0, 0, 176, 24));
  EXPECT_EQ(combo_->button()->geometry(), QRect(176, 0, 24, 24));
  EXPECT_EQ(combo_->GetCurSel(), -1);
  combo_->ToggleDropDown();
  ASSERT_NE(combo_->drop_down(), nullptr);
  EXPECT_EQ(combo_->drop_down()->width(), 176);
  EXPECT_EQ(combo_->drop_down()->height(), 0);
  combo_->ToggleDropDown();  // a second press closes it
  testing::Settle();
  EXPECT_EQ(combo_->drop_down(), nullptr);
}

TEST_F(CustomComboTest, DropDownUnfoldsToItsEntriesIn100Ms) {
  // Two entries need 80 pixels, so half of the 100 ms gives 40, and later times stay at 80. One
  // entry gives 44, not 40: the height is not simply proportional to the count.
  const struct {
    int entries;
    qint64 ms;
    int height;
  } cases[] = {{2, 0, 0}, {2, 50, 40}, {2, 100, 80}, {2, 500, 80}, {1, 100, 44}};
  for (const auto& c : cases) {
    EXPECT_EQ(CListBoxDialog::UnfoldedHeight(c.entries, c.ms), c.height) << c.entries << " " << c.ms;
  }
  combo_->ToggleDropDown();
  CListBoxDialog* drop_down = combo_->drop_down();
  EXPECT_TRUE(drop_down->animating());
  drop_down->AnimateTo(100);
  EXPECT_FALSE(drop_down->animating());
  EXPECT_EQ(drop_down->height(), 80);
}

// A click on an entry chooses it and closes the list; below the last entry
// nothing is chosen.
TEST_F(CustomComboTest, ClickChoosesTheEntryUnderIt) {
  std::vector<int> chosen;
  QObject::connect(combo_.get(), &CCustomComboBox::selectionChanged, [&](int index) { chosen.push_back(index); });
  combo_->ToggleDropDown();
  combo_->drop_down()->AnimateTo(100);
  CCustomComboListBox* list = combo_->drop_down()->list();
  testing::SendMouse(list, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 75));  // below both entries
  EXPECT_TRUE(chosen.empty());
  testing::SendMouse(list, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 40));
  testing::Settle();
  // A single element shows that the press below the entries sent no signal and the second press
  // sent just one.
  EXPECT_EQ(chosen, std::vector<int>({1}));
  EXPECT_EQ(combo_->GetCurSel(), 1);
  EXPECT_EQ(combo_->drop_down(), nullptr);
}

}  // namespace
}  // namespace app::ui
