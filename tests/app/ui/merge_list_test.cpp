/*
 * Drives the merge list as a user would, adding rows and then clicking in the viewport, and reads
 * the results back through GetFile and the tree widget's own accessors. Rows are addressed by
 * position, so the checks depend on insertion order. The list is sized and shown first because
 * column widths and click positions come from the laid-out viewport.
 */
#include "app/ui/merge_list.h"

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>

#include "ui_test_support.h"

namespace app::ui {
namespace {

TEST(MergeFilesList, RowsKeepPathRangeAndCheck) {
  testing::TestApplication();
  CMergeFilesListCtrl list;
  list.resize(400, 200);
  list.show();
  EXPECT_EQ(list.headerItem()->text(0), "File");
  EXPECT_EQ(list.headerItem()->text(1), "Select Range");
  EXPECT_EQ(list.columnWidth(0), list.viewport()->width() * 60 / 100);
  EXPECT_EQ(list.columnWidth(1), list.viewport()->width() * 40 / 100);

  list.AddFile(0, "/docs/b.pdf", "1-3");
  // Inserting at 0 again pushes b.pdf down to row 1, so the GetFile(1) check below shows that path
  // and range move with their row.
  list.AddFile(0, "/docs/a.pdf", "1-9");  // inserted before b
  QString path;
  QString range;
  ASSERT_TRUE(list.GetFile(1, &path, &range));
  EXPECT_EQ(path, "/docs/b.pdf");
  EXPECT_EQ(range, "1-3");
  EXPECT_EQ(list.topLevelItem(0)->text(0), "a.pdf");
  EXPECT_EQ(list.topLevelItem(0)->checkState(0), Qt::Checked);
  // Two rows exist, so index 2 is the first one past the end.
  EXPECT_FALSE(list.GetFile(2, &path, &range));
}

// The first click on a range selects the row; the second edits it, and the
// typed text is taken when the editor loses the focus.
TEST(MergeFilesList, SecondClickEditsTheRange) {
  testing::TestApplication();
  CMergeFilesListCtrl list;
  list.resize(400, 200);
  list.show();
  list.AddFile(0, "/docs/a.pdf", "1-9");
  list.AddFile(1, "/docs/b.pdf", "1-3");
  const QPoint range_cell = list.visualRect(list.model()->index(1, 1)).center();
  testing::SendClick(list.viewport(), Qt::LeftButton, range_cell);
  EXPECT_EQ(list.currentIndex().row(), 1);
  EXPECT_FALSE(list.editor()->isVisible());
  testing::SendClick(list.viewport(), Qt::LeftButton, range_cell);
  ASSERT_TRUE(list.editor()->isVisible());
  EXPECT_EQ(list.editor()->text(), "1-3");
  list.editor()->setText("2");
  // The event is sent directly, so the commit does not depend on the window system really moving
  // the focus.
  QFocusEvent lost(QEvent::FocusOut);
  QApplication::sendEvent(list.editor(), &lost);
  EXPECT_FALSE(list.editor()->isVisible());
  QString path;
  QString range;
  ASSERT_TRUE(list.GetFile(1, &path, &range));
  EXPECT_EQ(range, "2");
}

}  // namespace
}  // namespace app::ui
