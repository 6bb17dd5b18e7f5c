#include "app/ui/page_range_list_box.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "ui_test_support.h"

namespace app::ui {
namespace {

class PageRangeListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApplication();
    list_box_ = std::make_unique<CNiceListBoxWithPageRanges>();
    list().resize(300, 80);
    list().AddRow("a.pdf", {"/a.pdf", "1-10", "1-10"});
    list().AddRow("b.pdf", {"/b.pdf", "1-4", "1-4"});
    list().show();
    list().setCurrentRow(0);
  }
  // A click on the selected row's range button opens the editor.
  void ClickRangeButton() {
    const QPoint centre = list().SelectedButtonRect().center();
    testing::SendClick(list().viewport(), Qt::LeftButton, centre);
  }

  CNiceListBoxWithPageRanges& list() { return *list_box_; }

  std::unique_ptr<CNiceListBoxWithPageRanges> list_box_;
};

TEST_F(PageRangeListTest, RangeButtonTakesTheRightSeventeenPercent) {
  EXPECT_EQ(CNiceListBoxWithPageRanges::ButtonRect(QRect(0, 0, 300, 20)).left(), 249);
  EXPECT_EQ(CNiceListBoxWithPageRanges::ButtonRect(QRect(0, 0, 300, 20)).right(), 299);
  list().clearSelection();
  EXPECT_TRUE(list().SelectedButtonRect().isEmpty());  // unselected rows have none
}

// The typed range is kept only when the page-range parser accepts it.
TEST_F(PageRangeListTest, EditorKeepsTheOldRangeOnInvalidText) {
  struct Case {
    const char* typed;
    const char* kept;
  };
  const Case cases[] = {
      {"2-5, 8", "2-5, 8"}, {"5-2", "1-10"}, {"2-x", "1-10"}, {"", "1-10"}, {"3", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    list().item(0)->setData(CNiceListBoxWithPageRanges::kRangeRole, "1-10");
    ClickRangeButton();
    ASSERT_TRUE(list().editor()->isVisible());
    EXPECT_EQ(list().editor()->text(), "1-10");
    EXPECT_EQ(list().editor()->geometry(), list().SelectedButtonRect());
    list().editor()->setText(QString::fromLatin1(c.typed));
    emit list().editor()->editingFinished();
    EXPECT_EQ(list().ItemAt(0).range_text, c.kept);
    EXPECT_FALSE(list().editor()->isVisible());
  }
  EXPECT_TRUE(CNiceListBoxWithPageRanges::IsNarrowed(list().ItemAt(0)));
  EXPECT_FALSE(CNiceListBoxWithPageRanges::IsNarrowed(list().ItemAt(1)));
}

// An edit opened on one row never lands on another: selecting another row
// commits to the row it was opened for and hides the editor.
TEST_F(PageRangeListTest, SelectionChangeCommitsToTheEditedRowAndHidesTheEditor) {
  ClickRangeButton();
  list().editor()->setText("2-3");
  list().setCurrentRow(1);
  EXPECT_FALSE(list().editor()->isVisible());
  EXPECT_EQ(list().ItemAt(0).range_text, "2-3");
  EXPECT_EQ(list().ItemAt(1).range_text, "1-4");
  emit list().editor()->editingFinished();  // a late focus loss changes nothing
  EXPECT_EQ(list().ItemAt(1).range_text, "1-4");
}

TEST_F(PageRangeListTest, ClickOffTheButtonOnlySelects) {
  const QRect second = list().visualItemRect(list().item(1));
  const QPoint right_part(second.right() - 5, second.center().y());
  testing::SendClick(list().viewport(), Qt::LeftButton, right_part);
  EXPECT_EQ(list().currentRow(), 1);
  EXPECT_FALSE(list().editor()->isVisible());
}

}  // namespace
}  // namespace app::ui
