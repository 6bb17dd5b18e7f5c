/*
 * Draws and drives a combo box whose entries carry icons. The combo holds the entries, the
 * selection and the keyboard focus, while two child widgets paint the line and the button and hand
 * left presses back to it. Opening creates a popup with its own copy of the entries, which a timer
 * unfolds. A choice travels from the list through the popup to the combo, which stores it and
 * signals the change; the popup then closes and deletes itself.
 */
#include "app/ui/custom_combo_box.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <atomic>

#include "app/diagnostic_log.h"
#include "app/product.h"
#include "app/ui/screen_position.h"
#include "app/ui/ui_images.h"

namespace app::ui {

// Returns true only for the one call that shows the message. The exchange sets the flag and reads
// its old value in one step, so two failures at the same time cannot both report.
bool ReportPaintFailure() {
  // One flag for both painted parts, for the whole process.
  static std::atomic<bool> reported{false};
  if (reported.exchange(true)) return false;
  DiagnosticLog::ShowMessage(u"A known problem has occurred and %s might crash.\nPlease contact us to receive a "
                             u"version that has a workaround for this problem.",
                             kDisplayName);
  return true;
}

namespace {

const QColor kButtonFace(0xED, 0xF1, 0xF4);
const QColor kEditLine(0xE5, 0xE8, 0xEC);
const QColor kEntry(0xF5, 0xF5, 0xF7);
const QColor kHotEntry(0xE5, 0xE8, 0xEC);
const QColor kBorderLine(0xA1, 0xA7, 0xB2);
constexpr int kButtonPicture = 264;
constexpr int kPressedButtonPicture = 263;

// The text starts 36 pixels in, past the icon, and runs to the right end: in a row 300 wide it
// gets 300 - 72 + 36 = 264 pixels.
void DrawEntry(QPainter& painter, const QRect& rect, const QImage& icon, const QString& text) {
  painter.drawImage(rect.topLeft() + QPoint(4, 6), icon);
  painter.setPen(Qt::black);
  painter.drawText(QRect(rect.left() + 36, rect.top(), rect.width() - 72 + 36, rect.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// Painting that fails leaves the control blank for that paint instead of
// taking the window down; the user hears of it once.
template <typename Paint>
void GuardPaint(Paint paint) {
  try {
    paint();
  } catch (...) {
    ReportPaintFailure();
  }
}

// Keeps no copy of the selection but asks the combo at each paint, so an update() is enough after
// a change. An index outside the entries, such as -1, leaves the line empty.
class EditLine : public QWidget {
 public:
  EditLine(CCustomComboBox* combo) : QWidget(combo), combo_(combo) { setObjectName(QStringLiteral("edit")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    GuardPaint([this] {
      QPainter painter(this);
      painter.fillRect(rect(), kEditLine);
      const int index = combo_->GetCurSel();
      if (index >= 0 && index < static_cast<int>(combo_->entries().size())) {
        const ComboEntry& entry = combo_->entries()[index];
        DrawEntry(painter, rect(), entry.first_icon, entry.text);
      }
      // This widget never takes the focus itself, so the frame follows the combo's.
      if (combo_->hasFocus()) {
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
      }
    });
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) combo_->ToggleDropDown();
  }

 private:
  CCustomComboBox* combo_;
};

// pressed_ only picks the picture; whether the list is open is known to the combo alone.
class ComboButton : public QWidget {
 public:
  ComboButton(CCustomComboBox* combo)
      : QWidget(combo),
        combo_(combo),
        face_(LoadUiImage(kButtonPicture)),
        pressed_face_(LoadUiImage(kPressedButtonPicture)) {
    setObjectName(QStringLiteral("button"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    GuardPaint([this] {
      QPainter painter(this);
      painter.fillRect(rect(), kButtonFace);
      const QImage& face = pressed_ ? pressed_face_ : face_;
      // The chevron sits in the picture's left part; centre it vertically.
      painter.drawImage(QPoint(0, (height() - face.height()) / 2), face);
    });
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
    combo_->ToggleDropDown();
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    pressed_ = false;
    update();
  }

 private:
  CCustomComboBox* combo_;
  QImage face_;
  QImage pressed_face_;
  bool pressed_ = false;
};

}  // namespace

CCustomComboListBox::CCustomComboListBox(const std::vector<ComboEntry>& entries, QWidget* parent)
    : QWidget(parent), entries_(entries) {
  // Without tracking, move events would arrive only while a button is held, and the hot row would
  // not follow the pointer.
  setMouseTracking(true);
}

// Returns -1 above the first entry and below the last. The negative check is needed because
// integer division rounds towards zero, which would turn a y of -1 into entry 0.
int CCustomComboListBox::EntryAt(int y) const {
  if (y < 0) return -1;
  const int index = y / kEntryHeight;
  return index < static_cast<int>(entries_.size()) ? index : -1;
}

void CCustomComboListBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    const QRect row(0, i * kEntryHeight, width(), kEntryHeight);
    const bool hot = i == hot_;
    painter.fillRect(row.adjusted(1, 1, -1, -1), hot ? kHotEntry : kEntry);
    DrawEntry(painter, row, hot ? entries_[i].first_icon : entries_[i].second_icon, entries_[i].text);
  }
}

void CCustomComboListBox::mouseMoveEvent(QMouseEvent* event) { SetHot(EntryAt(event->position().toPoint().y())); }

// Shared by mouse and keyboard. The index is not checked here, so callers pass a valid one, or -1
// for no hot row.
void CCustomComboListBox::SetHot(int index) {
  if (index == hot_) return;
  hot_ = index;
  update();
}

void CCustomComboListBox::leaveEvent(QEvent*) {
  hot_ = -1;
  update();
}

void CCustomComboListBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int index = EntryAt(event->position().toPoint().y());
  if (index >= 0) emit chosen(index);  // below the last entry nothing is chosen
}

CListBoxDialog::CListBoxDialog(std::vector<ComboEntry> entries, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint),
      entries_(std::move(entries)),
      list_(new CCustomComboListBox(entries_, this)) {
  // Closing destroys the popup, so whoever keeps a pointer to it must drop it on the closing
  // signal.
  setAttribute(Qt::WA_DeleteOnClose);
  connect(list_, &CCustomComboListBox::chosen, this, [this](int index) {
    emit chosen(index);
    close();
  });
  timer_.setInterval(kTimerMs);
  connect(&timer_, &QTimer::timeout, this, [this] { AnimateTo(started_.elapsed()); });
}

// Height of the popup after the given time, with 8 pixels for the margins above and below the
// list. Three entries end at 3 * kEntryHeight + 8; halfway through kUnfoldMs about half of that
// shows. The clamp holds a late tick at 100 percent.
int CListBoxDialog::UnfoldedHeight(int entries, qint64 elapsed_ms) {
  const qint64 progress = std::clamp<qint64>(elapsed_ms * 100 / kUnfoldMs, 0, 100);
  return static_cast<int>((entries * CCustomComboListBox::kEntryHeight + 8) * progress / 100);
}

void CListBoxDialog::StartAnimation() {
  started_.start();
  timer_.start();
}

// The height comes from elapsed time, not from a count of ticks, so delayed ticks do not lengthen
// the unfolding. The timer stops only after the full height has been set.
void CListBoxDialog::AnimateTo(qint64 elapsed_ms) {
  resize(width(), UnfoldedHeight(static_cast<int>(entries_.size()), elapsed_ms));
  if (elapsed_ms >= kUnfoldMs) timer_.stop();
}

// The 4 pixels on each side leave room for the border and must agree with the 8 added in
// UnfoldedHeight.
void CListBoxDialog::resizeEvent(QResizeEvent*) { list_->setGeometry(4, 4, width() - 8, height() - 8); }

void CListBoxDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kEntry);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(kBorderLine);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 3, 3);
}

