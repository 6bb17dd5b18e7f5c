#include <algorithm>
#include <climits>
#include <mutex>

#include "ocr/model/document.h"
#include "ocr/model/tasks.h"

namespace ocr {
namespace {

constexpr int32_t kFirstStartLock = 1;
constexpr int32_t kProgressLock = 2;
constexpr int32_t kFinishLock = 3;

// The running-worker count is shared by every task of the process, so it has
// one process-wide lock rather than one per document. Recursive, since a
// threadless service runs a started sub-task to its end inside the launch.
std::recursive_mutex& WorkersLock() {
  static std::recursive_mutex lock;
  return lock;
}
int32_t g_runningWorkers = 0;

}  // namespace

int32_t OMultiThreadedTask::RunningWorkers() {
  std::lock_guard<std::recursive_mutex> hold(WorkersLock());
  return g_runningWorkers;
}

OMultiThreadedTask::~OMultiThreadedTask() {
  for (OSingleThreadedTask* sub : subTasks) delete sub;
}

void OMultiThreadedTask::Setup(OProgressHandler* task_listener, ODocument* doc) {
  Setup(task_listener, doc ? doc->threading : nullptr, doc ? doc->systemAnalyzer : nullptr);
  document = doc;
}

void OMultiThreadedTask::Setup(OProgressHandler* task_listener, OMultiThreadedAPI* api, OSystemAnalyzer* system) {
  listener = task_listener;
  index = -1;
  threading = api;
  system_ = system;
  if (threading) state = kTaskReady;
}

int32_t OMultiThreadedTask::ProcessorCount() const {
  return system_ && system_->processorCount > 0 ? system_->processorCount : 1;
}

int32_t OMultiThreadedTask::AddSubTask(OSingleThreadedTask::Entry procedure, void* entryData, double weight) {
  if (state.load() == kTaskNotSetUp) return -2;
  if (state.load() == kTaskRunning) return -3;
  if (!procedure) return -4;
  auto* sub = new OSingleThreadedTask;
  sub->threadEntry = procedure;
  sub->entryData = entryData;
  sub->listener = this;
  sub->threading = threading;
  sub->document = document;
  sub->index = static_cast<int32_t>(subTasks.size());
  if (threading) sub->state = kTaskReady;
  subTasks.push_back(sub);
  totalWeight += weight;
  weights.push_back(weight);
  subProgress.push_back(0.0);
  return 0;
}

void OMultiThreadedTask::SortSubTasksByWeight() {
  std::stable_sort(subTasks.begin(), subTasks.end(),
                   [this](const OSingleThreadedTask* a, const OSingleThreadedTask* b) {
                     return weights[a->index] > weights[b->index];
                   });
}

int32_t OMultiThreadedTask::Start() {
  if (state.load() == kTaskNotSetUp) return -2;
  if (state.load() == kTaskRunning) return -3;
  if (subTasks.empty()) return -6;
  lastReported = 0;
  doneCount = 0;
  cancelledCount = 0;
  launchedCount = 0;
  {
    ScopedLock hold(threading, kFinishLock);
    finishReported_ = false;
  }
  launchRound_.fetch_add(1);
  state = kTaskRunning;
  if (LaunchPending(0) == 0) return 0;
  {
    // Failed before the sub-tasks that did start end, so their ends launch
    // nothing more; the caller learns of the failure from the result.
    ScopedLock hold(threading, kFinishLock);
    state = kTaskFailed;
    finishReported_ = true;
  }
  if (OSingleThreadedTask::FinishingListener() == this) {
    // Restarted from a sub-task's end, which holds the finish lock the
    // started sub-tasks need to end: waiting here would never return. Wait
    // joins them later.
    for (int32_t i = 0; i < launchedCount.load(); ++i) subTasks[i]->Cancel(false);
  } else {
    CancelAll();
  }
  return -5;
}

int32_t OMultiThreadedTask::LaunchPending(int32_t released) {
  std::lock_guard<std::recursive_mutex> hold(WorkersLock());
  const uint32_t round = launchRound_.load();
  const int32_t total = std::min(static_cast<int32_t>(subTasks.size()), LaunchLimit());
  if (launchedCount.load() >= total || CancelRequested()) {
    if (released == 1 && g_runningWorkers > 0) --g_runningWorkers;
    return 0;
  }
  const int32_t budget = ProcessorCount() - g_runningWorkers + released;
  int32_t k = std::max(1, std::min(budget, total - launchedCount.load()));
  if (yielding.load()) {
    // A sub-task's end reaches here under the finish lock, which its
    // counts are kept under; a start has none of its own running.
    const int32_t own = released == 1 ? launchedCount.load() - doneCount - cancelledCount : 0;
    k = std::min(std::max(budget, own > 0 ? 0 : 1), total - launchedCount.load());
    if (k <= 0) {
      if (released == 1 && g_runningWorkers > 0) --g_runningWorkers;
      return 0;
    }
  }
  int32_t started = 0;
  bool failed = false;
  // Counted as running before they start, so a sub-task that ends at once
  // hands back a worker that was counted.
  g_runningWorkers += k - released;
  for (int32_t i = 0; i < k; ++i) {
    // A threadless service runs each sub-task inside its Start, and its end
    // launches the next ones: the list may be used up, or replaced by a
    // shorter one, before k were started here. A cancel stops the launch.
    if (launchRound_.load() != round || CancelRequested()) break;
    if (launchedCount.load() >= std::min(static_cast<int32_t>(subTasks.size()), LaunchLimit())) break;
    OSingleThreadedTask* next = subTasks[launchedCount.load()];
    if (!next) {
      failed = true;
      break;
    }
    launchedCount.fetch_add(1);
    if (next->Start() != 2) {
      launchedCount.fetch_sub(1);
      failed = true;
      break;
    }
    ++started;
  }
  g_runningWorkers -= k - started;
  if (g_runningWorkers < 0) g_runningWorkers = 0;
  return failed ? -1 : 0;
}

void OMultiThreadedTask::StopYielding() {
  if (!yielding.exchange(false)) return;
  if (state.load() == kTaskRunning) LaunchPending(0);
}

void OMultiThreadedTask::Cancel(bool wait) {
  cancelRequested = 255;
  if (wait) {
    CancelAll();
    return;
  }
  for (OSingleThreadedTask* sub : subTasks) sub->Cancel(false);
}

void OMultiThreadedTask::CancelAll() {
  const int32_t launched = launchedCount.load();
  for (int32_t i = 0; i < launched; ++i) {
    if (subTasks[i]->state.load() >= kTaskRunning) subTasks[i]->Cancel(false);
  }
  for (int32_t i = 0; i < launched; ++i) {
    if (subTasks[i]->state.load() >= kTaskRunning) subTasks[i]->Wait(-1);
  }
}

int32_t OMultiThreadedTask::Wait(int32_t ms) {
  if (state.load() < kTaskRunning) return state.load();
  if (ms > 0) {
    bool running = false;
    for (int32_t i = 0; i < launchedCount.load(); ++i) running = running || subTasks[i]->state.load() == kTaskRunning;
    if (running && threading) threading->Sleep(ms);
  }
  int32_t highest = 0;
  int32_t lowest = INT32_MAX;
  // Sub-tasks launched while we wait join the walk: a finishing sub-task
  // launches its followers before its own thread ends.
  for (int32_t i = 0; i < launchedCount.load(); ++i) {
    OSingleThreadedTask* sub = subTasks[i];
    if (sub->state.load() < kTaskRunning) continue;
    if (ms == -1 || sub->state.load() > kTaskRunning) sub->Wait(-1);
    highest = std::max(highest, sub->state.load());
    lowest = std::min(lowest, sub->state.load());
  }
  if (highest == kTaskFailed) {
    CancelAll();
    state = kTaskFailed;
    return kTaskFailed;
  }
  // A sub-task that could not be started failed the task without ending:
  // the task stays failed while the others end.
  const bool failed = state.load() == kTaskFailed;
  if (lowest == kTaskRunning) {
    if (!failed) state = kTaskRunning;
    return kTaskRunning;
  }
  if (failed) return kTaskFailed;
  // Nothing launched (all cancelled before starting) counts as cancelled.
  if (highest == 0) highest = CancelRequested() ? kTaskCancelled : state.load();
  state = highest;
  return highest;
}

void OMultiThreadedTask::OnStarted(OTask*) {
  bool report = false;
  {
    ScopedLock hold(threading, kFirstStartLock);
    if (firstStart) {
      firstStart = 0;
      // A sub-task's thread may get here after the task has already failed
      // (another could not be started): that end stays.
      int32_t current = state.load();
      while (current < kTaskDone && !state.compare_exchange_weak(current, kTaskRunning)) {
      }
      report = true;
    }
  }
  if (report && listener) listener->OnStarted(this);
}

void OMultiThreadedTask::OnProgress(double percent, OTask* task) {
  ScopedLock hold(threading, kProgressLock);
  const int32_t i = task ? task->index : -1;
  if (i < 0 || i >= static_cast<int32_t>(weights.size()) || totalWeight <= 0) return;
  double merged = progress.load() + (percent - subProgress[i]) * weights[i] / totalWeight;
  subProgress[i] = percent;
  progress = merged;
  if (!listener) return;
  if (merged - lastReported >= 1.0 || merged >= 99.99) {
    if (merged >= 99.99) {
      merged = 100.0;
      progress = merged;
    }
    lastReported = merged;
    listener->OnProgress(merged, this);
  }
}

int32_t OMultiThreadedTask::OnFinished(int32_t s, OTask* task) {
  ScopedLock hold(threading, kFinishLock);
  int32_t previous = kTaskDone;
  if (s == kTaskDone) {
    ++doneCount;
  } else if (s == kTaskCancelled) {
    ++cancelledCount;
  } else if (s == kTaskFailed) {
    for (OSingleThreadedTask* sub : subTasks) {
      if (sub->state.load() >= kTaskRunning) sub->Cancel(false);
    }
    previous = state.exchange(kTaskFailed);
    if (previous != kTaskFailed) {
      if (threading) threading->Unlock(kFinishLock);
      for (int32_t i = 0; i < launchedCount.load(); ++i) {
        OSingleThreadedTask* sub = subTasks[i];
        if (sub != task && sub->state.load() >= kTaskRunning) sub->Wait(-1);
      }
      if (threading) threading->Lock(kFinishLock);
    }
  }
  const int32_t finished = doneCount + cancelledCount;
  const bool all_finished =
      finished >= static_cast<int32_t>(subTasks.size()) || (CancelRequested() && finished >= launchedCount.load());
  // A task that has failed stays failed while its other sub-tasks end.
  if (all_finished && state.load() != kTaskFailed) {
    state = cancelledCount > 0 ? kTaskCancelled : kTaskDone;
  }
  if ((all_finished || s == kTaskFailed) && previous != kTaskFailed && listener && !finishReported_) {
    // Once: sub-tasks launched while a cancel came in end after the others
    // and would find everything finished again.
    finishReported_ = true;
    // The owner deletes a multi-threaded task after waiting for it, whatever
    // the listener answers: it never lets itself go from a worker thread.
    listener->OnFinished(state.load(), this);
  }
  if (previous != kTaskFailed && state.load() == kTaskRunning) {
    LaunchPending(1);
    return kKeepState;
  }
  {
    std::lock_guard<std::recursive_mutex> workers(WorkersLock());
    if (!subTasks.empty() && g_runningWorkers > 0) --g_runningWorkers;
  }
  return kKeepState;
}

}  // namespace ocr
