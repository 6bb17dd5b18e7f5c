// The main window's list of input files: one row per file, a light-blue
// selection, and on the selected row a button that shows the row's page
// range; clicking it (or F2) opens an editor over it. A typed range is kept
// when it is a page range within the document; otherwise the user is told
// why and goes on editing. Escape leaves the editor without a change, and
// Delete asks for the selected row to be removed.
#pragma once

#include <QListWidget>
#include <QPersistentModelIndex>
#include <QString>

class QLineEdit;

namespace app::ui {

// What each row carries: the file, its page range and the document's whole
// range ("1-<page count>").
struct PageRangeItem {
  QString path;
  QString range_text;
  QString full_range_text;
};

// A plain owner-drawn list: white rows, light-blue selection, Arial 14.
class CNiceListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit CNiceListBox(QWidget* parent = nullptr);
  static QColor SelectionColour();
};

class CNiceListBoxWithPageRanges : public CNiceListBox {
  Q_OBJECT
 public:
  enum Role { kPathRole = Qt::UserRole, kRangeRole, kFullRangeRole };
  // The editor's child id.
  static constexpr int kEditId = 15001;

  explicit CNiceListBoxWithPageRanges(QWidget* parent = nullptr);

  // Appends a row showing `name` with the item's data.
  void AddRow(const QString& name, const PageRangeItem& item);
  // The row's data; an empty path when the row has none.
  PageRangeItem ItemAt(int row) const;

  // The range button of a row whose rectangle is `row_rect`: its right 17 %.
  static QRect ButtonRect(const QRect& row_rect);
  // The range button of the selected row in viewport coordinates; empty when
  // no row is selected.
  QRect SelectedButtonRect() const;

  QLineEdit* editor() const { return editor_; }
  bool button_hot() const { return hot_; }
  bool button_pressed() const { return pressed_; }
  // The range shown differs from the document's whole range.
  static bool IsNarrowed(const PageRangeItem& item) { return item.range_text != item.full_range_text; }
  static QColor NarrowedColour();

  // What is wrong with `text` as the range of a document whose whole range
  // is `full_range_text` ("1-<page count>"; a count below 1 is not known and
  // only the form is checked); empty when it is a good range.
  static QString RangeProblem(const QString& text, const QString& full_range_text);

  // Opens the editor over the selected row's range button.
  void OpenEditor();
  bool IsEditing() const { return editing_row_.isValid(); }
  // Takes the editor's text into the row it was opened for and hides the
  // editor. An empty text stands for the whole document. A text that is no
  // range of that document is refused: the user is told why, the row stays
  // selected and the editor open with the text; the answer is then false.
  bool CommitEditor();
  // Hides the editor; the row keeps its range.
  void CancelEditor();

 signals:
  // Delete was pressed on the selected row.
  void removeRequested();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetHot(bool hot);
  void OpenEditorOn(int row, const QString& text);
  void OnCurrentRowChanged();

  QLineEdit* editor_;
  QPersistentModelIndex editing_row_;
  // A refused text is being told: the focus leaving for the message must
  // not commit again.
  bool telling_ = false;
  bool pressed_ = false;
  bool hot_ = false;
};

}  // namespace app::ui
