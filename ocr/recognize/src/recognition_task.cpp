#include "ocr/recognize/recognition_task.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "ocr/model/document.h"
#include "ocr/model/page.h"
#include "ocr/model/region_table.h"
#include "ocr/recognize/first_pass.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/page_results.h"
#include "ocr/recognize/second_pass_rules.h"
#include "lock_ids.h"

namespace ocr {
namespace {

using recognize_locks::kFinishLock;
using recognize_locks::kPageStatusLock;
using recognize_locks::kProgressLock;
constexpr int32_t kPassSwitchLock = 12;

// The first pass covers 0..75 of the task's progress, the second 75..100.
constexpr double kFirstPassShare = 0.75;
constexpr double kSecondPassStart = 75.0;

}  // namespace

ORecognitionTask::ORecognitionTask() = default;

ORecognitionTask::~ORecognitionTask() {
  // Deleting a sub-task joins its thread.
  for (OSingleThreadedTask* sub : retired_) delete sub;
}

PageRegion* ORecognitionTask::ResolveRegion(const RecognitionJob& job) const {
  if (job.regionIndex < 0) return job.cellRegion;
  if (!page || job.regionIndex < 1 || job.regionIndex > static_cast<int32_t>(page->regions.size())) return nullptr;
  return page->regions[static_cast<size_t>(job.regionIndex - 1)];
}

double ORecognitionTask::JobWeight(const PageRegion* region) {
  // An empty box would give (-1) x (-1): it weighs nothing.
  if (!region || !ORectD::IsValid(region->box)) return 0.0;
  return (region->box.right - region->box.left) * (region->box.bottom - region->box.top);
}

std::vector<PageRegion*> ORecognitionTask::TextCells(const PageRegion& table) {
  std::vector<PageRegion*> cells;
  if (!table.table) return cells;
  for (const RegionTableRow& row : table.table->rows) {
    for (const RegionTableCell& cell : row.cells) {
      if (cell.skipRecognition == 0 && cell.hasText != 0 && cell.region) cells.push_back(cell.region);
    }
  }
  return cells;
}

void ORecognitionTask::AddJobSubTasks(OSingleThreadedTask::Entry entry) {
  // The job list is complete before its addresses are handed out.
  for (RecognitionJob& job : jobs) AddSubTask(entry, &job, JobWeight(ResolveRegion(job)));
}

int32_t BuildRecognitionJobs(OPage* page, ORecognitionTask* task, OProgressHandler* listener) {
  if (!page || !task) return -1;
  task->page = page;
  task->savedPageStatus = page->status;
  task->Setup(listener, page->document);
  const int32_t count = static_cast<int32_t>(page->regions.size());
  for (int32_t i = 1; i <= count; ++i) {
    if (task->CancelRequested()) {
      page->status = task->savedPageStatus;
      task->OnFinished(kTaskCancelled, nullptr);
      return -5;
    }
    PageRegion* region = page->regions[static_cast<size_t>(i - 1)];
    if (!region) continue;
    if (region->kind == kRegionText) {
      task->jobs.push_back(RecognitionJob{i, task, nullptr});
    } else if (region->kind == kRegionTable) {
      for (PageRegion* cell : task->TextCells(*region)) {
        if (!cell) continue;
        task->jobs.push_back(RecognitionJob{-1, task, cell});
        cell->tableCellFlag = 255;
      }
    }
  }
  if (task->jobs.empty()) return -1;
  PrepareGlyphWork(*task);
  task->AddJobSubTasks(&RunFirstPassJob);
  // The largest job leads (see JobGlyphCache): it is launched first.
  task->SortSubTasksByWeight();
  return 0;
}

int32_t CountChosenGlyphMatches(const std::vector<PageRegion*>& regions) {
  int32_t count = 0;
  for (const PageRegion* region : regions) {
    if (!region || region->kind != kRegionText) continue;
    for (const TextLine& line : region->lines) {
      for (const CharRecord& c : line.characters) {
        if (c.kind != kCharRecognised || c.chosen < 0 || c.chosen >= static_cast<int32_t>(c.hypotheses.size())) {
          continue;
        }
        count += static_cast<int32_t>(c.hypotheses[static_cast<size_t>(c.chosen)].glyphMatches.size());
      }
    }
  }
  return count;
}

ORecognitionTask* NewPageRecognitionTask(OPage& page, OProgressHandler* listener) {
  auto* task = new ORecognitionTask;
  BuildRecognitionJobs(&page, task, listener);
  return task;
}

int32_t ORecognitionTask::Start() {
  if (page) {
    savedPageStatus = page->status;
    page->status = kPageRecognizing;
  }
  if (!subTasks.empty()) return OMultiThreadedTask::Start();
  // Nothing to read: the page is recognised at once. The owner deletes the
  // task after waiting for it, whatever the listener answers.
  if (page) page->status = kPageRecognized;
  {
    ScopedLock hold(threading, kFinishLock);
    state = cancelledCount > 0 ? kTaskCancelled : kTaskDone;
  }
  if (listener) listener->OnFinished(state.load(), this);
  return -1;
}

void ORecognitionTask::StopYielding() {
  ScopedLock hold(threading, kPassSwitchLock);
  OMultiThreadedTask::StopYielding();
}

void ORecognitionTask::Cancel(bool wait) {
  {
    // The pass switch replaces the sub-task list.
    ScopedLock hold(threading, kPassSwitchLock);
    cancelRequested = 255;
    for (OSingleThreadedTask* sub : subTasks) {
      if (sub->state.load() >= kTaskRunning) sub->Cancel(false);
    }
  }
  if (wait) Wait(-1);
}

void ORecognitionTask::OnProgress(double percent, OTask* subTask) {
  if (pass.load() < 2) {
    OMultiThreadedTask::OnProgress(percent * kFirstPassShare, subTask);
    return;
  }
  ScopedLock hold(threading, kProgressLock);
  const int32_t i = subTask ? subTask->index : -1;
  if (i < 0 || i >= static_cast<int32_t>(weights.size()) || totalWeight <= 0) return;
  const double y = kSecondPassStart + 0.25 * percent;
  progress =
      progress.load() + (y - subProgress[static_cast<size_t>(i)]) * weights[static_cast<size_t>(i)] / totalWeight;
  subProgress[static_cast<size_t>(i)] = y;

  // The weighted value can stand still while a big region is revised; the
  // count of finished work items moves the report on through the first ones.
  const double last = lastReported;
  double c = progress.load();
  const int32_t done = secondPassItemsDone.load();
  const int32_t reported = secondPassItemsReported;
  const int32_t items = std::max(secondPassItemsExpected / 20, 4);
  if (done > reported && c - last < 1.0 && done < items) {
    c = std::min(last + (done - reported) * (100.0 - last) / (items - reported), 99.0);
  }
  if (!listener) return;
  double value;
  if (c - last >= 1.0) {
    value = c >= 99.99 ? 100.0 : c;
  } else if (c >= 99.99) {
    value = 100.0;
  } else {
    return;
  }
  // The first pass's sums may end a hair above 75.
  value = std::max(value, firstPassReported_);
  lastReported = value;
  secondPassItemsReported = done;
  listener->OnProgress(value, this);
}

int32_t ORecognitionTask::OnFinished(int32_t s, OTask* subTask) {
  if (IsLead(subTask)) {
    std::lock_guard<std::mutex> hold(leadLock_);
    leadDone_ = true;
    leadEnded_.notify_all();
  }
  // A failed job never switches passes; the base unlocks the finish lock
  // while it waits for the others, so it must not be held here.
  if (s == kTaskFailed) return OMultiThreadedTask::OnFinished(s, subTask);
  // The test for the last job and its counting are one step: two jobs
  // ending together must not both miss being last.
  ScopedLock finish(threading, kFinishLock);
  const int32_t others = static_cast<int32_t>(subTasks.size()) - 1;
  if (pass.load() == 1 && s == kTaskDone && doneCount == others && state.load() == kTaskRunning) {
    if (CancelRequested()) {
      // A cancel that came while the last job ended: no second pass.
      if (page) {
        ScopedLock status(threading, kPageStatusLock);
        page->status = savedPageStatus;
      }
      return OMultiThreadedTask::OnFinished(kTaskCancelled, subTask);
    }
    ScopedLock passSwitch(threading, kPassSwitchLock);
    pass = 2;
    // Every first-pass job is launched: this only hands back the worker of
    // the job that is ending.
    LaunchPending(1);
    BuildSecondPassJobs();
    SortSubTasksByWeight();
    if (OMultiThreadedTask::Start() != 0 && listener) listener->OnFinished(state.load(), this);
    // The ending job's sub-task is retired, not deleted: its thread is
    // still returning through it.
    return kLeaveState;
  }
  // The last job of the second pass: every region is analysed, and the
  // finish lock keeps the ending of the task waiting for the page's step.
  if (pass.load() == 2 && s == kTaskDone && doneCount == others && state.load() == kTaskRunning && !CancelRequested() &&
      page) {
    PlaceLinePictures();
    if (analyzePage) analyzePage(*page);
    // Numbering is judged across the whole page, so only once every region
    // is read; then the page keeps only what the later steps read.
    ValidateNumberedItems(page);
    CompactPageResults(page);
  }
  return OMultiThreadedTask::OnFinished(s, subTask);
}

void ORecognitionTask::MarkNotText(PageRegion* region) {
  ScopedLock hold(threading, kProgressLock);
  notText_.push_back(region);
}

void ORecognitionTask::AddLinePictures(const PageRegion* region, std::vector<ORectD> boxes) {
  ScopedLock hold(threading, kProgressLock);
  std::vector<ORectD>& to = linePictures_[region];
  to.insert(to.end(), boxes.begin(), boxes.end());
}

void ORecognitionTask::PlaceLinePictures() {
  ScopedLock hold(threading, kProgressLock);
  if (linePictures_.empty() || !page) return;
  const double dx = page->GetDpiX(), dy = page->GetDpiY();
  // By the page's order, not the jobs' pace: the same page gives the same
  // regions on any number of workers.
  const std::vector<PageRegion*> read = page->regions;
  for (const PageRegion* region : read) {
    const auto found = linePictures_.find(region);
    // A region given up whole holds its lines' ink already.
    if (found == linePictures_.end() || region->kind == kRegionPicture) continue;
    for (const ORectD& b : found->second) {
      PageRegion* picture = page->AddRegion(nullptr);
      picture->kind = kRegionPicture;
      picture->box = ORectD{b.top / dy, b.left / dx, b.right / dx, b.bottom / dy};
    }
  }
  linePictures_.clear();
}

int32_t ORecognitionTask::LaunchLimit() const {
  const int32_t all = static_cast<int32_t>(subTasks.size());
  return pass.load() == 1 && !leadDone_.load() ? std::min(all, 1) : all;
}

PageGlyphCache* ORecognitionTask::JobGlyphCache(const PageRegion* region, const OTask* job) {
  const bool lead = IsLead(job);
  // A region read outside the task's own jobs has no lead to wait for.
  const bool follower = !lead && std::find(subTasks.begin(), subTasks.end(), job) != subTasks.end();
  if (follower) {
    std::unique_lock<std::mutex> hold(leadLock_);
    while (!leadDone_ && !CancelRequested()) leadEnded_.wait_for(hold, std::chrono::milliseconds(20));
  }
  std::shared_ptr<PageGlyphCache> from;
  {
    std::lock_guard<std::mutex> hold(jobCachesLock_);
    const auto found = jobGlyphCaches_.find(region);
    if (found != jobGlyphCaches_.end()) return found->second.get();
    if (follower) from = leadCache_;
  }
  // Nobody adds to the lead's cache once it has ended.
  auto cache = std::make_shared<PageGlyphCache>(page && page->document ? page->document->threading : nullptr);
  if (from) cache->AddAll(*from);
  std::lock_guard<std::mutex> hold(jobCachesLock_);
  if (lead) leadCache_ = cache;
  return jobGlyphCaches_.emplace(region, cache).first->second.get();
}

void ORecognitionTask::BuildSecondPassJobs() {
  ScopedLock hold(threading, kProgressLock);
  // Every first-pass job has ended: their caches join the page's in job
  // order, whichever ended first.
  {
    std::lock_guard<std::mutex> caches(jobCachesLock_);
    for (const RecognitionJob& job : jobs) {
      const auto found = jobGlyphCaches_.find(ResolveRegion(job));
      if (found != jobGlyphCaches_.end() && glyphCache) glyphCache->AddAll(*found->second);
    }
    jobGlyphCaches_.clear();
    leadCache_.reset();
  }
  for (PageRegion* region : notText_) region->kind = kRegionPicture;
  notText_.clear();
  for (OSingleThreadedTask* sub : subTasks) retired_.push_back(sub);
  subTasks.clear();
  weights.clear();
  subProgress.clear();
  totalWeight = 0;
  state = kTaskReady;
  jobs.clear();

  const int32_t count = page ? static_cast<int32_t>(page->regions.size()) : 0;
  bool noTextJobYet = true;
  for (int32_t i = 1; i <= count; ++i) {
    PageRegion* region = page->regions[static_cast<size_t>(i - 1)];
    if (!region) continue;
    if (region->kind == kRegionTable) {
      for (PageRegion* cell : TextCells(*region)) {
        if (cell) jobs.push_back(RecognitionJob{-1, this, cell});
      }
    } else if (region->kind == kRegionText || (noTextJobYet && i == count)) {
      // A page whose regions hold no text region before the last one gives
      // its last region a second-pass job whatever its kind.
      jobs.push_back(RecognitionJob{i, this, nullptr});
      noTextJobYet = false;
    }
  }
  AddJobSubTasks(&RunSecondPassJob);

  firstPassReported_ = std::min(lastReported, kSecondPassStart + 1e-6);
  progress = kSecondPassStart;
  lastReported = 0;
  firstStart = 255;
  doneCount = 0;
  cancelledCount = 0;
  secondPassItemsDone = 0;
  secondPassItemsReported = 0;
  secondPassItemsExpected = page ? CountChosenGlyphMatches(page->regions) : 0;
  subProgress.assign(subTasks.size(), kSecondPassStart);
  ShareReReadingBudget();
}

void ORecognitionTask::ShareReReadingBudget() {
  // The page's budget lets a re-reading start while no more than the budget
  // have started: budget + 1 of them. Each job gets a part in proportion to
  // its unresolved characters (the largest remainders get the units left,
  // the earlier job on a tie), so no job's share hangs on the others' pace.
  jobBudgets.clear();
  std::vector<const PageRegion*> regions;
  std::vector<int64_t> demand;
  int64_t total = 0;
  for (const RecognitionJob& job : jobs) {
    const PageRegion* region = ResolveRegion(job);
    int64_t unresolved = 0;
    if (region) {
      for (const TextLine& line : region->lines) {
        for (const CharRecord& c : line.characters) unresolved += c.kind == kCharUnresolved && !c.validated;
      }
    }
    regions.push_back(region);
    demand.push_back(unresolved);
    total += unresolved;
  }
  const int64_t units = static_cast<int64_t>(ReRecognitionBudget(secondPassItemsExpected)) + 1;
  if (total == 0) {
    // Nothing unresolved yet: every job may still meet suspicious ones.
    std::fill(demand.begin(), demand.end(), 1);
    total = static_cast<int64_t>(demand.size());
  }
  if (total == 0) return;
  std::vector<int64_t> share(demand.size()), rest(demand.size());
  int64_t given = 0;
  for (size_t i = 0; i < demand.size(); ++i) {
    share[i] = units * demand[i] / total;
    rest[i] = units * demand[i] % total;
    given += share[i];
  }
  std::vector<size_t> order(demand.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rest[a] > rest[b]; });
  for (size_t k = 0; given < units && k < order.size(); ++k, ++given) ++share[order[k]];
  for (size_t i = 0; i < regions.size(); ++i) {
    if (regions[i]) jobBudgets[regions[i]].share = static_cast<int32_t>(share[i]);
  }
}

