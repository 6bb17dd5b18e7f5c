// Where a page's log lines go: straight to the diagnostic log, or into a
// list that is written when the page's turn comes, for a page prepared on
// another thread while the page before it is still being read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/diagnostic_log.h"
#include "platform/format.h"

namespace ocr {

class PageLog {
 public:
  // Lines go straight to the log.
  PageLog() = default;
  // Lines wait in `held` until someone writes them.
  explicit PageLog(std::vector<std::u16string>* held) : held_(held) {}

  template <typename... Args>
  void Write(std::u16string_view format, const Args&... args) {
    if (!held_) {
      platform::DiagnosticLog::Write(format, args...);
      return;
    }
    try {
      held_->push_back(platform::Format(format, args...));
    } catch (const platform::FormatError&) {
      held_->push_back(std::u16string(format) + u" [format arguments do not match]");
    }
  }

  // Writes the held lines in their order and forgets them.
  static void WriteHeld(std::vector<std::u16string>& held);

 private:
  std::vector<std::u16string>* held_ = nullptr;
};

// A timed step written through a PageLog: its name when made, "End <name> -
// <elapsed>" when it goes (also when an exception leaves the scope), the
// lines LogTimedBlock writes.
class PageLogStep {
 public:
  PageLogStep(PageLog& log, std::u16string name);
  ~PageLogStep();
  PageLogStep(const PageLogStep&) = delete;
  PageLogStep& operator=(const PageLogStep&) = delete;

 private:
  PageLog& log_;
  std::u16string name_;
  uint64_t start_;
};

}  // namespace ocr
