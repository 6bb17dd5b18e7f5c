/*
 * Writes out the log lines held back for a page, and times a step of a page's work into that
 * page's log, from construction to destruction.
 */
#include "ocr/api/page_log.h"

#include "ocr/api/log_timed_block.h"
#include "platform/clock.h"

namespace ocr {

void PageLog::WriteHeld(std::vector<std::u16string>& held) {
  // Passed through %s, so that a percent sign in a held line is not read as a format.
  for (const std::u16string& line : held) platform::DiagnosticLog::Write(u"%s", line);
  held.clear();
}

PageLogStep::PageLogStep(PageLog& log, std::u16string name)
    : log_(log), name_(std::move(name)), start_(platform::GetClock().Ticks()) {
  if (name_.size() > LogTimedBlock::kMaxNameUnits) name_.resize(LogTimedBlock::kMaxNameUnits);
  log_.Write(u"%s", name_);
}

PageLogStep::~PageLogStep() {
  const uint64_t now = platform::GetClock().Ticks();
  log_.Write(u"End %s - %s", name_, platform::DiagnosticLog::FormatElapsed(now >= start_ ? now - start_ : 0));
}

}  // namespace ocr
