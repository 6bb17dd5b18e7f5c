#include "app/console_receiver.h"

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
    Line(task.IsDone() ? u"converted: " + task.GetOutputPath() : u"not converted: " + task.GetInputPath());
  }
}

void ConsoleReceiver::Line(const std::u16string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  out_ << Utf16ToUtf8(std::u16string_view(text)) << '\n' << std::flush;
}

}  // namespace app
