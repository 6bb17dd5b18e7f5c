// A dialog without caption or frame: the client area is the whole window and
// the user drags it by its header, and, when its size may change, resizes it
// by its edges as a frame would allow.
#pragma once

#include <QDialog>
#include <QPoint>

class QMenu;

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
  // The edges a press at `point` resizes; none when the size is fixed or
  // the point is not near an edge.
  Qt::Edges ResizeEdgesAt(const QPoint& point) const;
  // Pixels from the top below which a right click shows no system menu;
  // -1: anywhere in the caption.
  void SetMenuLimit(int pixels) { menu_limit_ = pixels; }

  // The window's system menu (Minimize, Close and what the window adds),
  // which a right click in the caption and Alt+Space open, as the frame's
  // menu would.
  QMenu* system_menu() const { return system_menu_; }
  void ShowSystemMenu(const QPoint& global_position);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int caption_height_ = -1;
  int menu_limit_ = -1;
  QMenu* system_menu_;
  bool dragging_ = false;
  QPoint drag_offset_;
  // Resizing by our own hand where the window system does not.
  Qt::Edges resizing_;
  QRect resize_start_;
  QPoint resize_press_;
};

}  // namespace app::ui
