/*
 * Logs the label when a scope is entered and, when it is left, the label with the time elapsed,
 * counted as zero if the clock reads earlier than at the start.
 */
#include "app/scope_timer.h"

#include "app/diagnostic_log.h"
#include "platform/clock.h"

namespace app {

ScopeTimer::ScopeTimer(Label label) : label_(std::move(label.text)), start_ticks_(platform::GetClock().Ticks()) {
  if (label_.size() > kMaxLabelUnits) label_.resize(kMaxLabelUnits);
  DiagnosticLog::Write(u"%s", label_);
}

ScopeTimer::~ScopeTimer() {
  const uint64_t now = platform::GetClock().Ticks();
  DiagnosticLog::Write(u"End %s - %s", label_,
                       DiagnosticLog::FormatElapsed(now >= start_ticks_ ? now - start_ticks_ : 0));
}

}  // namespace app
