/*
 * Shows a list of names in which the selected row carries a push button with that row's page
 * range, and lets the user edit the range in place. AddRow stores path, current range and full
 * range as item data; the delegate reads those roles back to paint, and one line edit, shared by
 * the rows, is laid over the button. F2 or a click opens it. Closing goes through CommitEditor,
 * which checks the text and writes it to the model, or CancelEditor, which drops it. Both clear
 * editing_row_ before hiding the editor, and telling_ blocks re-entry while a refusal is on
 * screen.
 */
#include "app/ui/page_range_list_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QPainter>
#include <QStyledItemDelegate>

#include "app/message_box.h"
#include "app/page_range_list.h"
#include "app/ui/fitted_text.h"

namespace app::ui {
namespace {

QFont ListFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(14);
  font.setWeight(QFont::Normal);
  // The style hint steers the font substitution to a sans-serif face where Arial is not installed.
  font.setStyleHint(QFont::SansSerif);
  return font;
}

void DrawPlainRow(QPainter* painter, const QRect& rect, const QString& text, bool selected, const QFont& font) {
  painter->fillRect(rect, selected ? CNiceListBox::SelectionColour() : QColor(Qt::white));
  painter->setFont(font);
  painter->setPen(QColor(Qt::black));
  painter->drawText(rect.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

class NiceRowDelegate : public QStyledItemDelegate {
 public:
  // The list is also the QObject parent, which deletes the delegate; setItemDelegate does not take
  // ownership.
  explicit NiceRowDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

  // Rows are 20 pixels high. The width of 0 keeps a long name from widening the list's contents.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(0, 20); }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QString text = index.data(Qt::DisplayRole).toString();
    // The cast has to wait until painting. The delegate is created in the CNiceListBox
    // constructor, when the derived part does not exist yet, so a cast there would give null.
    auto* ranges = dynamic_cast<CNiceListBoxWithPageRanges*>(list_);
    // Rows that carry no full range, such as those not added through AddRow, are painted without a
    // button.
    const bool has_item = index.data(CNiceListBoxWithPageRanges::kFullRangeRole).isValid();
    if (!ranges || !selected || !has_item) {
      DrawPlainRow(painter, option.rect, text, selected, list_->font());
      painter->restore();
      return;
    }
    const QRect button = CNiceListBoxWithPageRanges::ButtonRect(option.rect);
    QStyleOptionButton face;
    face.rect = button;
    face.state = QStyle::State_Enabled | QStyle::State_Raised;
    if (ranges->button_hot()) face.state |= QStyle::State_MouseOver;
    // A held button looks sunken just while the pointer is over it, so dragging off shows that a
    // release there will not open the editor.
    if (ranges->button_hot() && ranges->button_pressed()) face.state |= QStyle::State_Sunken;
    list_->style()->drawControl(QStyle::CE_PushButton, &face, painter, list_);
    PageRangeItem item;
    item.range_text = index.data(CNiceListBoxWithPageRanges::kRangeRole).toString();
    item.full_range_text = index.data(CNiceListBoxWithPageRanges::kFullRangeRole).toString();
    painter->setFont(list_->font());
    painter->setPen(CNiceListBoxWithPageRanges::IsNarrowed(item) ? CNiceListBoxWithPageRanges::NarrowedColour()
                                                                 : list_->palette().color(QPalette::ButtonText));
    // A range wider than its button is set smaller, then shortened with an
    // ellipsis: never cut at both ends into other numbers.
    bool fits = false;
    const QFont font = FontToFit(list_->font(), item.range_text, button.width() - 6, 7, &fits);
    painter->setFont(font);
    painter->drawText(button, Qt::AlignCenter | Qt::TextSingleLine,
                      fits ? item.range_text
                           : QFontMetrics(font).elidedText(item.range_text, Qt::ElideRight, button.width() - 6));
    QRect rest = option.rect;
    rest.setRight(button.left());
    DrawPlainRow(painter, rest, text, true, list_->font());
    painter->restore();
  }

 private:
  QListWidget* list_;
};

}  // namespace

CNiceListBox::CNiceListBox(QWidget* parent) : QListWidget(parent) {
  setFont(ListFont());
  setItemDelegate(new NiceRowDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setFrameShape(QFrame::NoFrame);
}

QColor CNiceListBox::SelectionColour() { return QColor(0xCB, 0xD0, 0xF5); }

// The editor is a child of the viewport, so visualItemRect, mouse positions and the editor's
// geometry share one coordinate system.
CNiceListBoxWithPageRanges::CNiceListBoxWithPageRanges(QWidget* parent)
    : CNiceListBox(parent), editor_(new QLineEdit(viewport())) {
  editor_->setObjectName(QString::number(kEditId));
  editor_->setAlignment(Qt::AlignCenter);
  editor_->setFont(font());
  editor_->hide();
  // Without tracking, move events arrive only while a mouse button is held, and the hover state
  // would not follow the pointer.
  setMouseTracking(true);
  editor_->installEventFilter(this);
  connect(editor_, &QLineEdit::editingFinished, this, &CNiceListBoxWithPageRanges::CommitEditor);
  // A new selection must never receive an edit opened on another row.
  connect(this, &QListWidget::currentRowChanged, this, &CNiceListBoxWithPageRanges::OnCurrentRowChanged);
}

QColor CNiceListBoxWithPageRanges::NarrowedColour() { return QColor(0x00, 0x83, 0xD7); }

void CNiceListBoxWithPageRanges::AddRow(const QString& name, const PageRangeItem& item) {
  // Passing the list to the constructor appends the item and gives the list ownership of it.
  auto* row = new QListWidgetItem(name, this);
  row->setData(kPathRole, item.path);
  row->setData(kRangeRole, item.range_text);
  row->setData(kFullRangeRole, item.full_range_text);
}

// A row outside the list yields a default PageRangeItem rather than an error.
PageRangeItem CNiceListBoxWithPageRanges::ItemAt(int row) const {
  PageRangeItem item;
  if (const QListWidgetItem* entry = this->item(row)) {
    item.path = entry->data(kPathRole).toString();
    item.range_text = entry->data(kRangeRole).toString();
    item.full_range_text = entry->data(kFullRangeRole).toString();
  }
  return item;
}

QRect CNiceListBoxWithPageRanges::ButtonRect(const QRect& row_rect) {
  QRect button = row_rect;
  // The button takes the right end of the row, from 83 percent of its width. For a row at 0 and
  // 300 wide, the left edge is 300 * 83 / 100 = 249, which leaves 51 pixels. Multiplying first
  // keeps the integer division from giving 0.
  button.setLeft(row_rect.left() + row_rect.width() * 83 / 100);
  return button;
}

// The current row can be unselected, for instance after Ctrl+click, and then shows no button. The
// null rectangle returned in that case contains no point and is empty, which is what the mouse
// handlers and OpenEditor rely on.
QRect CNiceListBoxWithPageRanges::SelectedButtonRect() const {
  const int row = currentRow();
  if (row < 0 || !item(row) || !item(row)->isSelected()) return QRect();
  return ButtonRect(visualItemRect(item(row)));
}

void CNiceListBoxWithPageRanges::OpenEditor() {
  const int row = currentRow();
  if (SelectedButtonRect().isEmpty()) return;
  OpenEditorOn(row, item(row)->data(kRangeRole).toString());
}

// The row must already be current and selected, because the geometry comes from
// SelectedButtonRect. The text is passed in so that CommitEditor can reopen the editor with
// refused input instead of the stored range.
void CNiceListBoxWithPageRanges::OpenEditorOn(int row, const QString& text) {
  // A persistent index follows its row when others are inserted or removed, and turns invalid when
  // the row itself goes.
  editing_row_ = QPersistentModelIndex(model()->index(row, 0));
  editor_->setGeometry(SelectedButtonRect());
  editor_->setText(text);
  editor_->show();
  editor_->selectAll();
  editor_->setFocus();
}

// Returns the message to show, or an empty string when the text is acceptable.
QString CNiceListBoxWithPageRanges::RangeProblem(const QString& text, const QString& full_range_text) {
  PageRangeList ranges;
  if (!ranges.Parse(text.toStdU16String())) {
    return QStringLiteral("\u201C%1\u201D is not a page range. Type page numbers, and ranges from the lower to the "
                          "higher page, separated by commas, such as 1-5, 8.")
        .arg(text);
  }
  if (!ranges.Ranges().empty() && ranges.Ranges().front().first < 1) {
    return QStringLiteral("\u201C%1\u201D names page 0. The first page is page 1.").arg(text);
  }
  // The page count is taken from the full range: "1-12" gives 12, so "8-14" is refused because 14
  // > 12. If the full range has another form, the count stays 0 and the upper limit is not
  // checked.
  static const QRegularExpression whole(QStringLiteral("^1-(\\d+)$"));
  const QRegularExpressionMatch match = whole.match(full_range_text);
  const int page_count = match.hasMatch() ? match.captured(1).toInt() : 0;
  if (page_count >= 1 && !ranges.Ranges().empty() && ranges.Ranges().back().last > page_count) {
    // Both arguments go into one arg call, so a "%2" typed by the user is not taken for a
    // placeholder.
    return QStringLiteral("\u201C%1\u201D goes beyond the last page: the document has %2.")
        .arg(text, page_count == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(page_count));
  }
  return QString();
}

// Returns true when no edit is left open, and false when the text was refused or a refusal is
// still being shown. It also runs from editingFinished, which fires on Enter and on loss of focus,
// so it must cope with being called again.
bool CNiceListBoxWithPageRanges::CommitEditor() {
  if (telling_) return false;
  if (!editor_->isVisible() || !editing_row_.isValid()) {
    editing_row_ = QPersistentModelIndex();
    editor_->hide();
    return true;
  }
  // A copy is needed, since editing_row_ is cleared below before the row is written.
  const QPersistentModelIndex row = editing_row_;
  const QString typed = editor_->text();
  const QString full_range = row.data(kFullRangeRole).toString();
  // Emptied: the whole document again.
  const QString text = typed.trimmed().isEmpty() ? full_range : typed;
  const QString problem = RangeProblem(text, full_range);
  if (!problem.isEmpty()) {
    // Dropping the text silently would convert other pages than the user
    // asked for: say why, and let them correct it where they typed it.
    telling_ = true;
    ShowMessageBox(problem.toStdU16String(), kMbOk | kMbIconExclamation);
    // The message box runs an event loop, so the row may have been removed by the time it closes.
    if (row.isValid()) {
      // This emits currentRowChanged if the user had moved on; telling_ is still set, so the
      // handler ignores it.
      setCurrentRow(row.row());
      OpenEditorOn(row.row(), typed);
    }
    telling_ = false;
    return false;
  }
  // Read before hiding, which takes the focus away. The list gets the focus only if the editor had
  // it, so a click into another widget keeps its effect.
  const bool had_focus = editor_->hasFocus();
  editing_row_ = QPersistentModelIndex();  // hiding takes the focus: commit once
  model()->setData(row, text, kRangeRole);
  editor_->hide();
  if (had_focus) setFocus();
  viewport()->update();
  return true;
}

void CNiceListBoxWithPageRanges::CancelEditor() {
  if (!editing_row_.isValid() && !editor_->isVisible()) return;
  const bool had_focus = editor_->hasFocus();
  // With the index cleared first, the editingFinished caused by hiding finds no row to write, and
  // the stored range stays as it was.
  editing_row_ = QPersistentModelIndex();
  editor_->hide();
  if (had_focus) setFocus();
  viewport()->update();
}

void CNiceListBoxWithPageRanges::OnCurrentRowChanged() {
  if (telling_) return;
  CommitEditor();
}

bool CNiceListBoxWithPageRanges::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Escape leaves the editor; it never reaches the window, which would close.
    CancelEditor();
    return true;
  }
  return CNiceListBox::eventFilter(watched, event);
}

