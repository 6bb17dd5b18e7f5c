/*
 * Logs how long a scope took: the name when the block begins, and the name with the elapsed time
 * when it is destroyed.
 */
#include "ocr/api/log_timed_block.h"

#include "platform/clock.h"
#include "platform/diagnostic_log.h"

namespace ocr {

LogTimedBlock::LogTimedBlock(std::u16string name) : name_(std::move(name)), start_(platform::GetClock().Ticks()) {
  if (name_.size() > kMaxNameUnits) name_.resize(kMaxNameUnits);
  platform::DiagnosticLog::Write(u"%s", name_);
}

// Back-dates the start by time already spent, and writes no opening line.
LogTimedBlock::LogTimedBlock(std::u16string name, uint64_t elapsed)
    : name_(std::move(name)), start_(platform::GetClock().Ticks() - elapsed) {
  if (name_.size() > kMaxNameUnits) name_.resize(kMaxNameUnits);
}

LogTimedBlock::~LogTimedBlock() {
  const uint64_t now = platform::GetClock().Ticks();
  // The ticks are unsigned: a start later than now would wrap to a huge time, so it counts as 0.
  platform::DiagnosticLog::Write(u"End %s - %s", name_,
                                 platform::DiagnosticLog::FormatElapsed(now >= start_ ? now - start_ : 0));
}

}  // namespace ocr
