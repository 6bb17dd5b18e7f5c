// A selector drawn by the program: an edit line that shows the chosen entry
// with its icon, a square button at its right end, and a drop-down that
// unfolds in 100 ms and lists the entries with icons, lighting the one under
// the mouse. From the keyboard it works as the desktop's combo boxes do: it
// takes the focus with Tab, Up and Down choose the neighbouring entry, and
// Space, F4 or Alt+Down open the drop-down, where Up and Down light an entry,
// Enter chooses it and Escape closes it.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace app::ui {

struct ComboEntry {
  QString text;
  QImage first_icon;   // the edit line and the entry under the mouse
  QImage second_icon;  // the other entries of the drop-down
};

class CCustomComboBox;

// Reports the first failure to paint the combo box's button or edit line
// ("A known problem has occurred ...") through the log's error message;
// true when this call reported, false for every later failure.
bool ReportPaintFailure();

// The drop-down's list: 36-pixel entries, the one under the mouse lit.
class CCustomComboListBox : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kEntryHeight = 36;
  CCustomComboListBox(const std::vector<ComboEntry>& entries, QWidget* parent);
  // The entry at `y`, -1 below the last one.
  int EntryAt(int y) const;
  int hot_index() const { return hot_; }
  void SetHot(int index);
  int entry_count() const { return static_cast<int>(entries_.size()); }

 signals:
  void chosen(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  const std::vector<ComboEntry>& entries_;
  int hot_ = -1;
};

// The unfolding drop-down window with its rounded border.
class CListBoxDialog : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kUnfoldMs = 100;
  static constexpr int kTimerMs = 50;
  CListBoxDialog(std::vector<ComboEntry> entries, QWidget* parent);

  // The height `elapsed_ms` after the unfolding started.
  static int UnfoldedHeight(int entries, qint64 elapsed_ms);
  void StartAnimation();
  // Grows to the height of `elapsed_ms` (the timer's work).
  void AnimateTo(qint64 elapsed_ms);
  bool animating() const { return timer_.isActive(); }
  CCustomComboListBox* list() const { return list_; }

 signals:
  void chosen(int index);
  void closing();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::vector<ComboEntry> entries_;
  CCustomComboListBox* list_;
  QTimer timer_;
  QElapsedTimer started_;
};

class CCustomComboBox : public QWidget {
  Q_OBJECT
 public:
  explicit CCustomComboBox(QWidget* parent = nullptr);

  void AddEntry(const ComboEntry& entry) { entries_.push_back(entry); }
  void SetCurSel(int index);
  int GetCurSel() const { return selected_; }
  const std::vector<ComboEntry>& entries() const { return entries_; }
  // Closes the open drop-down, or opens a new one under the edit line with
  // the chosen entry lit.
  void ToggleDropDown();
  CListBoxDialog* drop_down() const { return drop_down_; }
  QWidget* edit_line() const { return edit_line_; }
  QWidget* button() const { return button_; }

 signals:
  // The user chose an entry in the drop-down.
  void selectionChanged(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Chooses `index` as the user does; nothing outside the entries.
  void Choose(int index);

  QWidget* edit_line_;
  QWidget* button_;
  QPointer<CListBoxDialog> drop_down_;
  std::vector<ComboEntry> entries_;
  int selected_ = -1;
};

}  // namespace app::ui
