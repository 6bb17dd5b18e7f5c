#pragma once
// A named, automatically resetting event shared between local processes: a
// POSIX named semaphore of the user's own (mode 0600) under the same user
// and namespace prefix as the pipes. Signalling a signalled event changes
// nothing; a successful wait resets it.

#include <semaphore.h>

#include <string>
#include <string_view>

namespace ipc {

// The semaphore name of an event name.
std::string EventSemaphoreName(std::u16string_view name);

class NamedEvent {
 public:
  // Creates the event, not signalled, or opens it when it exists.
  explicit NamedEvent(std::u16string_view name);
  ~NamedEvent();
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  bool IsValid() const { return sem_ != SEM_FAILED; }
  bool Set();
  // True when the event was signalled within `timeoutMs`.
  bool Wait(int timeoutMs);
  // Removes the name; processes that hold it keep their handle.
  static bool Remove(std::u16string_view name);

 private:
  sem_t* sem_ = SEM_FAILED;
};

}  // namespace ipc
