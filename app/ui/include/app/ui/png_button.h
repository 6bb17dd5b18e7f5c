// Buttons drawn from pictures: a face for normal, hover, pressed and
// (optionally) disabled, and for a dialog with several layouts one place per
// layout (an empty place hides the button in that layout).
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QRect>
#include <array>

namespace app::ui {

// A button that knows whether the mouse is over it.
class CHoverButton : public QAbstractButton {
  Q_OBJECT
 public:
  using QAbstractButton::QAbstractButton;
  bool IsHover() const { return hover_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hover_ = false;
};

enum FaceIndex { kFaceNormal = 0, kFaceHover = 1, kFacePressed = 2, kFaceDisabled = 3 };

class CPngButton : public CHoverButton {
  Q_OBJECT
 public:
  // The faces are drawn over the dialog's background, so their
  // transparent parts show it; one face set serves every layout.
  explicit CPngButton(QWidget* parent);

  void SetFace(FaceIndex face, const QPixmap& pixmap) { faces_[face] = pixmap; }
  void SetLayoutRect(int layout, const QRect& rect) { rects_[layout] = rect; }
  const QRect& LayoutRect(int layout) const { return rects_[layout]; }
  // Width of the first non-empty layout rectangle; 0 when all are empty.
  int GetWidth() const;
  // The face a paint would draw now.
  FaceIndex CurrentFace() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<QPixmap, 4> faces_;
  std::array<QRect, 3> rects_;
};

}  // namespace app::ui
