// Locks and events with the behaviour the program's threads rely on: a
// critical section may be entered again by the thread that holds it, and an
// event wakes the threads that wait for it (all of them and staying set when
// it resets manually, one of them otherwise).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// A lock the holding thread may take again (as Windows critical sections).
class CriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  bool TryEnter() { return mutex_.try_lock(); }
  void Leave() { mutex_.unlock(); }
  // For std::lock_guard and std::unique_lock.
  void lock() { mutex_.lock(); }
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

class Event {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFF;

  explicit Event(bool manual_reset = true, bool initially_set = false)
      : manual_reset_(manual_reset), set_(initially_set) {}

  void Set();
  void Reset();
  // True when the event was set within `timeout_ms` (kInfinite: no limit).
  // An automatic-reset event is reset by the wait that it ends.
  bool Wait(uint32_t timeout_ms = kInfinite);
  bool IsSet() const;

 private:
  const bool manual_reset_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_;
};

}  // namespace platform
