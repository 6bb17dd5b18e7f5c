// The notification pair between conversion work and the user interface. A
// Sender notifies its Receiver; the receiver tells senders apart by their
// class (dynamic_cast): a ConvertTask means that task starts, a
// PasswordCallbackClass asks for a password.
//
// Every Receiver call comes from the conversion thread. The user interface
// hands Notify and ListFinished to its own thread and waits for them; it
// takes copies of what PageProgress and StatusText carry and does not wait.
#pragma once

#include <cstdint>
#include <string>

namespace app {

class Sender;
class ConvertPdfTaskList;

class Receiver {
 public:
  virtual ~Receiver() = default;
  virtual int Notify(int code, Sender* sender) = 0;
  virtual void PageProgress(int /*page*/, int /*total*/, bool /*is_ocr*/) {}
  // Progress of unknown length begins.
  virtual void StartIndeterminate() {}
  virtual void StatusText(const std::u16string& /*text*/) {}
  // The list's tasks may be read during this call only.
  virtual void ListFinished(ConvertPdfTaskList* /*list*/) {}
  virtual void ExtraHook1(uintptr_t /*argument*/) {}
  virtual void ExtraHook2(uintptr_t /*argument*/) {}
};

class Sender {
 public:
  explicit Sender(Receiver* receiver = nullptr) : receiver_(receiver) {}
  virtual ~Sender() = default;

  // The receiver's answer; 0 without a receiver.
  virtual int Notify(int code) { return receiver_ ? receiver_->Notify(code, this) : 0; }

  Receiver* receiver() const { return receiver_; }
  void set_receiver(Receiver* receiver) { receiver_ = receiver; }

 private:
  Receiver* receiver_;  // not owned
};

}  // namespace app
