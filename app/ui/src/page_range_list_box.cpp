#include "app/ui/page_range_list_box.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "app/page_range_list.h"
#include "app/ui/fitted_text.h"

namespace app::ui {
namespace {

QFont ListFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(14);
  font.setWeight(QFont::Normal);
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
  explicit NiceRowDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(0, 20); }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QString text = index.data(Qt::DisplayRole).toString();
    auto* ranges = dynamic_cast<CNiceListBoxWithPageRanges*>(list_);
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

CNiceListBoxWithPageRanges::CNiceListBoxWithPageRanges(QWidget* parent)
    : CNiceListBox(parent), editor_(new QLineEdit(viewport())) {
  editor_->setObjectName(QString::number(kEditId));
  editor_->setAlignment(Qt::AlignCenter);
  editor_->setFont(font());
  editor_->hide();
  setMouseTracking(true);
  connect(editor_, &QLineEdit::editingFinished, this, &CNiceListBoxWithPageRanges::CommitEditor);
  // A new selection must never receive an edit opened on another row.
  connect(this, &QListWidget::currentRowChanged, this, [this] { CommitEditor(); });
}

QColor CNiceListBoxWithPageRanges::NarrowedColour() { return QColor(0x00, 0x83, 0xD7); }

void CNiceListBoxWithPageRanges::AddRow(const QString& name, const PageRangeItem& item) {
  auto* row = new QListWidgetItem(name, this);
  row->setData(kPathRole, item.path);
  row->setData(kRangeRole, item.range_text);
  row->setData(kFullRangeRole, item.full_range_text);
}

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
  button.setLeft(row_rect.left() + row_rect.width() * 83 / 100);
  return button;
}

QRect CNiceListBoxWithPageRanges::SelectedButtonRect() const {
  const int row = currentRow();
  if (row < 0 || !item(row) || !item(row)->isSelected()) return QRect();
  return ButtonRect(visualItemRect(item(row)));
}

void CNiceListBoxWithPageRanges::OpenEditor() {
  const int row = currentRow();
  const QRect button = SelectedButtonRect();
  if (button.isEmpty()) return;
  editing_row_ = QPersistentModelIndex(model()->index(row, 0));
  editor_->setGeometry(button);
  editor_->setText(item(row)->data(kRangeRole).toString());
  editor_->show();
  editor_->selectAll();
  editor_->setFocus();
}

void CNiceListBoxWithPageRanges::CommitEditor() {
  if (!editor_->isVisible() || !editing_row_.isValid()) {
    editing_row_ = QPersistentModelIndex();
    editor_->hide();
    return;
  }
  const QPersistentModelIndex row = editing_row_;
  editing_row_ = QPersistentModelIndex();  // hiding takes the focus: commit once
  const QString text = editor_->text();
  PageRangeList ranges;
  if (ranges.Parse(text.toStdU16String())) model()->setData(row, text, kRangeRole);
  editor_->hide();
  viewport()->update();
}

void CNiceListBoxWithPageRanges::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && SelectedButtonRect().contains(event->position().toPoint())) {
    pressed_ = true;
    viewport()->update(SelectedButtonRect());
    return;
  }
  CNiceListBox::mousePressEvent(event);
}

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
  SetHot(false);
  CNiceListBox::leaveEvent(event);
}

void CNiceListBoxWithPageRanges::SetHot(bool hot) {
  if (hot == hot_) return;
  hot_ = hot;
  viewport()->update(SelectedButtonRect());
}

}  // namespace app::ui
