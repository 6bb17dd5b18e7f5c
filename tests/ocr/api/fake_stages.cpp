/*
 * Plays the page steps and exports without reading an image: each step acts out a FakePagePlan
 * chosen by page number and attempt. Localization puts regions on the page, and recognition makes
 * one subtask for each text region it finds there, so localization has to have run before the
 * recognition task is built. Asking for a recognition task moves the page's attempt on; the other
 * steps only read it. The subtasks sleep, watch for a cancel, write made-up characters and report
 * back to the shared FakeStages, whose lock guards the attempt counts and the finish list.
 */
#include "fake_stages.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>

#include "ocr/model/document.h"
#include "ocr/model/output_settings.h"
#include "ocr/model/page.h"
#include "ocr/model/tasks.h"
#include "platform/text_codec.h"

namespace ocr_test {
namespace {

using ocr::OSingleThreadedTask;

// Numbers start at 1; 0 means the page is not in its document's list.
int PageNumberOf(ocr::OPage& page) {
  const auto& pages = page.document->pages;
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i] == &page) return static_cast<int>(i) + 1;
  return 0;
}

struct StepTask : OSingleThreadedTask {
  ocr::OPage* page = nullptr;
  FakePagePlan plan;
};

int32_t Autorotate(OSingleThreadedTask* task) {
  auto* self = static_cast<StepTask*>(task);
  self->OnStarted(self);
  self->page->rotation = self->plan.skewDegrees;
  self->OnProgress(100.0, self);
  self->OnFinished(ocr::kTaskDone, self);
  return 0;
}

int32_t Localize(OSingleThreadedTask* task) {
  auto* self = static_cast<StepTask*>(task);
  self->OnStarted(self);
  for (int i = 0; i < self->plan.textRegions; ++i) {
    ocr::PageRegion* region = self->page->AddRegion(nullptr);
    region->kind = ocr::kRegionText;
    // The first and last values move together with i, so each text region has a place of its own
    // and an area of 5. Each picture has an area of 1: one text region and three pictures share
    // the area as 625 and 375 thousandths.
    region->box = ocr::ORectD{0.0 + i, 0.0, 5.0, 1.0 + i};
  }
  for (int i = 0; i < self->plan.pictureRegions; ++i) {
    ocr::PageRegion* region = self->page->AddRegion(nullptr);
    region->kind = ocr::kRegionPicture;
    region->box = ocr::ORectD{2.0, 0.0, 1.0, 3.0};
  }
  self->OnFinished(ocr::kTaskDone, self);
  return 0;
}

struct RegionJob {
  ocr::PageRegion* region = nullptr;
  FakePagePlan plan;
  FakeStages* stages = nullptr;
  int page = 0;
};

// Owns the jobs whose raw pointers its subtasks carry as entryData, so they live as long as the
// task.
class FakeRecognitionTask : public ocr::OMultiThreadedTask {
 public:
  std::vector<std::unique_ptr<RegionJob>> jobs;
};

void FillRegion(RegionJob& job) {
  ocr::TextLine line;
  for (int i = 0; i < job.plan.recognised; ++i) {
    // Spaces go between words only: 25 characters in words of 5 get spaces before characters 5,
    // 10, 15 and 20, making 29 records. A word length of 0 gives one unbroken word.
    if (i > 0 && job.plan.wordLength > 0 && i % job.plan.wordLength == 0) line.characters.emplace_back(ocr::kCharSpace);
    ocr::CharRecord c(ocr::kCharRecognised);
    // Suspicious and validated characters are both counted from the start of the region, so the
    // two groups overlap.
    c.code = i < job.plan.suspicious ? u'.' : u'a';
    c.validated = i < job.plan.validated ? 255 : 0;
    line.characters.push_back(c);
  }
  job.region->lines.push_back(line);
}

int32_t RecognizeRegion(OSingleThreadedTask* task) {
  auto& job = *static_cast<RegionJob*>(task->entryData);
  task->OnStarted(task);
  const int steps = job.plan.progressSteps > 0 ? job.plan.progressSteps : 1;
  for (int step = 1; step <= steps; ++step) {
    // The sleep is split evenly in whole milliseconds, so 10 ms over 4 steps waits 2 ms in each.
    // The short naps below let a cancel be noticed in the middle of a step.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(job.plan.sleepMs / steps);
    while (std::chrono::steady_clock::now() < until && !task->CancelRequested())
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (task->CancelRequested()) {
      job.stages->cancelSeen = true;
      task->OnFinished(ocr::kTaskCancelled, task);
      return 0;
    }
    if (step == steps) {
      // Failures wait for the last step, after earlier progress has been reported, and leave the
      // region without lines. A throw also skips OnFinished here.
      if (job.plan.throwInWorker) throw std::runtime_error("fake recognition step failed");
      if (job.plan.failRecognition) {
        task->OnFinished(ocr::kTaskFailed, task);
        return 0;
      }
      FillRegion(job);
    }
    task->OnProgress(100.0 * step / steps, task);
  }
  // Noted before OnFinished, so the list is up to date when a listener hears of the end. This runs
  // once per region: a page with eight text regions appears eight times.
  job.stages->PageFinished(job.page);
  task->OnFinished(ocr::kTaskDone, task);
  return 0;
}

}  // namespace

