#include "app/ui/borderless_dialog.h"

#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QWindow>

namespace app::ui {

BorderlessDialog::BorderlessDialog(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), system_menu_(new QMenu(this)) {
  system_menu_->addAction(tr("Mi&nimize"), this, &QWidget::showMinimized);
  system_menu_->addAction(tr("&Close"), this, &QWidget::close);
  // Without a frame the window system offers no menu of its own.
  auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  connect(shortcut, &QShortcut::activated, this, [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
}

void BorderlessDialog::ShowSystemMenu(const QPoint& global_position) { system_menu_->popup(global_position); }

bool BorderlessDialog::IsCaptionPoint(const QPoint& point) const {
  if (!rect().contains(point)) return false;
  return caption_height_ < 0 || point.y() < caption_height_;
}

void BorderlessDialog::mousePressEvent(QMouseEvent* event) {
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
  if (dragging_) {
    move(event->globalPosition().toPoint() - drag_offset_);
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void BorderlessDialog::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::RightButton && IsCaptionPoint(point) && (menu_limit_ < 0 || point.y() < menu_limit_)) {
    ShowSystemMenu(event->globalPosition().toPoint());
    return;
  }
  QDialog::mouseReleaseEvent(event);
}

}  // namespace app::ui
