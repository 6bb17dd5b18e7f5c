#include "ocr/api/early_recognition.h"

#include "ocr/api/progress_handler.h"
#include "ocr/model/page.h"

namespace ocr {

void HeldListener::OnStarted(OTask* task) {
  std::lock_guard<std::mutex> hold(lock_);
  if (target_) return target_->OnStarted(task);
  started_ = true;
}

void HeldListener::OnProgress(double percent, OTask* task) {
  std::lock_guard<std::mutex> hold(lock_);
  if (target_) return target_->OnProgress(percent, task);
  if (percent > progress_) progress_ = percent;
}

int32_t HeldListener::OnFinished(int32_t state, OTask* task) {
  std::lock_guard<std::mutex> hold(lock_);
  if (target_) return target_->OnFinished(state, task);
  finished_ = true;
  state_ = state;
  // The owner deletes a recognition task after waiting for it, whatever the
  // listener answers.
  return kKeepState;
}

void HeldListener::Release(OProgressHandler& listener, OTask* task) {
  // Under the lock, so that nothing the task reports meanwhile overtakes
  // what was held. Once the end is held the task reports nothing more, so
  // the listener's end (which may wait for its watchdog) waits for no
  // worker.
  std::lock_guard<std::mutex> hold(lock_);
  target_ = &listener;
  if (started_) listener.OnStarted(task);
  if (progress_ >= 0) listener.OnProgress(progress_, task);
  if (finished_) listener.OnFinished(state_, task);
}

bool HeldListener::Finished() {
  std::lock_guard<std::mutex> hold(lock_);
  return finished_;
}

EarlyRecognition::EarlyRecognition(OPage& page) {
  OTask* task = nullptr;
  if (page.StartRecognition(&held_, &task, true) == 0 && task) {
    task_ = task;
  } else {
    // The page is started again at its turn, where a failure is handled.
    delete task;
  }
}

EarlyRecognition::~EarlyRecognition() {
  if (!task_) return;
  task_->Cancel(false);
  task_->Wait(-1);
  delete task_;
}

OTask* EarlyRecognition::HandOver(OFileProgressHandler& listener) {
  OTask* task = task_;
  task_ = nullptr;
  if (!task) return nullptr;
  // Its turn: it takes workers like any page.
  if (auto* multi = dynamic_cast<OMultiThreadedTask*>(task)) multi->StopYielding();
  // In the slot first: a cancel that the replayed progress brings reaches it.
  listener.SetRunningTask(task);
  held_.Release(listener, task);
  return task;
}

}  // namespace ocr
