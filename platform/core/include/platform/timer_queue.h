// One-shot timers that run their callbacks on one thread of the queue. A
// timer can be deleted before it fires (it then never runs) or while its
// callback runs; deleting with `wait` returns only after a running callback
// has finished, so the callback's data may be freed right after.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace platform {

class TimerQueue {
 public:
  using TimerId = uint64_t;

  TimerQueue();
  // Cancels the timers that did not fire and waits for a running callback.
  ~TimerQueue();
  TimerQueue(const TimerQueue&) = delete;
  TimerQueue& operator=(const TimerQueue&) = delete;

  // Runs `callback` once, `due_ms` milliseconds from now.
  TimerId CreateTimer(uint32_t due_ms, std::function<void()> callback);

  // Removes a timer; true when it had not fired yet. With `wait`, a callback
  // of this timer that is running finishes first, unless the caller is that
  // callback itself (which would wait for ever).
  bool DeleteTimer(TimerId id, bool wait = true);

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    Clock::time_point due;
    std::function<void()> callback;
  };
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<TimerId, Timer> timers_;
  TimerId next_id_ = 1;
  TimerId running_ = 0;  // the timer whose callback runs now
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
