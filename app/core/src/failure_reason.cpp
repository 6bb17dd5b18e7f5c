#include "app/failure_reason.h"

#include "platform/text_codec.h"

namespace app {

std::u16string FailureSentence(engine::Failure failure) {
  std::u16string text = platform::Utf8ToUtf16(engine::FailureText(failure));
  // A stop is the user's own doing, not a reason to tell.
  if (text.empty() || failure == engine::Failure::kStopped) return std::u16string();
  if (text[0] >= u'a' && text[0] <= u'z') text[0] = static_cast<char16_t>(text[0] - u'a' + u'A');
  return text + u".";
}

std::u16string WithReason(std::u16string message, engine::Failure failure) {
  const std::u16string reason = FailureSentence(failure);
  if (!reason.empty()) message += u"\n" + reason;
  return message;
}

}  // namespace app
