/*
 * Prints the course of a conversion run as UTF-8 lines on a stream. Notify names a task that
 * starts or carries out a password request before it returns, and ListFinished prints each task's
 * result at the end. Lines go out through Line, whose lock keeps text from two threads from
 * mixing.
 */
#include "app/console_receiver.h"

#include <algorithm>

#include "app/convert_task.h"
#include "app/password_cache.h"
#include "app/resource_strings.h"
#include "app/text_helpers.h"

namespace app {

int ConsoleReceiver::Notify(int /*code*/, Sender* sender) {
  if (auto* task = dynamic_cast<ConvertTask*>(sender)) {
    Line(FormatResourceString(38, task->GetInputPath()));
  } else if (auto* request = dynamic_cast<PasswordCallbackClass*>(sender)) {
    request->Execute();
  }
  return 0;
}

void ConsoleReceiver::StatusText(const std::u16string& text) { Line(text); }

void ConsoleReceiver::ListFinished(ConvertPdfTaskList* list) {
  for (const ConvertPdfTask& task : list->tasks()) {
    if (task.IsDone()) {
      Line(u"converted: " + task.GetOutputPath());
      for (const std::u16string& notice : task.notices()) Line(u"  " + notice);
      continue;
    }
    Line(u"not converted: " + task.GetInputPath());
    // The message's lines, the reason among them, under the file.
    std::u16string failure = task.failure();
    // "a\nb" prints as two indented lines: end is 1, then start is 2 and end is clamped to the
    // size, 3. An empty failure prints nothing.
    for (size_t start = 0; start < failure.size();) {
      const size_t end = std::min(failure.find(u'\n', start), failure.size());
      Line(u"  " + failure.substr(start, end - start));
      start = end + 1;
    }
  }
}

void ConsoleReceiver::Line(const std::u16string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  out_ << Utf16ToUtf8(std::u16string_view(text)) << '\n' << std::flush;
}

}  // namespace app
