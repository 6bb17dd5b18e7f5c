// The one road by which the application core shows a message and gets an
// answer: a process-wide handler that the user interface installs. Styles and
// answers keep the Windows message-box numbers the program is written with.
#pragma once

#include <functional>
#include <string>

namespace app {

// Buttons (low nibble) and icons of a message.
enum MessageStyle : unsigned {
  kMbOk = 0x00,
  kMbYesNo = 0x04,
  kMbRetryCancel = 0x05,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconExclamation = 0x30,
  kMbIconInformation = 0x40,
  kMbDefButton2 = 0x100,  // the second button is the default
};

// The button that closed the message.
enum MessageAnswer : int {
  kIdOk = 1,
  kIdCancel = 2,
  kIdRetry = 4,
  kIdYes = 6,
  kIdNo = 7,
};

using MessageBoxHandler = std::function<int(const std::u16string& text, unsigned style)>;

// Installs the handler (an empty one removes it). The user interface makes
// sure the message is shown on its own thread and waits for the answer.
void SetMessageBoxHandler(MessageBoxHandler handler);

// Shows the text; without a handler nobody can answer, so the cautious
// answer comes back: OK, No, or Cancel.
int ShowMessageBox(const std::u16string& text, unsigned style);

}  // namespace app
