/*
 * Shows files in a two-column tree, with the file name on the left and an editable range text on
 * the right. Each row stores an index into paths_ as user data, which is how GetFile() gets from a
 * row back to the full path. A single line edit laid over the viewport serves all rows: a mouse
 * press opens it, and losing focus commits its text to the row in editing_row_ and hides it.
 */
#include "app/ui/merge_list.h"

#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>

#include "app/resource_strings.h"
#include "qt_text.h"

namespace app::ui {
namespace {

using internal::Q;

}  // namespace

CMergeFilesListCtrl::CMergeFilesListCtrl(QWidget* parent) : QTreeWidget(parent), editor_(new QLineEdit(viewport())) {
  setRootIsDecorated(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHeaderLabels({Q(LoadResourceString(311)), Q(LoadResourceString(312))});
  // A stretched last section would override the 40 percent width that FitColumns() sets.
  header()->setStretchLastSection(false);
  editor_->setObjectName(QString::number(kEditId));
  editor_->setAlignment(Qt::AlignRight);
  editor_->hide();
  editor_->installEventFilter(this);
  FitColumns();
}

void CMergeFilesListCtrl::AddFile(int row, const QString& path, const QString& range_text) {
  paths_.append(path);
  auto* item = new QTreeWidgetItem({QFileInfo(path).fileName(), range_text});
  item->setData(0, Qt::UserRole, static_cast<int>(paths_.size() - 1));
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Checked);
  // Out-of-range rows are clamped: with two items, row 9 appends and row -1 inserts at the top.
  insertTopLevelItem(std::clamp(row, 0, topLevelItemCount()), item);
}

bool CMergeFilesListCtrl::GetFile(int row, QString* path, QString* range_text) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return false;
  const int index = item->data(0, Qt::UserRole).toInt();
  if (index < 0 || index >= paths_.size()) return false;
  *path = paths_[index];
  *range_text = item->text(1);
  return true;
}

void CMergeFilesListCtrl::FitColumns() {
  const int width = viewport()->width();
  // Integer division can leave a pixel over: a width of 333 gives 199 and 133.
  setColumnWidth(0, width * 60 / 100);
  setColumnWidth(1, width * 40 / 100);
}

void CMergeFilesListCtrl::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  FitColumns();
}

void CMergeFilesListCtrl::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // Only a row that was already selected opens its range for editing.
  const bool was_selected = index.isValid() && selectionModel()->isRowSelected(index.row(), QModelIndex());
  // The base handler selects the pressed row, so was_selected has to be read before it runs.
  QTreeWidget::mousePressEvent(event);
  if (!was_selected || index.column() != 1 || event->button() != Qt::LeftButton) return;
  QTreeWidgetItem* item = topLevelItem(index.row());
  editing_row_ = index.row();
  editor_->setGeometry(visualRect(index));
  editor_->setFont(font());
  editor_->setText(item->text(1));
  editor_->selectAll();
  editor_->show();
  editor_->setFocus();
}

bool CMergeFilesListCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::FocusOut && editor_->isVisible()) CommitEditor();
  return QTreeWidget::eventFilter(watched, event);
}

void CMergeFilesListCtrl::CommitEditor() {
  if (QTreeWidgetItem* item = topLevelItem(editing_row_)) item->setText(1, editor_->text());
  editor_->hide();
  editing_row_ = -1;
}

}  // namespace app::ui
