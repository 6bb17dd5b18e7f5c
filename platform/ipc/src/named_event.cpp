/*
 * Implements an automatically resetting event on a POSIX named semaphore whose count stands for
 * the signal: zero is unsignalled, above zero is signalled. Set posts when the count is zero, and
 * Wait takes the count back down to zero.
 */
#include "ipc/named_event.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/text_codec.h"

namespace ipc {

std::string EventSemaphoreName(std::u16string_view name) {
  const char* space = std::getenv("ORVANT_PIPE_NAMESPACE");
  std::string text =
      "/orvant-event-" + std::to_string(getuid()) + "-" + (space ? space : "") + "-" + platform::Utf16ToUtf8(name);
  // For user 1000 with no namespace set, the name a/b becomes /orvant-event-1000--a_b.
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '/') text[i] = '_';  // a semaphore name holds one slash, the first character
  }
  return text;
}

NamedEvent::NamedEvent(std::u16string_view name) {
  sem_ = sem_open(EventSemaphoreName(name).c_str(), O_CREAT, 0600, 0);
}

NamedEvent::~NamedEvent() {
  if (sem_ != SEM_FAILED) sem_close(sem_);
}

bool NamedEvent::Set() {
  if (sem_ == SEM_FAILED) return false;
  int value = 0;
  if (sem_getvalue(sem_, &value) == 0 && value > 0) return true;  // already signalled
  return sem_post(sem_) == 0;
}

bool NamedEvent::Wait(int timeoutMs) {
  if (sem_ == SEM_FAILED) return false;
  timespec until{};
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += timeoutMs / 1000;
  until.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  // sem_timedwait rejects a nanosecond part of a full second or more: 1500 ms added to 0.7 s gives
  // 1200000000, carried to one second and 200000000.
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  for (;;) {
    if (sem_timedwait(sem_, &until) == 0) {
      // An automatic reset leaves no second signal behind.
      while (sem_trywait(sem_) == 0) {
      }
      return true;
    }
    // The deadline is absolute, so a retry after an interrupting signal does not lengthen the
    // wait.
    if (errno != EINTR) return false;
  }
}

bool NamedEvent::Remove(std::u16string_view name) { return sem_unlink(EventSemaphoreName(name).c_str()) == 0; }

}  // namespace ipc