void ORecognitionTask::FoldStates(int32_t& highest, int32_t& lowest) {
  ScopedLock hold(threading, kPassSwitchLock);
  for (OSingleThreadedTask* sub : subTasks) {
    const int32_t st = sub->state.load();
    if (st < kTaskRunning) continue;
    highest = std::max(highest, st);
    lowest = std::min(lowest, st);
  }
}

int32_t ORecognitionTask::Wait(int32_t ms) {
  {
    // The pass switch sets the state back to ready while it builds the
    // second pass, under the switch lock: read outside it, a wait that
    // begins in that moment takes the running task for one never started,
    // and its owner deletes it under its working jobs.
    ScopedLock hold(threading, kPassSwitchLock);
    if (state.load() < kTaskRunning) return state.load();
  }
  std::vector<OSingleThreadedTask*> current;
  auto snapshot = [&]() {
    ScopedLock hold(threading, kPassSwitchLock);
    current = subTasks;
    return pass.load();
  };
  int32_t seenPass = snapshot();
  if (ms > 0) {
    const bool running = std::any_of(current.begin(), current.end(),
                                     [](const OSingleThreadedTask* s) { return s->state.load() == kTaskRunning; });
    if (running && threading) threading->Sleep(ms);
  }
  int32_t highest = 0;
  int32_t lowest = INT32_MAX;
  for (;;) {
    // Sub-tasks are never deleted before the task, so the copy stays valid
    // across a pass switch; a sub-task launched while we wait is reached
    // because followers are launched in list order.
    for (OSingleThreadedTask* sub : current) {
      const int32_t st = sub->state.load();
      if (st < kTaskRunning) continue;
      if (ms == -1 || st > kTaskRunning) sub->Wait(-1);
    }
    const int32_t nowPass = snapshot();
    highest = 0;
    lowest = INT32_MAX;
    FoldStates(highest, lowest);
    if (ms != -1) break;
    // Waiting without limit: go on through the second pass, and past a
    // sub-task whose thread was not yet recorded when it was looked at.
    if (nowPass != seenPass) {
      seenPass = nowPass;
      continue;
    }
    if (lowest != kTaskRunning) break;
    if (threading) threading->Sleep(1);
  }
  if (highest == kTaskFailed) {
    CancelAll();
    state = kTaskFailed;
    return kTaskFailed;
  }
  if (lowest == kTaskRunning) {
    state = kTaskRunning;
    return kTaskRunning;
  }
  const int32_t own = state.load();
  if (highest == 0) highest = CancelRequested() ? kTaskCancelled : own;
  // Every job may have ended done while the task itself ended cancelled: a
  // cancel that came as the last first-pass job ended.
  if (own >= kTaskDone && own > highest) highest = own;
  state = highest;
  return highest;
}

int32_t RunFirstPassJob(OSingleThreadedTask* subTask) {
  // A copy: the job list is rebuilt at the pass switch, which the last
  // first-pass job triggers from inside its own end.
  const RecognitionJob job = *static_cast<const RecognitionJob*>(subTask->entryData);
  RecognizeRegionFirstPass(subTask, job.task, job.regionIndex, job.cellRegion);
  return 0;
}

int32_t RunSecondPassJob(OSingleThreadedTask* subTask) {
  const RecognitionJob job = *static_cast<const RecognitionJob*>(subTask->entryData);
  RecognizeRegionSecondPass(subTask, job.task, job.task->ResolveRegion(job));
  return 0;
}

}  // namespace ocr
