// The task framework and the threading service under it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ocr/model/tasks.h"
#include "platform/files.h"
#include "platform/sync.h"

namespace {

using ocr::OMultiThreadedTask;
using ocr::OSingleThreadedTask;

// Its answer goes back to the task that ends and decides whether the reported state is taken over.
// Notifications may come from worker threads, and the two lists have no lock, so tests read them
// after Wait or drive the task from their own thread.
class RecordingListener : public ocr::OProgressHandler {
 public:
  explicit RecordingListener(int32_t answer = ocr::kKeepState) : answer_(answer) {}
  void OnStarted(ocr::OTask*) override { ++started; }
  void OnProgress(double percent, ocr::OTask*) override { reported.push_back(percent); }
  int32_t OnFinished(int32_t state, ocr::OTask*) override {
    finishedStates.push_back(state);
    return answer_;
  }
  std::atomic<int> started{0};
  std::vector<double> reported;
  std::vector<int32_t> finishedStates;

 private:
  int32_t answer_;
};

// Fixes the processor count, and with it the worker budget, so that launch counts do not depend on
// the machine.
class FixedSystem : public ocr::OSystemAnalyzer {
 public:
  explicit FixedSystem(int processors) { processorCount = processors; }
};

// The shortest complete procedure: a procedure reports its own start and its own end, and the
// state given to OnFinished is the outcome.
int32_t Done(OSingleThreadedTask* task) {
  task->OnStarted(task);
  task->OnFinished(ocr::kTaskDone, task);
  return 0;
}

// Holds its worker until the event it is given is set.
int32_t Blocked(OSingleThreadedTask* task) {
  task->OnStarted(task);
  static_cast<platform::Event*>(task->entryData)->Wait();
  task->OnFinished(ocr::kTaskDone, task);
  return 0;
}

// Leaves without reporting an end, so the framework has to end the task on its behalf.
int32_t Throws(OSingleThreadedTask* task) {
  task->OnStarted(task);
  throw std::runtime_error("worker failed");
}

int32_t Fails(OSingleThreadedTask* task) {
  task->OnStarted(task);
  task->OnFinished(ocr::kTaskFailed, task);
  return 0;
}

int32_t SleepsUntilCancelled(OSingleThreadedTask* task) {
  task->OnStarted(task);
  // Gives up after 5000 sleeps of a millisecond, at least five seconds. A cancel that never
  // arrives then shows as a wrong final state and not as a hanging test.
  for (int i = 0; i < 5000 && !task->CancelRequested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  task->OnFinished(task->CancelRequested() ? ocr::kTaskCancelled : ocr::kTaskDone, task);
  return 0;
}

TEST(Threading, NumberedLocksExistFromOneToHundred) {
  ocr::OWinMultiThreadedAPI api;
  api.Lock(1);
  api.Lock(100);
  api.Unlock(100);
  api.Unlock(1);
  // Locking a number outside the range throws, while unlocking one does nothing.
  EXPECT_THROW(api.Lock(101), std::logic_error);
  EXPECT_THROW(api.Lock(0), std::logic_error);
  api.Unlock(101);  // ignored
}

TEST(Threading, WaitThreadTellsRunningFromEnded) {
  ocr::OWinMultiThreadedAPI api;
  platform::Event release;
  ocr::OThread* thread = api.StartThread([](void* data) { static_cast<platform::Event*>(data)->Wait(); }, &release);
  ASSERT_NE(thread, nullptr);
  // A timeout of 0 only asks: 1 means still running. A timeout of -1 waits for the end, and 2
  // means ended, also when asked again before the thread is closed.
  EXPECT_EQ(api.WaitThread(thread, 0), 1);
  release.Set();
  EXPECT_EQ(api.WaitThread(thread, -1), 2);
  EXPECT_EQ(api.WaitThread(thread, 0), 2);
  EXPECT_EQ(api.WaitThread(nullptr, 0), -2);
  api.CloseThread(thread);
}

TEST(Threading, BaseServiceRunsWorkBeforeStartReturns) {
  ocr::OMultiThreadedAPI api;
  int ran = 0;
  // The handle is a fixed non-null value that only says the start succeeded; there is no thread
  // object behind it to use.
  EXPECT_EQ(api.StartThread([](void* data) { ++*static_cast<int*>(data); }, &ran), reinterpret_cast<ocr::OThread*>(3));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(api.StartThread(nullptr, &ran), nullptr);
}

TEST(SingleThreadedTask, ListenerAnswerDecidesTheFinalState) {
  ocr::OWinMultiThreadedAPI api;
  {
    // Declared before the task so that it outlives it.
    RecordingListener keep(ocr::kKeepState);
    OSingleThreadedTask task;
    task.threading = &api;
    task.threadEntry = &Done;
    task.listener = &keep;
    task.state = ocr::kTaskReady;
    // A single task answers 2 for a successful start, where a task with sub-tasks answers 0.
    EXPECT_EQ(task.Start(), 2);
    EXPECT_EQ(task.Wait(-1), ocr::kTaskDone);
  }
  {
    RecordingListener leave(ocr::kLeaveState);
    OSingleThreadedTask task;
    task.threading = &api;
    task.threadEntry = &Done;
    task.listener = &leave;
    task.state = ocr::kTaskReady;
    task.Start();
    EXPECT_EQ(task.Wait(-1), ocr::kTaskRunning);  // its own notification set it; the task lives on
  }
  {
    // Without a listener the task lets itself go once its procedure ends,
    // on a real thread or on the threadless service alike.
    ocr::OMultiThreadedAPI threadless;
    for (ocr::OMultiThreadedAPI* service : {static_cast<ocr::OMultiThreadedAPI*>(&api), &threadless}) {
      // Allocated with new and not deleted here, because the task releases itself. On the
      // threadless service its procedure has already ended when Start returns, so the pointer must
      // not be used after that.
      auto* task = new OSingleThreadedTask;
      task->threading = service;
      task->threadEntry = &Done;
      task->state = ocr::kTaskReady;
      EXPECT_EQ(task->Start(), 2);
    }
    // The services join the threads of released tasks when they go.
  }
}

TEST(SingleThreadedTask, StartNeedsAReadyTaskWithProcedure) {
  ocr::OWinMultiThreadedAPI api;
  OSingleThreadedTask task;
  EXPECT_EQ(task.Start(), -2);  // not ready
  task.state = ocr::kTaskReady;
  task.threading = &api;
  EXPECT_EQ(task.Start(), -2);  // no procedure
  // The refused start also takes the ready state away, so the task has to be made ready again
  // before another try.
  EXPECT_EQ(task.state.load(), ocr::kTaskNotSetUp);
}

TEST(SingleThreadedTask, ThrowingProcedureFailsTheTask) {
  ocr::OWinMultiThreadedAPI api;
  RecordingListener keep;
  OSingleThreadedTask task;
  task.threading = &api;
  task.threadEntry = &Throws;
  task.listener = &keep;
  task.state = ocr::kTaskReady;
  task.Start();
  // The exception stays inside the worker and reaches the waiting thread as a failed state.
  EXPECT_EQ(task.Wait(-1), ocr::kTaskFailed);
}

class MultiTask : public ::testing::Test {
 protected:
  ocr::OWinMultiThreadedAPI api_;
  // A budget of four workers, which the launch counts in the tests below build on.
  FixedSystem system_{4};
  RecordingListener listener_;
};

TEST_F(MultiTask, StartWithoutSubTasksAndAddWhileRunning) {
  OMultiThreadedTask task;
  EXPECT_EQ(task.AddSubTask(&Done, nullptr, 1.0), -2);  // not set up
  task.Setup(&listener_, &api_, &system_);
  // Starting with no sub-tasks is refused but leaves the task ready, so sub-tasks can still be
  // added and the same task started.
  EXPECT_EQ(task.Start(), -6);
  EXPECT_EQ(task.state.load(), ocr::kTaskReady);
  EXPECT_EQ(task.AddSubTask(nullptr, nullptr, 1.0), -4);

  platform::Event release;
  // The sub-task cannot end before the event is set, so the next AddSubTask surely meets a running
  // task.
  ASSERT_EQ(task.AddSubTask(&Blocked, &release, 1.0), 0);
  ASSERT_EQ(task.Start(), 0);
  EXPECT_EQ(task.AddSubTask(&Done, nullptr, 1.0), -3);
  EXPECT_EQ(task.subTasks.size(), 1u);
  release.Set();
  EXPECT_EQ(task.Wait(-1), ocr::kTaskDone);
  EXPECT_EQ(listener_.finishedStates, std::vector<int32_t>{ocr::kTaskDone});
  EXPECT_EQ(listener_.started.load(), 1);
}

TEST_F(MultiTask, SortKeepsEqualWeightsInOrder) {
  OMultiThreadedTask task;
  task.Setup(nullptr, &api_, &system_);
  // The indexes follow the order of adding, 0 to 3. Heaviest first gives 1 and 2 (both 3.0, in
  // their old order), then 3 (2.0), then 0 (1.0).
  for (double w : {1.0, 3.0, 3.0, 2.0}) task.AddSubTask(&Done, nullptr, w);
  task.SortSubTasksByWeight();
  std::vector<int32_t> order;
  for (auto* sub : task.subTasks) order.push_back(sub->index);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 0}));
}

