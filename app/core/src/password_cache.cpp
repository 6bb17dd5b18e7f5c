/*
 * Answers the password requests of document opens, asking the user only when no password is
 * remembered for the path. An answer goes first to pending_, and Commit moves it to passwords_
 * once the caller knows that the file opened; a further request while it is pending means it was
 * wrong. refused_ holds the paths given up on, which keeps the preview from asking again. One lock
 * guards all three.
 */
#include "app/password_cache.h"

#include "app/conversion_prompter.h"
#include "app/failure_reason.h"
#include "app/message_box.h"
#include "app/resource_strings.h"
#include "file_name.h"
#include "platform/shell_path.h"

namespace app {
namespace {

using internal::FileName;

bool SendRequest(std::u16string* password, const char16_t* path, void* user_data, std::u16string prompt) {
  Receiver* receiver = static_cast<Receiver*>(user_data);
  PasswordCallbackClass request(receiver, path ? path : u"", password, std::move(prompt));
  request.Notify(0);
  return request.result();
}

}  // namespace

PasswordCache& PasswordCache::Instance() {
  static PasswordCache cache;
  return cache;
}

std::u16string PasswordCache::Ask(const std::u16string& path, const std::u16string* prompt) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto known = passwords_.find(path);
    if (known != passwords_.end()) return known->second;
  }
  std::u16string text = prompt ? *prompt : FormatResourceString(33, FileName(path));
  {
    // An answer still pending was never committed: the file refused it.
    std::lock_guard<std::mutex> hold(lock_);
    if (pending_.count(path)) text = u"The password is not correct.\n" + text;
  }
  const std::shared_ptr<ConversionPrompter> prompter = GetConversionPrompter();
  // The lock is not held while the user is asked: other threads can go on using the cache, and
  // std::mutex would deadlock if the prompter came back to it.
  const std::optional<std::u16string> answer = prompter ? prompter->AskPassword(text) : std::nullopt;
  std::lock_guard<std::mutex> hold(lock_);
  if (!answer || answer->empty()) {
    // The open ends here: its refused answer says nothing to the next one.
    pending_.erase(path);
    return std::u16string();
  }
  pending_[path] = *answer;
  return *answer;
}

void PasswordCache::Commit(const std::u16string& path) {
  std::lock_guard<std::mutex> hold(lock_);
  auto pending = pending_.find(path);
  // Files opened without a question have nothing pending and change nothing.
  if (pending == pending_.end()) return;
  passwords_.emplace(path, pending->second);  // never replaces a remembered one
  pending_.erase(pending);
  refused_.erase(path);
}

void PasswordCache::MarkRefused(const std::u16string& path) {
  std::lock_guard<std::mutex> hold(lock_);
  refused_.insert(path);
  // The next open starts afresh, without "not correct" from this one.
  pending_.erase(path);
}

bool PasswordCache::WasRefused(const std::u16string& path) {
  std::lock_guard<std::mutex> hold(lock_);
  return refused_.count(path) != 0;
}

void PasswordCache::ClearRefused(const std::u16string& path) {
  std::lock_guard<std::mutex> hold(lock_);
  refused_.erase(path);
}

bool PasswordCallbackClass::Execute() {
  if (password_ == nullptr) return false;
  // The text ERROR in place of a password tells that the attempts have failed: the path is marked,
  // the user is told, and no prompt appears.
  if (*password_ == u"ERROR") {
    PasswordCache::Instance().MarkRefused(path_);
    ShowMessageBox(WithReason(FormatResourceString(18, FileName(path_)), engine::Failure::kWrongPassword), kMbOk);
    return false;
  }
  // A null prompt lets Ask build its usual question from the file name.
  const std::u16string answer = PasswordCache::Instance().Ask(path_, prompt_.empty() ? nullptr : &prompt_);
  if (answer.empty()) return false;
  *password_ = answer;
  result_ = true;
  return true;
}

bool ConversionPasswordCallback(std::u16string* password, const char16_t* path, void* user_data) {
  return SendRequest(password, path, user_data, std::u16string());
}

bool PreviewPasswordCallback(std::u16string* password, const char16_t* path, void* user_data) {
  if (path && PasswordCache::Instance().WasRefused(path)) return false;
  // The preview runs Execute itself on the calling thread instead of going through Notify as
  // SendRequest does.
  PasswordCallbackClass request(static_cast<Receiver*>(user_data), path ? path : u"", password);
  return request.Execute();
}

bool ChangePasswordCallback(std::u16string* password, const char16_t* path, void* user_data) {
  const std::u16string full_path = path ? path : u"";
  // This question names the full path, where Ask's own text has only the file name.
  return SendRequest(password, path, user_data, FormatResourceString(71, full_path));
}

}  // namespace app
