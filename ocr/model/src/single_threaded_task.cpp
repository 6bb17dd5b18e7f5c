#include "ocr/model/tasks.h"

namespace ocr {
namespace {

thread_local const OProgressHandler* t_finishingListener = nullptr;

}  // namespace

const OProgressHandler* OSingleThreadedTask::FinishingListener() { return t_finishingListener; }

OSingleThreadedTask::~OSingleThreadedTask() {
  if (thread && threading) threading->CloseThread(thread);
}

int32_t OSingleThreadedTask::Start() {
  if (state.load() != kTaskReady) return -2;
  if (!threadEntry || !threading) {
    state = kTaskNotSetUp;
    return -2;
  }
  starter_ = std::this_thread::get_id();
  // Running from here on, so a Wait right after Start really waits.
  state = kTaskRunning;
  OThread* handle = threading->StartThread(&OSingleThreadedTask::Trampoline, this);
  bool delete_now;
  {
    // Notified under the lock: once it is released, a task that let itself
    // go may be deleted by its thread, so nothing of it is touched after.
    std::lock_guard<std::mutex> hold(startMutex_);
    thread = handle;
    started_ = true;
    delete_now = deleteInStart_;
    startDone_.notify_all();
  }
  if (delete_now) {
    // Threadless service: the procedure already ran and let the task go.
    delete this;
    return 2;
  }
  if (!handle) {
    state = kTaskFailed;
    return -3;
  }
  return 2;
}

void OSingleThreadedTask::Trampoline(void* data) {
  auto* task = static_cast<OSingleThreadedTask*>(data);
  try {
    task->threadEntry(task);
  } catch (...) {
    // Nothing may leave a worker thread; a throwing step is a failed task.
    if (!task->released_.load()) task->OnFinished(kTaskFailed, task);
  }
  if (!task->released_.load()) return;
  {
    std::unique_lock<std::mutex> hold(task->startMutex_);
    if (!task->started_) {
      if (task->starter_ == std::this_thread::get_id()) {
        task->deleteInStart_ = true;  // Start deletes it once it has returned
        return;
      }
      task->startDone_.wait(hold, [task] { return task->started_; });
    }
  }
  delete task;
}

void OSingleThreadedTask::Cancel(bool wait) {
  cancelRequested = 255;
  if (wait && thread && threading) threading->WaitThread(thread, -1);
}

int32_t OSingleThreadedTask::Wait(int32_t ms) {
  if (state.load() == kTaskRunning && thread && threading) threading->WaitThread(thread, ms < 0 ? -1 : ms);
  return state.load();
}

void OSingleThreadedTask::OnStarted(OTask*) {
  state = kTaskRunning;
  if (listener) listener->OnStarted(this);
}

void OSingleThreadedTask::OnProgress(double percent, OTask*) {
  progress = percent;
  if (listener) listener->OnProgress(percent, this);
}

int32_t OSingleThreadedTask::OnFinished(int32_t final_state, OTask*) {
  int32_t answer = 0;
  if (listener) {
    const OProgressHandler* outer = t_finishingListener;
    t_finishingListener = listener;
    answer = listener->OnFinished(final_state, this);
    t_finishingListener = outer;
  }
  if (answer == kKeepState) {
    state = final_state;
    return 0;
  }
  if (answer == kLeaveState) return 0;
  released_ = true;
  return kTaskReleased;
}

}  // namespace ocr