TEST_F(MultiTask, WorkerBudgetIsSharedByTheProcessAndNeverBelowOne) {
  platform::Event release;
  OMultiThreadedTask busy;
  busy.Setup(nullptr, &api_, &system_);
  // Three of the four workers are taken and stay taken until the event is set.
  for (int i = 0; i < 3; ++i) busy.AddSubTask(&Blocked, &release, 1.0);
  ASSERT_EQ(busy.Start(), 0);
  EXPECT_EQ(OMultiThreadedTask::RunningWorkers(), 3);

  const struct {
    int alreadyRunning;
    int32_t launched;
  } cases[] = {{3, 1}, {4, 1}};
  // Held by pointer, so a task that is already running keeps its address when the vector grows.
  std::vector<std::unique_ptr<OMultiThreadedTask>> tasks;
  for (const auto& c : cases) {
    ASSERT_EQ(OMultiThreadedTask::RunningWorkers(), c.alreadyRunning);
    auto task = std::make_unique<OMultiThreadedTask>();
    task->Setup(nullptr, &api_, &system_);
    for (int i = 0; i < 8; ++i) task->AddSubTask(&Blocked, &release, 1.0);
    ASSERT_EQ(task->Start(), 0);
    EXPECT_EQ(task->launchedCount.load(), c.launched);
    tasks.push_back(std::move(task));
  }
  // One Set has to free every blocked worker, including sub-tasks launched only afterwards, so the
  // event must stay set.
  release.Set();
  EXPECT_EQ(busy.Wait(-1), ocr::kTaskDone);
  for (auto& task : tasks) {
    EXPECT_EQ(task->Wait(-1), ocr::kTaskDone);
    EXPECT_EQ(task->launchedCount.load(), 8);
  }
  // The count belongs to the process; a worker left in it would shrink the budget of later tests.
  EXPECT_EQ(OMultiThreadedTask::RunningWorkers(), 0);
}

