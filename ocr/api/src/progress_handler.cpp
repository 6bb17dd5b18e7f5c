#include "ocr/api/progress_handler.h"

#include <cstdio>
#include <sstream>

#include "platform/diagnostic_log.h"
#include "platform/text_codec.h"

namespace ocr {

uint8_t LoadFlag(const uint8_t* flag) { return __atomic_load_n(flag, __ATOMIC_SEQ_CST); }
void StoreFlag(uint8_t* flag, uint8_t value) { __atomic_store_n(flag, value, __ATOMIC_SEQ_CST); }

namespace {

std::string NumberText(double value) {
  std::ostringstream out;  // the stream's default number format
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

}  // namespace

OFileProgressHandler::~OFileProgressHandler() {
  std::unique_ptr<platform::TimerQueue> timers;
  {
    std::lock_guard<std::mutex> hold(timerLock_);
    timers.swap(timers_);
  }
  timers.reset();  // cancels a pending timer and waits for a running callback
}

void OFileProgressHandler::BeginRecognition() {
  std::lock_guard<std::mutex> hold(taskLock_);
  awaitingTask_ = true;
  pendingCancel_ = false;
}

void OFileProgressHandler::SetRunningTask(OTask* task) {
  std::lock_guard<std::mutex> hold(taskLock_);
  runningTask_ = task;
  awaitingTask_ = false;
  // The task reports from its own threads as soon as it starts, before the
  // driver has it in hand: a cancel asked for meanwhile is not lost.
  if (task && pendingCancel_) task->Cancel(false);
  pendingCancel_ = false;
}

void OFileProgressHandler::CancelRunningTask() {
  std::lock_guard<std::mutex> hold(taskLock_);
  if (runningTask_) {
    runningTask_->Cancel(false);
  } else if (awaitingTask_) {
    pendingCancel_ = true;
  }
}

void OFileProgressHandler::ArmWatchdog() {
  std::lock_guard<std::mutex> hold(timerLock_);
  if (!timers_) timers_ = std::make_unique<platform::TimerQueue>();
  if (timer_) timers_->DeleteTimer(timer_, false);
  timer_ = timers_->CreateTimer(static_cast<uint32_t>(timeoutMs < 0 ? 0 : timeoutMs), [this] { OnTimeout(); });
}

void OFileProgressHandler::DeleteWatchdog() {
  std::lock_guard<std::mutex> hold(timerLock_);
  // Waits for a callback that is running, unless this is that callback.
  if (timer_ && timers_) timers_->DeleteTimer(timer_, true);
  timer_ = 0;
}

void OFileProgressHandler::OnTimeout() {
  if (params) {
    StoreFlag(&params->poorPage, 0);
    StoreFlag(&params->timedOut, 1);
    platform::DiagnosticLog::Write(u"!Time Out");
  }
  CancelRunningTask();
}

void OFileProgressHandler::WriteProgressFile(const std::u16string& text) {
  if (!progressFileOutput || progressFilePath.empty()) return;
  std::u16string line;
  if (pageNumber != 0) line = platform::Utf8ToUtf16(std::to_string(pageNumber)) + u" : ";
  line += text;
  std::FILE* f = std::fopen(platform::Utf16ToPath(progressFilePath).c_str(), "wbe");
  if (!f) return;  // reporting goes on without the file
  const std::string bytes = platform::Utf16ToUtf8(line);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void OFileProgressHandler::Print(const std::string& line) {
  if (!consoleOutput) return;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (line == lastPrinted_) return;
  // The plug-in runs inside its caller, whose standard output is its own
  // (the command-line tool writes its results there): the lines go to the
  // plug-in's log, once each while the value stands still.
  lastPrinted_ = line;
  platform::DiagnosticLog::Write(u"%s", platform::Utf8ToUtf16(line));
}

void OFileProgressHandler::SetProgressFile(const std::u16string& path) {
  progressFilePath = path;
  lastProgress = 0;
  WriteProgressFile(u"0");
  Print("Process: STARTED");
  Print("Progress: 0.0%");
}

void OFileProgressHandler::WriteNoText() {
  WriteProgressFile(u"NOTEXT");
  Print("Process: FINISHED - NOTEXT");
}

void OFileProgressHandler::OnStarted(OTask*) {
  if (watchdogEnabled && (phase == kPhaseRecognition || phase == kPhaseDocument)) ArmWatchdog();
}

void OFileProgressHandler::OnProgress(double percent, OTask*) {
  if (!reporting.load()) return;
  // Progress keeps a page recognition alive; in the document phase it does not.
  if (watchdogEnabled && phase == kPhaseRecognition) ArmWatchdog();
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (phase == kPhaseDocument) {
    if (pageCount <= 0) return;
    const double value =
        (static_cast<uint32_t>(pagesDone) * 1000.0 + percent * 10.0) / static_cast<uint32_t>(pageCount);
    if (value <= lastProgress) return;
    std::unique_lock<std::mutex> caller(callerLock_, std::try_to_lock);
    if (!caller.owns_lock()) return;  // the caller is being asked for a page
    const auto n = static_cast<int32_t>(value + 0.5);
    WriteProgressFile(platform::Utf8ToUtf16(NumberText(value)));
    Print("Progress: " + std::to_string(n));
    if (progressCallback && progressCallback(n, callbackContext) == 0) {
      cancelledByCaller_ = true;
      CancelRunningTask();
    }
    lastProgress = value;
    return;
  }
  if (percent > lastProgress) {
    lastProgress = percent;
    WriteProgressFile(platform::Utf8ToUtf16(NumberText(percent)));
    Print("Progress: " + NumberText(percent) + "%");
  }
}

int32_t OFileProgressHandler::OnFinished(int32_t state, OTask*) {
  if (reporting.load()) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    bool report = true;
    if (phase == kPhaseDocument) {
      ++pagesDone;
      report = pagesDone >= pageCount;
    }
    if (report) {
      // "FIALED" is what readers of the progress file have always seen.
      WriteProgressFile(state == kTaskDone ? u"FINISHED" : u"FIALED");
      Print(state == kTaskDone ? "Process: FINISHED" : "Process: FAILED");
    }
  }
  if (watchdogEnabled && (phase == kPhaseRecognition || phase == kPhaseDocument)) {
    DeleteWatchdog();
    bool more;
    {
      std::lock_guard<std::recursive_mutex> hold(lock_);
      more = phase == kPhaseDocument && pagesDone < pageCount;
    }
    if (more) ArmWatchdog();
  }
  return kKeepState;
}

}  // namespace ocr
