#include "platform/sync.h"

namespace platform {

void Event::Set() {
  // Notified under the lock: a waiter that sees the event set may free it at
  // once, so nothing of it is touched after the lock is released.
  std::lock_guard<std::mutex> hold(mutex_);
  set_ = true;
  if (manual_reset_) changed_.notify_all();
  else changed_.notify_one();
}

void Event::Reset() {
  std::lock_guard<std::mutex> hold(mutex_);
  set_ = false;
}

bool Event::Wait(uint32_t timeout_ms) {
  std::unique_lock<std::mutex> hold(mutex_);
  const auto is_set = [this] { return set_; };
  if (timeout_ms == kInfinite) {
    changed_.wait(hold, is_set);
  } else if (!changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), is_set)) {
    return false;
  }
  if (!manual_reset_) set_ = false;
  return true;
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return set_;
}

}  // namespace platform