// Sub-tasks past the launch limit wait unlaunched, holding no worker of
// the budget, and go as soon as an end lifts the limit.
TEST_F(MultiTask, SubTasksPastTheLaunchLimitHoldNoWorker) {
  class FirstAlone : public OMultiThreadedTask {
   protected:
    // One sub-task until the first has ended, then all four.
    int32_t LaunchLimit() const override { return doneCount > 0 ? static_cast<int32_t>(subTasks.size()) : 1; }
  };
  platform::Event release;
  FirstAlone task;
  task.Setup(nullptr, &api_, &system_);
  task.AddSubTask(&Blocked, &release, 1.0);
  for (int i = 0; i < 3; ++i) task.AddSubTask(&Done, nullptr, 1.0);
  ASSERT_EQ(task.Start(), 0);
  // Three workers of the budget are free here, so it is the limit alone that holds the others
  // back.
  EXPECT_EQ(task.launchedCount.load(), 1);
  EXPECT_EQ(OMultiThreadedTask::RunningWorkers(), 1);
  release.Set();
  EXPECT_EQ(task.Wait(-1), ocr::kTaskDone);
  EXPECT_EQ(task.launchedCount.load(), 4);
  EXPECT_EQ(task.doneCount, 4);
  EXPECT_EQ(OMultiThreadedTask::RunningWorkers(), 0);
}

