// The converter's view of the diagnostic log: the process-wide log module of
// platform/ (shared with the OCR plug-in), plus the road by which error
// messages reach the user: they are logged, shown, and, when a report program
// is set, the user may send a report with the log attached.
//
// Formats are the wide printf dialect of platform/format.h. Never pass user
// text as the format: use Write(u"%s", text) or ShowMessageText(text).
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/diagnostic_log.h"
#include "platform/format.h"

namespace app {
namespace DiagnosticLog {

using namespace platform::DiagnosticLog;

// Longest text of a message box, report question included.
constexpr size_t kMaxMessageUnits = 1039;

// Logs "MessageBox: <text>", shows the text and returns the button that
// closed it. With a report program set, the report question is appended, the
// box has Yes and No, and Yes sends a report.
int ShowMessageText(std::u16string_view text);

template <typename... Args>
int ShowMessage(std::u16string_view format, const Args&... args) {
  return ShowMessageText(platform::Format(format, args...));
}

void SetReportProgram(std::u16string_view path);
void SetProductName(std::u16string_view name);
void SetReportQuestion(std::u16string_view question);
void AddReportFile(std::u16string_view path);

// Starts the report program with the product name, the log and the report
// files, and reopens the log for appending. False (nothing started) without a
// report program or an open log.
bool SendErrorReport();
// Whether a report program is set, so that a report can be offered.
bool CanSendErrorReport();

}  // namespace DiagnosticLog
}  // namespace app