void CNiceListBoxWithPageRanges::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
    OpenEditor();
    return;
  }
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    // The list removes nothing itself; whoever receives the signal does.
    if (currentRow() >= 0) emit removeRequested();
    return;
  }
  CNiceListBox::keyPressEvent(event);
}

// A press on the button is kept from the base class. The rectangle belongs to the row already
// selected, so the first click on another row just selects it and a second one on its button opens
// the editor.
void CNiceListBoxWithPageRanges::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && SelectedButtonRect().contains(event->position().toPoint())) {
    pressed_ = true;
    viewport()->update(SelectedButtonRect());
    return;
  }
  CNiceListBox::mousePressEvent(event);
}

// A click counts when press and release both fall on the button. pressed_ is cleared in either
// case, so a drag that ends elsewhere leaves nothing behind.
void CNiceListBoxWithPageRanges::mouseReleaseEvent(QMouseEvent* event) {
  CNiceListBox::mouseReleaseEvent(event);
  const bool open = pressed_ && SelectedButtonRect().contains(event->position().toPoint());
  pressed_ = false;
  if (open) OpenEditor();
}

void CNiceListBoxWithPageRanges::mouseMoveEvent(QMouseEvent* event) {
  CNiceListBox::mouseMoveEvent(event);
  SetHot(SelectedButtonRect().contains(event->position().toPoint()));
}

void CNiceListBoxWithPageRanges::leaveEvent(QEvent* event) {
  // No more move events come once the pointer has left, so the highlight has to be cleared here.
  SetHot(false);
  CNiceListBox::leaveEvent(event);
}

void CNiceListBoxWithPageRanges::SetHot(bool hot) {
  // Called on each mouse move, so an unchanged state must not cause a repaint.
  if (hot == hot_) return;
  hot_ = hot;
  viewport()->update(SelectedButtonRect());
}

}  // namespace app::ui
