// The listener of a page's recognition: turns page progress into document
// progress on a scale of 1000 for the caller's callback (whose refusal
// cancels the running recognition), logs progress and finish lines, can
// keep the progress in a small file, and runs the page watchdog, a one-shot
// timer that marks the page as timed out and cancels the running recognition.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ocr/model/tasks.h"
#include "ocr_api/ocr_abi.h"
#include "platform/timer_queue.h"

namespace ocr {

enum ProgressPhase : int32_t {
  kPhaseAutorotation = 0,
  kPhaseLocalization = 1,
  kPhaseRecognition = 2,
  kPhaseDocument = 3
};

// The caller's record is written by the watchdog's thread while the driver
// reads it; its two flags are only touched through these.
uint8_t LoadFlag(const uint8_t* flag);
void StoreFlag(uint8_t* flag, uint8_t value);

class OFileProgressHandler : public OProgressHandler {
 public:
  OFileProgressHandler() = default;
  // Deletes a pending watchdog, waiting for a callback that is running.
  ~OFileProgressHandler() override;
  OFileProgressHandler(const OFileProgressHandler&) = delete;
  OFileProgressHandler& operator=(const OFileProgressHandler&) = delete;

  void SetProgressFile(const std::u16string& path);
  void WriteNoText();

  void OnStarted(OTask* task) override;
  void OnProgress(double percent, OTask* task) override;
  int32_t OnFinished(int32_t state, OTask* task) override;

  // A recognition is being started: a cancel that comes before its task is
  // in the slot is kept for it.
  void BeginRecognition();
  // The task that the watchdog and a refusing callback cancel. Cleared by
  // the driver before it deletes the task.
  void SetRunningTask(OTask* task);
  // True once the caller's callback asked to cancel.
  bool CancelledByCaller() const { return cancelledByCaller_.load(); }
  void ClearCancelledByCaller() { cancelledByCaller_ = false; }
  // Runs `call` to the caller while no progress goes to it: the caller is
  // never called from two threads at once. Progress that comes meanwhile is
  // left out rather than waited for, so the workers never stand still
  // behind the call; the next report carries it.
  template <typename F>
  void CallAlone(F&& call) {
    std::lock_guard<std::mutex> hold(callerLock_);
    call();
  }

  std::u16string progressFilePath;
  double lastProgress = 0;
  uint8_t progressFileOutput = 255;
  uint8_t consoleOutput = 255;
  uint8_t watchdogEnabled = 0;
  int32_t pageNumber = 0;
  int32_t pageCount = 0;
  int32_t pagesDone = 0;
  int32_t timeoutMs = 30000;
  int32_t phase = kPhaseAutorotation;
  std::atomic<uint8_t> reporting{255};
  DocumentProgressCallback progressCallback = nullptr;
  void* callbackContext = nullptr;
  DocumentParams* params = nullptr;

 private:
  void ArmWatchdog();
  void DeleteWatchdog();
  void OnTimeout();
  void CancelRunningTask();
  void WriteProgressFile(const std::u16string& text);
  void Print(const std::string& line);

  std::recursive_mutex lock_;
  std::mutex callerLock_;  // taken after lock_, never before it
  std::mutex timerLock_;
  std::unique_ptr<platform::TimerQueue> timers_;
  platform::TimerQueue::TimerId timer_ = 0;
  std::mutex taskLock_;
  OTask* runningTask_ = nullptr;
  bool awaitingTask_ = false;
  bool pendingCancel_ = false;
  std::atomic<bool> cancelledByCaller_{false};
  std::string lastPrinted_;  // under lock_
};

}  // namespace ocr
