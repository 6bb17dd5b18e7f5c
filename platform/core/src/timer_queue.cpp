/*
 * Runs one-shot callbacks on a single worker thread, so a slow callback holds up the ones after
 * it. One mutex guards the timers and the running and stopping marks. One condition variable
 * serves both directions: it wakes the worker when the timers change, and DeleteTimer when a
 * callback has ended.
 */
#include "platform/timer_queue.h"

namespace platform {

TimerQueue::TimerQueue() : thread_([this] { Run(); }) {}

TimerQueue::~TimerQueue() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
    // Pending timers are dropped without being run; a callback already under way finishes before
    // join returns.
    timers_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

TimerQueue::TimerId TimerQueue::CreateTimer(uint32_t due_ms, std::function<void()> callback) {
  std::lock_guard<std::mutex> hold(mutex_);
  const TimerId id = next_id_++;
  timers_[id] = Timer{Clock::now() + std::chrono::milliseconds(due_ms), std::move(callback)};
  changed_.notify_all();
  return id;
}

bool TimerQueue::DeleteTimer(TimerId id, bool wait) {
  std::unique_lock<std::mutex> hold(mutex_);
  const bool pending = timers_.erase(id) > 0;
  // A callback deleting its own timer would wait for itself forever, so the worker thread never
  // waits.
  if (wait && std::this_thread::get_id() != thread_.get_id()) {
    changed_.wait(hold, [&] { return running_ != id; });
  }
  changed_.notify_all();
  return pending;
}

void TimerQueue::Run() {
  std::unique_lock<std::mutex> hold(mutex_);
  while (!stopping_) {
    if (timers_.empty()) {
      changed_.wait(hold);
      continue;
    }
    auto next = timers_.begin();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due < next->second.due) next = it;
    }
    // A copy: the wait reads the time again after waking, when a delete may
    // already have removed the timer that held it.
    const Clock::time_point due = next->second.due;
    if (Clock::now() < due) {
      changed_.wait_until(hold, due);
      continue;
    }
    const TimerId id = next->first;
    std::function<void()> callback = std::move(next->second.callback);
    timers_.erase(next);
    // Marked under the same lock as the erase, so DeleteTimer finds the timer either pending or
    // running, with no gap between.
    running_ = id;
    // Unlocked so that the callback can itself create or delete timers.
    hold.unlock();
    callback();
    hold.lock();
    running_ = 0;
    changed_.notify_all();
  }
}

}  // namespace platform
