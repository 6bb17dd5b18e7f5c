// A Receiver for runs without a window (end-to-end checks, scripts): it
// writes what a conversion reports as UTF-8 lines to a stream and answers
// password requests on the conversion thread itself, through the prompter.
#pragma once

#include <mutex>
#include <ostream>
#include <string>

#include "app/sender_receiver.h"

namespace app {

class ConsoleReceiver : public Receiver {
 public:
  explicit ConsoleReceiver(std::ostream& out) : out_(out) {}

  // A starting task writes text 38 with its input; a password request runs
  // PasswordCallbackClass::Execute here.
  int Notify(int code, Sender* sender) override;
  void StatusText(const std::u16string& text) override;
  // One line per task: "converted: <output>" or "not converted: <input>",
  // each followed by indented lines: what the pages lost, or the failure.
  void ListFinished(ConvertPdfTaskList* list) override;

 private:
  void Line(const std::u16string& text);

  std::mutex lock_;
  std::ostream& out_;
};

}  // namespace app
