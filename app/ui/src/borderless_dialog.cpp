/*
 * Gives a frameless window what a frame would otherwise provide: moving by the caption, resizing
 * at the edges and a small system menu. A left press is tested for a resize first and then for a
 * move, and both are offered to the window system before the dialog tracks the mouse itself. That
 * fallback state is set on press, read by the move handler and cleared on release.
 */
#include "app/ui/borderless_dialog.h"

#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QWindow>
#include <algorithm>

#include "app/ui/screen_position.h"

namespace app::ui {

BorderlessDialog::BorderlessDialog(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), system_menu_(new QMenu(this)) {
  setMouseTracking(true);  // the resize cursor at the edges
  system_menu_->addAction(tr("Mi&nimize"), this, &QWidget::showMinimized);
  system_menu_->addAction(tr("&Close"), this, &QWidget::close);
  // Without a frame the window system offers no menu of its own.
  auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  connect(shortcut, &QShortcut::activated, this, [this] { ShowSystemMenu(ScreenPosition(this, QPoint(0, 0))); });
}

void BorderlessDialog::ShowSystemMenu(const QPoint& global_position) { system_menu_->popup(global_position); }

namespace {

// How near an edge a press resizes the window.
constexpr int kResizeBorder = 5;

// Expects at least one edge; an empty set would fall through to the vertical cursor. Corners are
// compared first because the horizontal test below would match them too.
Qt::CursorShape EdgeCursor(Qt::Edges edges) {
  if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)) return Qt::SizeFDiagCursor;
  if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge)) return Qt::SizeBDiagCursor;
  if (edges & (Qt::LeftEdge | Qt::RightEdge)) return Qt::SizeHorCursor;
  return Qt::SizeVerCursor;
}

}  // namespace

// Empty for a window of fixed size or a point outside it. With a width of 400, x from 0 to 4 is
// the left edge and 395 to 399 the right; near a corner two flags are set.
Qt::Edges BorderlessDialog::ResizeEdgesAt(const QPoint& point) const {
  Qt::Edges edges;
  if (minimumSize() == maximumSize() || !rect().contains(point)) return edges;
  if (point.x() < kResizeBorder) edges |= Qt::LeftEdge;
  if (point.x() >= width() - kResizeBorder) edges |= Qt::RightEdge;
  if (point.y() < kResizeBorder) edges |= Qt::TopEdge;
  if (point.y() >= height() - kResizeBorder) edges |= Qt::BottomEdge;
  return edges;
}

// A negative caption_height_ makes the whole window a caption, while 0 leaves none.
bool BorderlessDialog::IsCaptionPoint(const QPoint& point) const {
  if (!rect().contains(point)) return false;
  return caption_height_ < 0 || point.y() < caption_height_;
}

void BorderlessDialog::mousePressEvent(QMouseEvent* event) {
  const Qt::Edges edges = ResizeEdgesAt(event->position().toPoint());
  // Edges go before the caption, since the top few pixels belong to both.
  if (event->button() == Qt::LeftButton && edges) {
    if (windowHandle() && windowHandle()->startSystemResize(edges)) return;
    resizing_ = edges;
    resize_start_ = geometry();
    resize_press_ = event->globalPosition().toPoint();
    return;
  }
  if (event->button() == Qt::LeftButton && IsCaptionPoint(event->position().toPoint())) {
    // The window system moves the window where it can; otherwise we follow
    // the mouse ourselves.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragging_ = true;
    drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    return;
  }
  QDialog::mousePressEvent(event);
}

void BorderlessDialog::mouseMoveEvent(QMouseEvent* event) {
  if (resizing_) {
    const QPoint delta = event->globalPosition().toPoint() - resize_press_;
    // Each move starts again from the geometry at the press, so clamped steps do not add up and
    // moving back restores the size.
    QRect target = resize_start_;
    // Growing to the minimum size below keeps the top left corner, so without this limit the
    // window would be pushed right. With the right side at 499 and a minimum width of 200, the
    // left side stops at 299.
    if (resizing_ & Qt::LeftEdge) target.setLeft(std::min(target.left() + delta.x(), target.right() - minimumWidth()));
    if (resizing_ & Qt::RightEdge) target.setRight(target.right() + delta.x());
    if (resizing_ & Qt::TopEdge) target.setTop(std::min(target.top() + delta.y(), target.bottom() - minimumHeight()));
    if (resizing_ & Qt::BottomEdge) target.setBottom(target.bottom() + delta.y());
    target.setSize(target.size().expandedTo(minimumSize()));
    setGeometry(target);
    return;
  }
  // The cursor stays as it is while a button is held.
  if (event->buttons() == Qt::NoButton) {
    const Qt::Edges edges = ResizeEdgesAt(event->position().toPoint());
    if (edges) setCursor(EdgeCursor(edges));
    else unsetCursor();
  }
  if (dragging_) {
    move(event->globalPosition().toPoint() - drag_offset_);
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void BorderlessDialog::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  resizing_ = Qt::Edges();
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::RightButton && IsCaptionPoint(point) && (menu_limit_ < 0 || point.y() < menu_limit_)) {
    ShowSystemMenu(event->globalPosition().toPoint());
    return;
  }
  QDialog::mouseReleaseEvent(event);
}

}  // namespace app::ui
