/*
 * Paints a progress bar from two pictures that meet at column split_, and mirrors its state on the
 * taskbar. SetProgress moves the split, while StartAnimation lets a timer swap full-width frames;
 * SetProgress and Reset both end the animation.
 */
#include "app/ui/progress_bar.h"

#include <QPainter>
#include <algorithm>

#include "app/ui/ui_images.h"

namespace app::ui {
namespace {

constexpr int kEmptyPicture = 238;
constexpr int kFirstFramePicture = 239;
constexpr int kFilledPicture = 248;
constexpr int kOcrFilledPicture = 77;

}  // namespace

COrvantProgressBar::COrvantProgressBar(QWidget* parent)
    : QWidget(parent),
      empty_(LoadUiImage(kEmptyPicture)),
      filled_(LoadUiImage(kFilledPicture)),
      ocr_filled_(LoadUiImage(kOcrFilledPicture)),
      left_(&empty_),
      right_(&empty_) {
  // Loads the eight consecutive pictures 239 to 246.
  for (int i = 0; i < 8; ++i) frames_[i] = LoadUiImage(kFirstFramePicture + i);
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, [this] { ShowFrameAt(started_.elapsed()); });
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void COrvantProgressBar::StopAnimation() {
  timer_.stop();
  animating_ = false;
}

void COrvantProgressBar::SetProgress(int done, int total, bool is_ocr) {
  // Stopped first, or the next tick would replace the split bar with a frame.
  StopAnimation();
  taskbar_->SetProgressValue(done, total);
  left_ = is_ocr ? &ocr_filled_ : &filled_;
  right_ = &empty_;
  // A total of 0 has nothing done yet, and more than the total is all.
  const double fraction = total > 0 ? std::clamp(static_cast<double>(done) / total, 0.0, 1.0) : 0.0;
  // With 3 of 4 done and a width of 200, the split is at column 150.
  split_ = static_cast<int>(fraction * width());
  update();
}

void COrvantProgressBar::StartAnimation() {
  // A repeated call must not restart the clock, or the animation would jump back to its beginning.
  if (animating_) return;
  started_.start();
  animating_ = true;
  timer_.start();
  taskbar_->SetProgressState(Win7TaskbarProgress::kIndeterminate);
}

void COrvantProgressBar::ShowFrameAt(qint64 elapsed_ms) {
  const QImage* frame = &frames_[FrameAt(elapsed_ms)];
  if (frame == right_) return;  // repaint only when the frame changes
  right_ = frame;
  // A split of 0 gives the whole width to the right-hand picture.
  split_ = 0;
  update();
}

void COrvantProgressBar::Reset() {
  StopAnimation();
  taskbar_->SetProgressState(Win7TaskbarProgress::kNoProgress);
  left_ = right_ = &empty_;
  split_ = 0;
  update();
}

void COrvantProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // WA_OpaquePaintEvent stops Qt from erasing the background, so the white fill has to cover what
  // the pictures leave free.
  painter.fillRect(rect(), Qt::white);
  // The pictures are drawn at their own size, each over its own columns.
  if (split_ > 0) painter.drawImage(QPoint(0, 0), *left_, QRect(0, 0, split_, height()));
  if (split_ < width()) painter.drawImage(QPoint(split_, 0), *right_, QRect(split_, 0, width() - split_, height()));
}

}  // namespace app::ui