TEST_F(MultiTask, ProgressIsMergedByWeightAndReportedInWholeSteps) {
  OMultiThreadedTask task;
  task.Setup(&listener_, &api_, &system_);
  task.AddSubTask(&Done, nullptr, 1.0);
  // The task is never started; the test calls OnProgress itself, so no worker can add reports in
  // between.
  ocr::OTask* sub = task.subTasks[0];
  const struct {
    double percent;
    bool reported;
    // 98.5 is less than a whole point above the 98.0 reported before, so it is dropped. 99.99 is
    // far enough on and comes out as 100, and a full 100 is reported even when repeated. The value
    // of an unreported step is not compared.
    double value;
  } steps[] = {{98.0, true, 98.0}, {98.5, false, 0}, {99.99, true, 100.0}, {100.0, true, 100.0}, {100.0, true, 100.0}};
  for (const auto& s : steps) {
    const size_t before = listener_.reported.size();
    task.OnProgress(s.percent, sub);
    ASSERT_EQ(listener_.reported.size(), before + (s.reported ? 1 : 0)) << s.percent;
    if (s.reported) EXPECT_DOUBLE_EQ(listener_.reported.back(), s.value);
  }

  OMultiThreadedTask weighted;
  RecordingListener listener;
  weighted.Setup(&listener, &api_, &system_);
  weighted.AddSubTask(&Done, nullptr, 1.0);
  weighted.AddSubTask(&Done, nullptr, 3.0);
  // The second sub-task holds 3 of the total weight of 4, so its 100 percent makes 75 for the
  // whole while the first is still at 0.
  weighted.OnProgress(100.0, weighted.subTasks[1]);
  EXPECT_DOUBLE_EQ(weighted.progress.load(), 75.0);
}

TEST_F(MultiTask, FailingSubTaskCancelsTheOthersAndFailsOnce) {
  OMultiThreadedTask task;
  task.Setup(&listener_, &api_, &system_);
  // Ends soon only if the failure of the other sub-task cancels it. Its own end must not add a
  // second notification or turn the failed state into a cancelled one.
  task.AddSubTask(&SleepsUntilCancelled, nullptr, 1.0);
  task.AddSubTask(&Fails, nullptr, 1.0);
  ASSERT_EQ(task.Start(), 0);
  EXPECT_EQ(task.Wait(-1), ocr::kTaskFailed);
  EXPECT_EQ(listener_.finishedStates, std::vector<int32_t>{ocr::kTaskFailed});
}

TEST_F(MultiTask, CancelEndsTheTaskCancelled) {
  OMultiThreadedTask task;
  task.Setup(&listener_, &api_, &system_);
  // Six sub-tasks against a budget of four, so some are still unlaunched when the cancel comes.
  for (int i = 0; i < 6; ++i) task.AddSubTask(&SleepsUntilCancelled, nullptr, 1.0);
  ASSERT_EQ(task.Start(), 0);
  task.Cancel(false);
  EXPECT_EQ(task.Wait(-1), ocr::kTaskCancelled);
  EXPECT_LT(task.launchedCount.load(), 6);  // nothing new starts once cancelled
}

