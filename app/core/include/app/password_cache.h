// Document passwords: the cache that remembers, for the rest of the run, the
// password that opened each file, and the callbacks a document calls while
// it opens. The conversion thread's callback hands its request to the
// user-interface thread through the Receiver and waits for the answer.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "app/sender_receiver.h"

namespace app {

class PasswordCache {
 public:
  // The process-wide cache.
  static PasswordCache& Instance();

  // The remembered password of `path` (compared exactly); otherwise the
  // password dialog with `prompt`, or, when that is null, text 33 with the
  // file name. The typed password is kept pending until Commit; the empty
  // text means the user cancelled, which ends the open and forgets a
  // pending answer.
  std::u16string Ask(const std::u16string& path, const std::u16string* prompt);
  // Called after `path` opened: its pending password becomes remembered (a
  // remembered one is never replaced). A refused password is never kept.
  void Commit(const std::u16string& path);
  // After three refused passwords: the preview no longer asks for `path`
  // (listing the file again after the run would ask straight away) until
  // the user adds it again or a conversion opens it. The next question for
  // it starts afresh.
  void MarkRefused(const std::u16string& path);
  bool WasRefused(const std::u16string& path);
  void ClearRefused(const std::u16string& path);

 private:
  // The preview (user-interface thread) and a conversion (its own thread)
  // may open files at the same time: one lock, and a pending answer per path
  // so that neither commits the other's.
  std::mutex lock_;
  std::map<std::u16string, std::u16string> passwords_;
  std::map<std::u16string, std::u16string> pending_;
  std::set<std::u16string> refused_;
};

// One password request of a document that is opening.
class PasswordCallbackClass : public Sender {
 public:
  PasswordCallbackClass(Receiver* receiver, std::u16string path, std::u16string* password,
                        std::u16string prompt = std::u16string())
      : Sender(receiver), path_(std::move(path)), password_(password), prompt_(std::move(prompt)) {}

  // On the user-interface thread. "ERROR" in the buffer (three refused
  // passwords) shows text 18 with the reason and answers false; otherwise
  // the cache's answer goes into the buffer, false when the user cancelled.
  bool Execute();
  bool result() const { return result_; }
  const std::u16string& path() const { return path_; }

 private:
  std::u16string path_;
  std::u16string* password_;
  std::u16string prompt_;
  bool result_ = false;
};

// The conversion's callback: `user_data` is the task's Receiver, whose
// Notify runs PasswordCallbackClass::Execute on the user-interface thread.
bool ConversionPasswordCallback(std::u16string* password, const char16_t* path, void* user_data);
// The preview's callback, which already runs on the user-interface thread.
bool PreviewPasswordCallback(std::u16string* password, const char16_t* path, void* user_data);
// As the conversion's, asking for the old password of a file (text 71).
bool ChangePasswordCallback(std::u16string* password, const char16_t* path, void* user_data);

}  // namespace app