void CListBoxDialog::closeEvent(QCloseEvent* event) {
  emit closing();
  QWidget::closeEvent(event);
}

// Arrow and paging keys move only the hot row; the combo's selection changes when Return, Enter or
// Space confirms it. The count checks keep an empty list from getting a hot row.
void CListBoxDialog::keyPressEvent(QKeyEvent* event) {
  const int count = list_->entry_count();
  const int hot = list_->hot_index();
  switch (event->key()) {
    case Qt::Key_Up:
      if ((event->modifiers() & Qt::AltModifier) == 0) {
        if (count > 0) list_->SetHot(hot <= 0 ? 0 : hot - 1);
        return;
      }
      close();
      return;
    case Qt::Key_Down:
      if (count > 0) list_->SetHot(hot < 0 ? 0 : std::min(hot + 1, count - 1));
      return;
    case Qt::Key_Home:
    case Qt::Key_PageUp:
      if (count > 0) list_->SetHot(0);
      return;
    case Qt::Key_End:
    case Qt::Key_PageDown:
      if (count > 0) list_->SetHot(count - 1);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // Uses the list's own signal, so a key takes the same path as a click.
      if (hot >= 0) emit list_->chosen(hot);  // closes the drop-down
      else close();
      return;
    case Qt::Key_Escape:
    case Qt::Key_F4:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      close();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

CCustomComboBox::CCustomComboBox(QWidget* parent)
    : QWidget(parent), edit_line_(new EditLine(this)), button_(new ComboButton(this)) {
  // The combo takes the focus as one control; its parts never do.
  setFocusPolicy(Qt::StrongFocus);
  edit_line_->setFocusPolicy(Qt::NoFocus);
  button_->setFocusPolicy(Qt::NoFocus);
}

// Ignores an index out of range, so the key handler need not clamp: with three entries, Down on
// the last asks for 3 and Up on the first for -1, and neither does anything. Choosing the current
// entry again sends no signal.
void CCustomComboBox::Choose(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size()) || index == selected_) return;
  SetCurSel(index);
  emit selectionChanged(index);
}