TEST_F(MultiTask, ThreadlessServiceRunsSubTasksInTurn) {
  ocr::OMultiThreadedAPI threadless;
  OMultiThreadedTask task;
  task.Setup(&listener_, &threadless, &system_);
  for (int i = 0; i < 5; ++i) task.AddSubTask(&Done, nullptr, 1.0);
  ASSERT_EQ(task.Start(), 0);
  // All five have run by the time Start returns, since each runs inside the launch loop on the
  // calling thread.
  EXPECT_EQ(task.launchedCount.load(), 5);
  EXPECT_EQ(task.Wait(-1), ocr::kTaskDone);
}

// Cancels the whole task (its entry data) as its own work ends.
int32_t CancelsItsTask(OSingleThreadedTask* task) {
  task->OnStarted(task);
  // The cancel comes before this sub-task reports its own end, so the whole task is cancelled
  // while one of its sub-tasks still counts as running.
  static_cast<ocr::OTask*>(task->entryData)->Cancel(false);
  task->OnFinished(ocr::kTaskCancelled, task);
  return 0;
}

TEST_F(MultiTask, CancelDuringTheLaunchTellsTheListenerOnce) {
  // A threadless service runs each sub-task inside the launch loop, so the
  // cancel arrives while the loop still has sub-tasks to start.
  ocr::OMultiThreadedAPI threadless;
  OMultiThreadedTask task;
  task.Setup(&listener_, &threadless, &system_);
  task.AddSubTask(&CancelsItsTask, &task, 1.0);
  for (int i = 0; i < 3; ++i) task.AddSubTask(&SleepsUntilCancelled, nullptr, 1.0);
  ASSERT_EQ(task.Start(), 0);
  EXPECT_EQ(task.Wait(-1), ocr::kTaskCancelled);
  EXPECT_EQ(listener_.finishedStates, std::vector<int32_t>{ocr::kTaskCancelled});
  // The loop must notice the cancel after its first sub-task; the other three are never started.
  EXPECT_EQ(task.launchedCount.load(), 1);
}

// Starts threads until it is told to refuse them.
class RefusingThreads : public ocr::OWinMultiThreadedAPI {
 public:
  ocr::OThread* StartThread(ocr::OThreadProc procedure, void* data) override {
    // fetch_sub returns the value before the subtraction: with 1 allowed, the first call sees 1
    // and starts a thread, the next sees 0 and is refused. Later calls go below zero and stay
    // refused.
    if (allowed.fetch_sub(1) <= 0) return nullptr;
    return OWinMultiThreadedAPI::StartThread(procedure, data);
  }
  std::atomic<int> allowed{1000};
};

