// Document progress on a scale of 1000, the caller's refusal and the page
// watchdog.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "ocr/api/progress_handler.h"

namespace {

using ocr::OFileProgressHandler;

// Calls a progress handler by hand, with no OCR run behind it, and checks what reaches the
// caller's callback, the running task and the parameter record. DocumentPhase turns the console
// and file outputs off and points the callback at a Recorder, which keeps each value it gets and
// returns a preset answer. The watchdog tests fill in the time-out fields before OnStarted, and a
// task given to SetRunningTask is taken back before it is destroyed.
struct Recorder {
  std::vector<int32_t> values;
  uint8_t answer = 1;
  static uint8_t Callback(int32_t value, void* context) {
    auto* self = static_cast<Recorder*>(context);
    self->values.push_back(value);
    return self->answer;
  }
};

class CancelCounter : public ocr::OTask {
 public:
  int32_t Start() override { return 0; }
  int32_t Wait(int32_t) override { return state.load(); }
  void Cancel(bool) override { ++cancels; }
  // Atomic because the watchdog cancels on its own while the test thread polls the count.
  std::atomic<int> cancels{0};
};

void DocumentPhase(OFileProgressHandler& h, Recorder& r, int pages) {
  h.phase = ocr::kPhaseDocument;
  h.pageCount = pages;
  h.consoleOutput = 0;
  h.progressFileOutput = 0;
  h.progressCallback = &Recorder::Callback;
  h.callbackContext = &r;
}

TEST(ProgressHandler, DocumentProgressOnlyRises) {
  OFileProgressHandler h;
  Recorder r;
  DocumentPhase(h, r, 4);
  // With one page of four done, the page in progress moves the value from 250 to 500; 40.0 would
  // give (1000 + 400) / 4 = 350, below the 375 already sent.
  h.pagesDone = 1;
  const struct {
    double percent;
    std::vector<int32_t> after;
  } steps[] = {
      {50.0, {375}},       // (1 x 1000 + 500) / 4
      {50.0, {375}},       // the same value again: nothing
      {40.0, {375}},       // lower: nothing
      {50.2, {375, 376}},  // 375.5 rounds up
  };
  for (const auto& s : steps) {
    h.OnProgress(s.percent, nullptr);
    EXPECT_EQ(r.values, s.after) << s.percent;
  }
}

TEST(ProgressHandler, RefusingCallbackCancelsTheRunningTask) {
  OFileProgressHandler h;
  Recorder r;
  r.answer = 0;
  DocumentPhase(h, r, 1);
  CancelCounter task;
  h.SetRunningTask(&task);
  h.OnProgress(10.0, nullptr);
  EXPECT_EQ(task.cancels.load(), 1);
  EXPECT_TRUE(h.CancelledByCaller());
  // The task is declared after the handler and so destroyed first; clearing the pointer keeps the
  // handler from holding a dead task.
  h.SetRunningTask(nullptr);
}

TEST(ProgressHandler, QuietListenerKeepsTheStateAndDoesNothingElse) {
  OFileProgressHandler h;
  h.consoleOutput = 0;
  h.progressFileOutput = 0;
  EXPECT_EQ(h.OnFinished(ocr::kTaskDone, nullptr), ocr::kKeepState);
  EXPECT_EQ(h.OnFinished(ocr::kTaskFailed, nullptr), ocr::kKeepState);
}

TEST(ProgressHandler, WatchdogMarksTheRecordAndCancels) {
  DocumentParams params{};
  // Starts at 1 so that the time-out's reset to 0 can be seen.
  params.poorPage = 1;
  CancelCounter task;
  {
    OFileProgressHandler h;
    Recorder r;
    DocumentPhase(h, r, 2);
    h.watchdogEnabled = 255;
    h.timeoutMs = 50;
    h.params = &params;
    h.SetRunningTask(&task);
    h.OnStarted(nullptr);
    // Progress in the document phase does not put the time-out off.
    for (int i = 0; i < 10; ++i) {
      h.OnProgress(i, nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Waits up to a second for a slow machine, but stops at the first cancel.
    for (int i = 0; i < 200 && task.cancels.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    h.SetRunningTask(nullptr);
  }
  EXPECT_EQ(task.cancels.load(), 1);
  EXPECT_EQ(params.timedOut, 1);
  EXPECT_EQ(params.poorPage, 0);
}

TEST(ProgressHandler, LastPageEndDeletesTheWatchdog) {
  DocumentParams params{};
  OFileProgressHandler h;
  Recorder r;
  DocumentPhase(h, r, 1);
  h.watchdogEnabled = 255;
  h.timeoutMs = 30;
  h.params = &params;
  h.OnStarted(nullptr);
  h.OnFinished(ocr::kTaskDone, nullptr);
  // Well past the 30 ms time-out, so a watchdog still alive would have marked the record.
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(params.timedOut, 0);
}

}  // namespace