void CCustomComboBox::keyPressEvent(QKeyEvent* event) {
  const bool alt = (event->modifiers() & Qt::AltModifier) != 0;
  const int last = static_cast<int>(entries_.size()) - 1;
  switch (event->key()) {
    case Qt::Key_Down:
      if (alt) ToggleDropDown();
      else Choose(selected_ < 0 ? 0 : selected_ + 1);
      return;
    case Qt::Key_Up:
      if (alt) ToggleDropDown();
      else Choose(selected_ - 1);
      return;
    case Qt::Key_Home:
      Choose(0);
      return;
    case Qt::Key_End:
      Choose(last);
      return;
    case Qt::Key_F4:
    case Qt::Key_Space:
      ToggleDropDown();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

// The edit line paints the focus frame but gets no focus events, so the combo must ask it to
// repaint here and in focusOutEvent.
void CCustomComboBox::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  edit_line_->update();
}

void CCustomComboBox::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  edit_line_->update();
}

void CCustomComboBox::resizeEvent(QResizeEvent*) {
  const int cx = width();
  const int cy = height();
  edit_line_->setGeometry(0, 0, cx - cy, cy);
  button_->setGeometry(cx - cy, 0, cy, cy);
}

// Sends no signal and checks no range; code that must announce the change emits selectionChanged
// itself.
void CCustomComboBox::SetCurSel(int index) {
  selected_ = index;
  if (index >= 0) edit_line_->update();
}

void CCustomComboBox::ToggleDropDown() {
  // drop_down_ is set only while the popup is open. Closing it emits closing, which clears the
  // pointer before the popup is deleted.
  if (drop_down_) {
    drop_down_->close();
    return;
  }
  auto* drop_down = new CListBoxDialog(entries_, this);
  connect(drop_down, &CListBoxDialog::closing, this, [this] { drop_down_ = nullptr; });
  // Unlike Choose, this also signals when the entry picked is already the selected one.
  connect(drop_down, &CListBoxDialog::chosen, this, [this](int index) {
    SetCurSel(index);
    emit selectionChanged(index);
  });
  // Starts with no height, directly below the edit line and as wide as it, for the animation to
  // unfold.
  drop_down->setGeometry(QRect(ScreenPosition(this, QPoint(0, height())), QSize(width() - height(), 0)));
  drop_down->list()->SetHot(selected_);
  drop_down->show();
  drop_down->StartAnimation();
  drop_down_ = drop_down;
}

}  // namespace app::ui