// Runs a first list of jobs, then, from the end of its last one and under
// the finish lock, replaces the list by a second one and starts again: the
// shape of a two-pass task.
class TwoPassTask : public OMultiThreadedTask {
 public:
  // Only stores the lists. Sub-tasks can be added after Setup and not before, which is why Begin
  // does both in that order.
  TwoPassTask(int first, std::vector<OSingleThreadedTask::Entry> second) : second_(std::move(second)) {
    for (int i = 0; i < first; ++i) jobs_.push_back(&Done);
  }
  // The first list's sub-tasks have left subTasks, so they are deleted here.
  ~TwoPassTask() override {
    for (OSingleThreadedTask* sub : retired_) delete sub;
  }
  void Begin(ocr::OProgressHandler* listener, ocr::OMultiThreadedAPI* api, ocr::OSystemAnalyzer* system) {
    Setup(listener, api, system);
    for (auto entry : jobs_) AddSubTask(entry, nullptr, 1.0);
  }
  int32_t OnFinished(int32_t s, ocr::OTask* sub) override {
    // A failure does not lead to the second pass, so it goes straight to the base class.
    if (s == ocr::kTaskFailed) return OMultiThreadedTask::OnFinished(s, sub);
    // Held to the end of the method, so no other end can see the lists half replaced. On a
    // threadless service the second pass runs within Start below, and its ends come back here on
    // the same thread while the lock is held.
    ocr::ScopedLock finish(threading, 3);
    // The sub-task now ending is not yet in doneCount, hence the minus one: with four jobs the
    // switch comes when three are counted.
    if (pass == 1 && s == ocr::kTaskDone && doneCount == static_cast<int32_t>(subTasks.size()) - 1) {
      // Set before the restart, because second-pass jobs may end while Start is still running and
      // must then take the ordinary path below.
      pass = 2;
      LaunchPending(1);
      // The sub-task whose end is being handled is in this list and still in use by its caller, so
      // the old ones are set aside and not deleted.
      retired_.insert(retired_.end(), subTasks.begin(), subTasks.end());
      subTasks.clear();
      // The lists and counters all describe the first pass. Left as they are, they would mix old
      // weights, progress and ends into the new list.
      weights.clear();
      subProgress.clear();
      totalWeight = 0;
      doneCount = 0;
      cancelledCount = 0;
      // AddSubTask refuses a running task, and Start needs a ready one.
      state = ocr::kTaskReady;
      if (beforeSecondPass) beforeSecondPass();
      for (auto entry : second_) AddSubTask(entry, nullptr, 1.0);
      // A failing Start reports only through its return value, so the listener is told here.
      if (OMultiThreadedTask::Start() != 0 && listener) listener->OnFinished(state.load(), this);
      // Comes after the restart, so a thread waiting for it does not look at the task while its
      // list is being replaced.
      switched.Set();
      // The base class is not called for this end, so it is not counted among the second list's
      // sub-tasks.
      return ocr::kLeaveState;
    }
    return OMultiThreadedTask::OnFinished(s, sub);
  }
  std::function<void()> beforeSecondPass;
  platform::Event switched;

 private:
  // Read and changed only under the finish lock in OnFinished.
  int pass = 1;
  std::vector<OSingleThreadedTask::Entry> jobs_;
  std::vector<OSingleThreadedTask::Entry> second_;
  std::vector<OSingleThreadedTask*> retired_;
};

TEST_F(MultiTask, ThreadlessRestartWithAShorterListEndsOnce) {
  // The last first-pass job ends inside the first launch loop, which must not
  // go on walking the shorter second list.
  ocr::OMultiThreadedAPI threadless;
  TwoPassTask task(4, {&Done});
  task.Begin(&listener_, &threadless, &system_);
  ASSERT_EQ(task.Start(), 0);
  EXPECT_EQ(task.Wait(-1), ocr::kTaskDone);
  EXPECT_EQ(listener_.finishedStates, std::vector<int32_t>{ocr::kTaskDone});
  // Counts the second pass only: one launch, not the four before it.
  EXPECT_EQ(task.launchedCount.load(), 1);
  EXPECT_EQ(OMultiThreadedTask::RunningWorkers(), 0);
}

TEST_F(MultiTask, RefusedThreadAtTheRestartFailsTheTaskWithoutHanging) {
  // The second list's first job starts and holds its worker until cancelled;
  // the second cannot get a thread. Its start fails from inside a sub-task's
  // end, which holds the finish lock the started job needs to end.
  RefusingThreads api;
  TwoPassTask task(2, {&SleepsUntilCancelled, &Done});
  // Runs between the two passes, so the first list gets its threads freely and the second list
  // gets exactly one.
  task.beforeSecondPass = [&api] { api.allowed = 1; };
  task.Begin(&listener_, &api, &system_);
  ASSERT_EQ(task.Start(), 0);
  // Waits at most 20 seconds, so a deadlock at the restart fails the test. Waiting for the task at
  // once could meet it between the two passes.
  ASSERT_TRUE(task.switched.Wait(20000));  // the first list's end restarts the task
  EXPECT_EQ(task.Wait(-1), ocr::kTaskFailed);
  EXPECT_EQ(listener_.finishedStates, std::vector<int32_t>{ocr::kTaskFailed});
  EXPECT_EQ(OMultiThreadedTask::RunningWorkers(), 0);
}

