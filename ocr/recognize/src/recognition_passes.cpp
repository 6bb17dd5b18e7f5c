// The second pass over one region (the first reads the region's lines in
// region_first_pass.cpp). Until it revises the first pass's readings, a job
// only honours a cancel and reports its start, its progress and its end, so
// the task's two passes run their whole course.
#include "ocr/api/threading.h"
#include "ocr/page/page.h"
#include "ocr/recognize/recognition_task.h"

namespace ocr {
namespace {

constexpr int32_t kPageStatusLock = 6;

void RestorePageStatus(ORecognitionTask* task) {
  if (!task->page) return;
  ScopedLock hold(task->threading, kPageStatusLock);
  task->page->status = task->savedPageStatus;
}

}  // namespace

int32_t RecognizeRegionSecondPass(OSingleThreadedTask* subTask, ORecognitionTask* task, PageRegion* /*region*/) {
  subTask->OnStarted(subTask);
  if (task->CancelRequested()) {
    RestorePageStatus(task);
    subTask->OnFinished(kTaskCancelled, nullptr);
    return kRecognitionCancelled;
  }
  if (task->page) {
    ScopedLock hold(task->threading, kPageStatusLock);
    task->page->status = kPageRecognized;
  }
  subTask->OnProgress(100.0, nullptr);
  subTask->OnFinished(kTaskDone, nullptr);
  return kRecognitionDone;
}

}  // namespace ocr
