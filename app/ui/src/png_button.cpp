#include "app/ui/png_button.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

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
  // Reachable with Tab and pressed with Space, like any button.
  setFocusPolicy(Qt::StrongFocus);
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
  if (hasFocus()) {
    // The picture has no focus state of its own: the usual dotted frame.
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = rect().adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
  }
}

}  // namespace app::ui