TEST_F(MultiTask, RefusedThreadAtTheFirstStartFailsTheTask) {
  // Refused on its own thread the start waits for what did start, and the
  // ends of those launch nothing more.
  RefusingThreads api;
  api.allowed = 1;
  OMultiThreadedTask task;
  task.Setup(&listener_, &api, &system_);
  for (int i = 0; i < 3; ++i) task.AddSubTask(&SleepsUntilCancelled, nullptr, 1.0);
  EXPECT_EQ(task.Start(), -5);
  EXPECT_EQ(task.state.load(), ocr::kTaskFailed);
  EXPECT_EQ(task.launchedCount.load(), 1);
  EXPECT_EQ(task.Wait(-1), ocr::kTaskFailed);
  // The caller learns of the failure from the -5; the listener hears nothing, not even from the
  // end of the sub-task that did start.
  EXPECT_TRUE(listener_.finishedStates.empty());
  EXPECT_EQ(OMultiThreadedTask::RunningWorkers(), 0);
}

}  // namespace

// The processor description read from cpuinfo: the first processor's block
// only, an identifier only with family, model and stepping, nothing (and a
// clock of 0) without the file, while the processor count stays set.
TEST(SystemAnalyzer, ProcessorDescriptionFromCpuinfo) {
  struct Case {
    const char* text;  // null: no file
    bool read;
    const char16_t* identifier;
    const char16_t* vendor;
    const char16_t* name;
    int32_t mhz;
  };
  // In the first case the name loses its trailing spaces and the clock its fraction, 3192.613
  // becoming 3192. In the second, a stepping of 0 still counts as present and the absent clock
  // line gives 0. The third file is read, yet has none of the wanted keys, so the result is true
  // with empty texts.
  const Case cases[] = {
      {"processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
       "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz  \nstepping\t: 10\ncpu MHz\t\t: 3192.613\n\n"
       "processor\t: 1\nvendor_id\t: Other\nmodel name\t: second\ncpu MHz\t\t: 800.0\n",
       true, u"Intel64 Family 6 Model 158 Stepping 10", u"GenuineIntel", u"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz",
       3192},
      {"processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 23\nmodel\t\t: 113\n"
       "model name\t: AMD Ryzen 5 3600 6-Core Processor\nstepping\t: 0\n",
       true, u"AMD64 Family 23 Model 113 Stepping 0", u"AuthenticAMD", u"AMD Ryzen 5 3600 6-Core Processor", 0},
      {"processor\t: 0\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x41\nCPU part\t: 0xd08\n", true, u"", u"", u"", 0},
      {nullptr, false, u"", u"", u"", 0},
  };
  platform::TempFolder dir;
  ASSERT_TRUE(dir.ok());
  // One object serves all cases, so each read must clear what the one before it found; otherwise
  // the third case would still show the second's texts.
  ocr::OWinSystemAnalyzer system;
  for (const Case& c : cases) {
    const std::string path = dir.path() + "/cpuinfo";
    // Removes the previous case's file, so that the case without text really finds none.
    std::remove(path.c_str());
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read.
    if (c.text) std::ofstream(path) << c.text;
    SCOPED_TRACE(c.text ? c.text : "(no file)");
    EXPECT_EQ(system.ReadProcessorInfo(path), c.read);
    EXPECT_EQ(system.processorIdentifier, c.identifier);
    EXPECT_EQ(system.vendorIdentifier, c.vendor);
    EXPECT_EQ(system.processorName, c.name);
    EXPECT_EQ(system.processorSpeed, c.mhz);
    EXPECT_GE(system.processorCount, 1);
  }
}