FakePagePlan FakeStages::PlanFor(ocr::OPage& page, bool nextAttempt) {
  const int number = PageNumberOf(page);
  int attempt;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Slots are indexed by page number, so slot 0 belongs to no listed page.
    if (recognitionAttempts.size() < static_cast<size_t>(number + 1)) recognitionAttempts.resize(number + 1, 0);
    attempt = recognitionAttempts[number];
    if (nextAttempt) ++recognitionAttempts[number];
  }
  // The test's function is called with the lock released, so it may call FinishOrder itself
  // without a deadlock.
  return plan(number, attempt);
}

std::vector<int> FakeStages::FinishOrder() {
  std::lock_guard<std::mutex> hold(lock_);
  return finished_;
}

void FakeStages::PageFinished(int page) {
  std::lock_guard<std::mutex> hold(lock_);
  finished_.push_back(page);
}

int32_t FakeStages::LoadLanguagePack(ocr::ODocument&) {
  if (throwInLanguagePack) throw std::runtime_error("fake language pack unreadable");
  return languagePackResult;
}

OSingleThreadedTask* FakeStages::NewAutorotationTask(ocr::OPage& page) {
  const FakePagePlan plan = PlanFor(page, false);
  if (plan.throwInAutorotation) throw std::runtime_error("fake autorotation could not be built");
  auto* task = new StepTask;
  task->page = &page;
  task->plan = plan;
  task->threadEntry = &Autorotate;
  task->entryData = task;
  return task;
}

OSingleThreadedTask* FakeStages::NewLocalizationTask(ocr::OPage& page) {
  auto* task = new StepTask;
  task->page = &page;
  task->plan = PlanFor(page, false);
  task->threadEntry = &Localize;
  task->entryData = task;
  return task;
}

ocr::OMultiThreadedTask* FakeStages::NewRecognitionTask(ocr::OPage& page, ocr::OProgressHandler* listener) {
  // The attempt is counted before the throw and the refusal below, so those count as attempts too.
  const FakePagePlan plan = PlanFor(page, true);
  if (plan.throwOnCreate) throw std::runtime_error("fake recognition could not be built");
  if (plan.refuseRecognition) return nullptr;
  auto* task = new FakeRecognitionTask;
  task->Setup(listener, page.document);
  for (ocr::PageRegion* region : page.regions) {
    if (region->kind != ocr::kRegionText) continue;
    auto job = std::make_unique<RegionJob>();
    job->region = region;
    job->plan = plan;
    job->stages = this;
    job->page = PageNumberOf(page);
    // Moving the unique_ptr into jobs afterwards does not move the RegionJob, so the pointer
    // handed over here stays valid.
    task->AddSubTask(&RecognizeRegion, job.get(), 1.0);
    task->jobs.push_back(std::move(job));
  }
  return task;
}

int32_t FakeStages::ExportDocumentTo(const std::u16string& path, ocr::ExportHolder& holder, ocr::OFormatSettingsBase*,
                                     int32_t formatId) {
  if (!holder.document) return -1;
  // Counted before exportResult is looked at, so an export told to fail still shows up in the
  // count.
  ++exports;
  lastFormatId = formatId;
  if (exportResult != 0) return exportResult;
  std::FILE* f = std::fopen(platform::Utf16ToUtf8(path).c_str(), "wbe");
  if (!f) return -1;
  std::fputs("fake export\n", f);
  std::fclose(f);
  return 0;
}

int32_t FakeStages::ExportThroughWriters(const std::u16string& path, const ocr::OEXCELCreatorSettings& settings,
                                         ocr::ODocument& document) {
  writerKind = settings.writerKind;
  // The format recorded is 6 plus the writer kind, so kind 2 is seen as format 8.
  return ExportDocumentTo(path, document.exportHolder, nullptr, 6 + settings.writerKind);
}

}  // namespace ocr_test
