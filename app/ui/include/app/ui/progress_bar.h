// The main window's progress bar: a determinate bar whose filled part grows
// from the left (its own picture while OCR runs), an eight-frame animation
// for work of unknown length, or empty.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

#include "app/ui/taskbar_progress.h"

namespace app::ui {

class COrvantProgressBar : public QWidget {
  Q_OBJECT
 public:
  // Frame time of the animation and how often it looks for a new frame.
  static constexpr int kFrameMs = 41;
  static constexpr int kTickMs = 10;

  explicit COrvantProgressBar(QWidget* parent = nullptr);

  // `done` of `total`; a total of 0 or less shows an empty bar, and `done`
  // beyond `total` a full one.
  void SetProgress(int done, int total, bool is_ocr);
  // A second start keeps the running animation and its start time.
  void StartAnimation();
  void Reset();

  // The launcher entry that mirrors the bar; tests may send it elsewhere.
  Win7TaskbarProgress& taskbar() { return *taskbar_; }
  void SetTaskbar(std::unique_ptr<Win7TaskbarProgress> taskbar) { taskbar_ = std::move(taskbar); }

  // Where the left picture ends, in pixels.
  int split() const { return split_; }
  bool animating() const { return animating_; }
  // The frame of the animation `elapsed_ms` after it started.
  static int FrameAt(qint64 elapsed_ms) { return static_cast<int>((elapsed_ms / kFrameMs) & 7); }
  // Shows the animation frame for `elapsed_ms` (the timer's work).
  void ShowFrameAt(qint64 elapsed_ms);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void StopAnimation();

  std::array<QImage, 8> frames_;
  QImage empty_;
  QImage filled_;
  QImage ocr_filled_;
  const QImage* left_;
  const QImage* right_;
  int split_ = 0;
  bool animating_ = false;
  QElapsedTimer started_;
  QTimer timer_;
  std::unique_ptr<Win7TaskbarProgress> taskbar_ = std::make_unique<Win7TaskbarProgress>();
};

}  // namespace app::ui
