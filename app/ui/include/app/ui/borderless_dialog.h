// A dialog without caption or frame: the client area is the whole window and
// the user drags it by its header.
#pragma once

#include <QDialog>
#include <QPoint>

namespace app::ui {

class BorderlessDialog : public QDialog {
  Q_OBJECT
 public:
  explicit BorderlessDialog(QWidget* parent = nullptr);

  // Pixels from the top that act as the caption; -1: the whole window.
  void SetCaptionHeight(int height) { caption_height_ = height; }
  int caption_height() const { return caption_height_; }
  // Whether a press at `point` (window coordinates) starts a drag.
  bool IsCaptionPoint(const QPoint& point) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int caption_height_ = -1;
  bool dragging_ = false;
  QPoint drag_offset_;
};

}  // namespace app::ui
