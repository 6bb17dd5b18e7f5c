#include "app/ui/png_button.h"

#include <QPainter>

namespace app::ui {

void CHoverButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void CHoverButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

CPngButton::CPngButton(QWidget* parent) : CHoverButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

int CPngButton::GetWidth() const {
  for (const QRect& rect : rects_) {
    if (!rect.isEmpty()) return rect.width();
  }
  return 0;
}

FaceIndex CPngButton::CurrentFace() const {
  if (isDown()) return kFacePressed;
  if (!isEnabled()) return faces_[kFaceDisabled].isNull() ? kFaceNormal : kFaceDisabled;
  if (IsHover()) return kFaceHover;
  return kFaceNormal;
}

void CPngButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, faces_[CurrentFace()]);
}

}  // namespace app::ui
