// The task framework: long page work runs as tasks on worker threads and
// reports to a listener when it starts, as it advances and when it ends. A
// multi-threaded task is made of weighted single-threaded sub-tasks, merges
// their progress and starts them within one process-wide budget of one
// running worker per processor (and always at least one).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "ocr/model/threading.h"

namespace ocr {

class ODocument;

enum TaskState : int32_t {
  kTaskNotSetUp = 0,
  kTaskReady = 1,
  kTaskRunning = 2,
  kTaskDone = 3,
  kTaskCancelled = 4,
  kTaskFailed = 5,
};

// Answers to OnFinished.
constexpr int32_t kKeepState = 1974;    // the task takes the state it reported
constexpr int32_t kLeaveState = 1975;   // the task's state stays as it is
constexpr int32_t kTaskReleased = 666;  // the task let itself go

class OTask;

class OProgressHandler {
 public:
  virtual ~OProgressHandler() = default;
  virtual void OnStarted(OTask* task) = 0;
  virtual void OnProgress(double percent, OTask* task) = 0;
  virtual int32_t OnFinished(int32_t state, OTask* task) = 0;
};

class OTask {
 public:
  virtual ~OTask() = default;
  virtual int32_t Start() = 0;
  virtual void Cancel(bool /*wait*/) { cancelRequested = 255; }
  // Waits (ms < 0: without limit) and returns the task's state.
  virtual int32_t Wait(int32_t ms) = 0;

  bool CancelRequested() const { return cancelRequested.load() != 0; }

  std::atomic<int32_t> state{kTaskNotSetUp};
  std::atomic<double> progress{0.0};
  int32_t index = -1;
  std::atomic<uint8_t> cancelRequested{0};
  OMultiThreadedAPI* threading = nullptr;
  ODocument* document = nullptr;
};

// A task with one thread of its own. Its procedure calls the task's own
// OnStarted first, OnProgress as work advances, polls CancelRequested() and
// ends with the task's own OnFinished(3, 4 or 5); after that it must not
// touch the task. A procedure that throws ends the task as failed.
class OSingleThreadedTask : public OTask, public OProgressHandler {
 public:
  using Entry = int32_t (*)(OSingleThreadedTask* task);

  OSingleThreadedTask() = default;
  ~OSingleThreadedTask() override;

  // 2 when started; -2 when not ready, or without procedure or threading
  // (state 0 then); -3 when no thread could be made (state 5).
  int32_t Start() override;
  void Cancel(bool wait) override;
  int32_t Wait(int32_t ms) override;

  void OnStarted(OTask* task) override;
  void OnProgress(double percent, OTask* task) override;
  // With a listener answering kKeepState the task takes `state`; kLeaveState
  // keeps it; any other answer, or no listener, lets the task go once its
  // procedure has returned (kTaskReleased).
  int32_t OnFinished(int32_t state, OTask* task) override;

  // The listener whose OnFinished this thread is inside, if any: its finish
  // bookkeeping may be locked here, so it must not wait for its sub-tasks.
  static const OProgressHandler* FinishingListener();

  Entry threadEntry = nullptr;
  void* entryData = nullptr;
  OProgressHandler* listener = nullptr;
  OThread* thread = nullptr;

 private:
  static void Trampoline(void* data);

  // Lets a released task be deleted only after Start has stored its handle.
  std::mutex startMutex_;
  std::condition_variable startDone_;
  bool started_ = false;
  bool deleteInStart_ = false;
  std::thread::id starter_;
  std::atomic<bool> released_{false};
};

class OMultiThreadedTask : public OTask, public OProgressHandler {
 public:
  OMultiThreadedTask() = default;
  // Deletes every sub-task, which joins their threads.
  ~OMultiThreadedTask() override;

  void Setup(OProgressHandler* listener, ODocument* document);
  // For tests and nested work without a document.
  void Setup(OProgressHandler* listener, OMultiThreadedAPI* threading, OSystemAnalyzer* system);
  // -2 not set up, -3 running, -4 without procedure; else 0.
  int32_t AddSubTask(OSingleThreadedTask::Entry procedure, void* entryData, double weight);
  // Heaviest first; equal weights keep their order.
  void SortSubTasksByWeight();
  // -2 not set up, -3 running, -6 without sub-tasks, -5 when a sub-task
  // could not be started (the others are cancelled and waited for); else 0.
  int32_t Start() override;
  void Cancel(bool wait) override;
  int32_t Wait(int32_t ms) override;
  void CancelAll();

  void OnStarted(OTask* task) override;
  void OnProgress(double percent, OTask* task) override;
  int32_t OnFinished(int32_t state, OTask* task) override;

  // Sub-tasks running across the process.
  static int32_t RunningWorkers();

  std::vector<OSingleThreadedTask*> subTasks;
  OProgressHandler* listener = nullptr;
  double totalWeight = 0;
  std::vector<double> weights;
  std::vector<double> subProgress;
  double lastReported = 0;
  uint8_t firstStart = 255;
  int32_t doneCount = 0;
  int32_t cancelledCount = 0;
  std::atomic<int32_t> launchedCount{0};
  // A task run ahead of its turn (the next page's recognition) takes only
  // the workers nobody else needs, and one when none of its own runs, so
  // the task that is waited for keeps its pace.
  std::atomic<bool> yielding{false};
  // The turn of a task run ahead has come: it takes the workers the budget
  // allows at once, rather than one more at each of its sub-tasks' ends.
  virtual void StopYielding();

 protected:
  int32_t LaunchPending(int32_t released);
  int32_t ProcessorCount() const;
  // How many sub-tasks, from the front of the list, may be launched now;
  // the rest wait for a later sub-task's end. A sub-task that could only
  // wait for another would hold a worker that others could use.
  virtual int32_t LaunchLimit() const { return static_cast<int32_t>(subTasks.size()); }

  OSystemAnalyzer* system_ = nullptr;

 private:
  // Each Start begins a new round of launches; a launch loop stops when the
  // list it walks was replaced by a later Start (a restart from a sub-task's
  // end, which a threadless service runs inside that loop).
  std::atomic<uint32_t> launchRound_{0};
  // The listener hears the task's end once per Start.
  bool finishReported_ = false;
};

}  // namespace ocr
