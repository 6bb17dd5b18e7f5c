// A page's recognition started before its turn. The recognition of a page
// ends on its largest region, read alone while the other workers stand
// idle; the next page, already prepared, fills them. Its task reports to a
// holding listener until the driver reaches the page: then the document's
// listener hears what it missed (the start, the furthest progress, the end
// if it came) and everything after, so the watchdog, the caller's progress
// and a cancel see the page as if it had started at its turn.
#pragma once

#include <cstdint>
#include <mutex>

#include "ocr/model/tasks.h"

namespace ocr {

class OFileProgressHandler;
class OPage;

class HeldListener : public OProgressHandler {
 public:
  void OnStarted(OTask* task) override;
  void OnProgress(double percent, OTask* task) override;
  int32_t OnFinished(int32_t state, OTask* task) override;

  // From now on everything goes to `listener`, after what was held.
  void Release(OProgressHandler& listener, OTask* task);
  // Whether the task's end was held.
  bool Finished();

 private:
  std::mutex lock_;
  OProgressHandler* target_ = nullptr;
  bool started_ = false;
  double progress_ = -1;
  bool finished_ = false;
  int32_t state_ = kTaskNotSetUp;
};

class EarlyRecognition {
 public:
  // Starts the page's recognition; Started() says whether it runs.
  explicit EarlyRecognition(OPage& page);
  // A task never handed over is cancelled and waited for.
  ~EarlyRecognition();
  EarlyRecognition(const EarlyRecognition&) = delete;
  EarlyRecognition& operator=(const EarlyRecognition&) = delete;

  bool Started() const { return task_ != nullptr; }
  // Whether the recognition has ended before its turn.
  bool Finished() { return held_.Finished(); }
  // The running task, now the document listener's; the caller owns it.
  // BeginRecognition must have been called on the listener.
  OTask* HandOver(OFileProgressHandler& listener);

 private:
  HeldListener held_;
  OTask* task_ = nullptr;
};

}  // namespace ocr
