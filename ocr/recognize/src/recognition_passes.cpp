// The two passes over one region. Reading lines and glyphs needs the
// classifier; until it is in, a job only resolves its region, honours a
// cancel and reports its start, its progress and its end, so the task's two
// passes run their whole course.
#include "ocr/api/threading.h"
#include "ocr/page/page.h"
#include "ocr/recognize/recognition_task.h"
#include "ocr/recognize/second_pass.h"

namespace ocr {
namespace {

constexpr int32_t kPageStatusLock = 6;

void RestorePageStatus(ORecognitionTask* task) {
  if (!task->page) return;
  ScopedLock hold(task->threading, kPageStatusLock);
  task->page->status = task->savedPageStatus;
}

}  // namespace

int32_t RecognizeRegionFirstPass(OSingleThreadedTask* subTask, ORecognitionTask* task, int32_t regionIndex,
                                 PageRegion* cellRegion) {
  subTask->OnStarted(subTask);
  const PageRegion* region = task->ResolveRegion(RecognitionJob{regionIndex, task, cellRegion});
  if (!region) {
    RestorePageStatus(task);
    subTask->OnFinished(kTaskFailed, nullptr);
    return kRecognitionNoRegion;
  }
  if (task->CancelRequested()) {
    RestorePageStatus(task);
    subTask->OnFinished(kTaskCancelled, nullptr);
    return kRecognitionCancelled;
  }
  subTask->OnProgress(100.0, nullptr);
  // The last first-pass job switches the task to the second pass inside
  // this call: nothing of the job is touched after it.
  subTask->OnFinished(kTaskDone, nullptr);
  return kRecognitionDone;
}

int32_t RecognizeRegionSecondPass(OSingleThreadedTask* subTask, ORecognitionTask* task, PageRegion* region) {
  return RunSecondPass(subTask, task, region, DefaultSecondPassServices(task));
}

}  // namespace ocr
