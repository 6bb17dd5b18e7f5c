#include "app/ui/page_range_list_box.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "../core/conversion_fakes.h"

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

// What is refused, and why; an unknown page count checks the form only.
TEST_F(PageRangeListTest, RangesAreCheckedAgainstTheDocument) {
  const struct {
    const char* typed;
    const char* full;
    const char* problem;  // empty: accepted
  } cases[] = {
      {"2-5, 8", "1-10", ""},
      {" 2 - 4 ", "1-10", ""},
      {"10", "1-10", ""},
      {"1-10", "1-10", ""},
      {"5-2", "1-10", "\u201C5-2\u201D is not a page range. Type page numbers, and ranges from the lower to the higher page, "
                     "separated by commas, such as 1-5, 8."},
      {"abc", "1-10", "\u201C""abc\u201D is not a page range. Type page numbers, and ranges from the lower to the higher "
                     "page, separated by commas, such as 1-5, 8."},
      {"0", "1-10", "\u201C""0\u201D names page 0. The first page is page 1."},
      {"9-12", "1-10", "\u201C""9-12\u201D goes beyond the last page: the document has 10 pages."},
      {"3, 11", "1-10", "\u201C""3, 11\u201D goes beyond the last page: the document has 10 pages."},
      {"5-9", "1-1", "\u201C""5-9\u201D goes beyond the last page: the document has 1 page."},
      {"5-9", "1--1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(CNiceListBoxWithPageRanges::RangeProblem(QString::fromUtf8(c.typed), QString::fromLatin1(c.full)),
              QString::fromUtf8(c.problem));
  }
}

// A good range is kept (an emptied one is the whole document again); a
// refused one is told, and the user stays in the editor on that row, with
// what they typed, also when they chose another row meanwhile.
TEST_F(PageRangeListTest, EditorKeepsGoodRangesAndTellsBadOnes) {
  testing::ScriptedMessages messages;
  const struct {
    const char* typed;
    const char* kept;
    bool refused;
  } cases[] = {
      {"2-5, 8", "2-5, 8", false}, {"3", "3", false}, {"", "1-10", false}, {"5-2", "1-10", true}, {"12", "1-10", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    list().item(0)->setData(CNiceListBoxWithPageRanges::kRangeRole, "1-10");
    list().setCurrentRow(0);
    ClickRangeButton();
    ASSERT_TRUE(list().editor()->isVisible());
    EXPECT_EQ(list().editor()->text(), "1-10");
    EXPECT_EQ(list().editor()->geometry(), list().SelectedButtonRect());
    list().editor()->setText(QString::fromLatin1(c.typed));
    const size_t told = messages.texts().size();
    emit list().editor()->editingFinished();
    EXPECT_EQ(list().ItemAt(0).range_text, c.kept);
    EXPECT_EQ(messages.texts().size(), told + (c.refused ? 1 : 0));
    EXPECT_EQ(list().IsEditing(), c.refused);
    if (!c.refused) continue;
    EXPECT_EQ(list().editor()->text(), c.typed);
    list().setCurrentRow(1);  // a refused range holds the user on its row
    EXPECT_EQ(list().currentRow(), 0);
    EXPECT_TRUE(list().IsEditing());
    EXPECT_EQ(messages.texts().size(), told + 2);
    list().CancelEditor();
    EXPECT_FALSE(list().editor()->isVisible());
  }
  EXPECT_FALSE(CNiceListBoxWithPageRanges::IsNarrowed(list().ItemAt(0)));
  EXPECT_FALSE(CNiceListBoxWithPageRanges::IsNarrowed(list().ItemAt(1)));
}

// F2 opens the editor, Escape leaves it without a change (and goes no
// further), Enter keeps the text, Delete asks to remove the row.
TEST_F(PageRangeListTest, KeysOfTheList) {
  list().activateWindow();
  int removals = 0;
  QObject::connect(&list(), &CNiceListBoxWithPageRanges::removeRequested, [&] { ++removals; });
  const struct {
    const char* name;
    bool in_editor;
    Qt::Key key;
    bool editing_after;
    const char* range_after;
    int removals;
  } cases[] = {
      {"F2", false, Qt::Key_F2, true, "1-10", 0},
      {"Escape", true, Qt::Key_Escape, false, "1-10", 0},
      {"Enter", true, Qt::Key_Return, false, "4-6", 0},
      {"Delete", false, Qt::Key_Delete, false, "1-10", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    removals = 0;
    list().item(0)->setData(CNiceListBoxWithPageRanges::kRangeRole, "1-10");
    list().setCurrentRow(0);
    list().setFocus();
    QWidget* target = &list();
    if (c.in_editor) {
      list().OpenEditor();
      list().editor()->setText("4-6");
      target = list().editor();
    }
    QTest::keyClick(target, c.key);
    EXPECT_EQ(list().IsEditing(), c.editing_after);
    EXPECT_EQ(list().ItemAt(0).range_text, c.range_after);
    EXPECT_EQ(removals, c.removals);
    list().CancelEditor();
  }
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
