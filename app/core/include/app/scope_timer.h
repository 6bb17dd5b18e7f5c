// Logs a label when made and, when it goes, "End <label> - <elapsed time>".
#pragma once

#include <cstdint>
#include <string>

#include "platform/format.h"

namespace app {

class ScopeTimer {
 public:
  // Longest label in UTF-16 units.
  static constexpr size_t kMaxLabelUnits = 1039;

  template <typename... Args>
  explicit ScopeTimer(std::u16string_view format, const Args&... args)
      : ScopeTimer(Label{platform::Format(format, args...)}) {}
  ~ScopeTimer();
  ScopeTimer(const ScopeTimer&) = delete;
  ScopeTimer& operator=(const ScopeTimer&) = delete;

  const std::u16string& label() const { return label_; }

 private:
  struct Label {
    std::u16string text;
  };
  explicit ScopeTimer(Label label);

  std::u16string label_;
  uint64_t start_ticks_;
};

}  // namespace app
