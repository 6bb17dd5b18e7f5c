#include "app/ui/borderless_dialog.h"

#include <QMouseEvent>
#include <QWindow>

namespace app::ui {

BorderlessDialog::BorderlessDialog(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {}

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
  QDialog::mouseReleaseEvent(event);
}

}  // namespace app::ui
