// A list of files with a check box each and an editable page-range column:
// a click on the range of the selected row opens an editor over it, and the
// text typed there becomes the row's range when the editor loses the focus.
#pragma once

#include <QString>
#include <QStringList>
#include <QTreeWidget>

class QLineEdit;

namespace app::ui {

class CMergeFilesListCtrl : public QTreeWidget {
  Q_OBJECT
 public:
  static constexpr int kEditId = 15001;

  explicit CMergeFilesListCtrl(QWidget* parent = nullptr);

  // Inserts a checked row at `row` showing the file name and the range.
  void AddFile(int row, const QString& path, const QString& range_text);
  // The row's full path and range; false for a row that does not exist.
  bool GetFile(int row, QString* path, QString* range_text) const;
  // The file column takes 60 % of the width, the range column 40 %.
  void FitColumns();

  QLineEdit* editor() const { return editor_; }
  int editing_row() const { return editing_row_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CommitEditor();

  QLineEdit* editor_;
  QStringList paths_;  // indexed by each row's item data
  int editing_row_ = -1;
};

}  // namespace app::ui
