// The recognition of one page: every text region and every table cell with
// text becomes a job, and the jobs run as weighted sub-tasks on the workers
// in two passes. The first pass finds lines and glyphs and classifies them;
// the second revises each region with what the first learnt about the page.
// One progress runs from 0 to 75 over the first pass and on to 100 over the
// second, and the listener hears one final state.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "ocr/model/geometry.h"
#include "ocr/model/tasks.h"

namespace ocr {

class LanguageJudge;
class ODocument;
class OPage;
class PageRegion;
class ORecognitionTask;
class PageGlyphCache;

// One region or table cell to read.
struct RecognitionJob {
  int32_t regionIndex = -1;  // 1-based index into the page's regions; -1 for a table cell
  ORecognitionTask* task = nullptr;
  PageRegion* cellRegion = nullptr;  // the cell's text region
};

class ORecognitionTask : public OMultiThreadedTask {
 public:
  ORecognitionTask();
  // Joins and deletes the sub-tasks of both passes.
  ~ORecognitionTask() override;

  // -1 when there are no jobs (the page counts as recognised at once);
  // otherwise what OMultiThreadedTask::Start returns.
  int32_t Start() override;
  void Cancel(bool wait) override;
  // Not while the pass switch replaces the sub-task list.
  void StopYielding() override;
  int32_t Wait(int32_t ms) override;

  void OnProgress(double percent, OTask* subTask) override;
  int32_t OnFinished(int32_t state, OTask* subTask) override;

  // Replaces the sub-tasks by the jobs of the second pass.
  void BuildSecondPassJobs();

  // A first-pass job found its region is no text. The region becomes a
  // picture at the pass switch, when every first-pass job has ended: until
  // then the other jobs read the kinds of the page's regions.
  void MarkNotText(PageRegion* region);
  // The page-pixel boxes of the lines a region gave up as pictures while it
  // kept its other lines as text; they join the page as picture regions
  // once every region is read, in the page's order of regions.
  void AddLinePictures(const PageRegion* region, std::vector<ORectD> boxes);
  // Appends them to the page; the last job of the second pass calls it.
  void PlaceLinePictures();

  // Splits the second pass's re-reading budget among its jobs.
  void ShareReReadingBudget();

  // The region a job reads; null when it cannot be resolved.
  PageRegion* ResolveRegion(const RecognitionJob& job) const;
  // The area of the region's box in square inches.
  static double JobWeight(const PageRegion* region);

  OPage* page = nullptr;
  std::vector<RecognitionJob> jobs;
  int32_t savedPageStatus = 0;
  std::atomic<int32_t> pass{1};
  std::atomic<int32_t> secondPassItemsDone{0};
  int32_t secondPassItemsReported = 0;
  int32_t secondPassItemsExpected = 0;
  int32_t fastClassified = 0;
  int32_t confidentClassified = 0;
  int32_t runsReclassified = 0;
  int32_t doubtfulClassified = 0;
  int32_t cacheHits = 0;
  int32_t cacheReuses = 0;
  int32_t glyphsClassified = 0;
  // The page glyph cache, made with the jobs. Through the first pass it
  // stays empty and each job reads and fills a cache of its own; at the
  // pass switch those join it in job order, and each second-pass job reads
  // and fills a copy of it. What a job finds in a cache so never hangs on
  // the pace of the others: the same page reads the same on any number of
  // workers.
  std::shared_ptr<PageGlyphCache> glyphCache;
  // The first-pass cache of `job`, the sub-task reading `region`, made on
  // first use. The first pass starts with its largest job, the lead, alone
  // in its cache; every other job waits for the lead's end and starts from
  // a copy of what the lead found, so that a small region reads its glyphs
  // with the page's face already learnt, as every job did when they shared
  // one cache while they ran.
  PageGlyphCache* JobGlyphCache(const PageRegion* region, const OTask* job);
  // The share of the second pass's re-reading budget each job may spend,
  // fixed before the jobs start, and what each has spent (under lock 8).
  // Shared first come, first served, the re-readings a region gets, and so
  // its text, would hang on the pace of the threads.
  struct JobBudget {
    int32_t share = 0;
    int32_t spent = 0;
  };
  std::map<const PageRegion*, JobBudget> jobBudgets;
  // Judges the words the first pass commits, for every job of the page.
  std::shared_ptr<LanguageJudge> judge;
  // The block analysis that follows the second pass of a region, given by
  // whoever starts the task (the analysis lives above this library): the
  // gate that lets a region in, and the analysis itself. Unset: every
  // region passes and nothing is analysed.
  std::function<bool(const PageRegion&)> wellRecognized;
  // For a region the gate refuses, which of its lines still read as text:
  // those stay, the others become pictures. Unset: the region goes whole.
  std::function<std::vector<bool>(const PageRegion&)> readableLines;
  std::function<void(ORecognitionTask*, PageRegion&)> analyzeBlock;
  // The page-level step once every region of the page is analysed, run by
  // the last job of a second pass in which every job ended done. Unset:
  // nothing runs.
  std::function<void(OPage&)> analyzePage;

 private:
  friend int32_t BuildRecognitionJobs(OPage* page, ORecognitionTask* task, OProgressHandler* listener);

  // The text regions of a table's cells that are read, in row order.
  static std::vector<PageRegion*> TextCells(const PageRegion& table);
  void AddJobSubTasks(OSingleThreadedTask::Entry entry);
  // The worst state of the launched sub-tasks of the current pass.
  void FoldStates(int32_t& highest, int32_t& lowest);

  // The first pass's sub-tasks, kept after the switch: the last of them is
  // still returning on its own thread, so they are joined at the task's end.
  std::vector<OSingleThreadedTask*> retired_;
  // The regions the first pass found to be no text (under lock 2).
  std::vector<PageRegion*> notText_;
  // The line pictures of AddLinePictures, by region (under lock 2).
  std::map<const PageRegion*, std::vector<ORectD>> linePictures_;
  // The first-pass jobs' glyph caches, by region.
  std::mutex jobCachesLock_;
  std::map<const PageRegion*, std::shared_ptr<PageGlyphCache>> jobGlyphCaches_;
  // The lead's cache (under jobCachesLock_), and its end.
  std::shared_ptr<PageGlyphCache> leadCache_;
  std::mutex leadLock_;
  std::condition_variable leadEnded_;
  std::atomic<bool> leadDone_{false};
  // Through the first pass the lead is launched alone: the others would
  // only wait for its end on workers that other pages' jobs can use.
  int32_t LaunchLimit() const override;
  bool IsLead(const OTask* job) const { return pass.load() == 1 && !subTasks.empty() && job == subTasks.front(); }
  // The last report of the first pass: the second never reports below it.
  double firstPassReported_ = 0;
};

// Prepares `task` for `page` and builds the first-pass jobs: 0; -1 when
// there is no job (the task may still be started); -5 when the task was
// cancelled meanwhile.
int32_t BuildRecognitionJobs(OPage* page, ORecognitionTask* task, OProgressHandler* listener);

// The glyph matches behind the recognised characters of the text regions:
// how much work the second pass expects.
int32_t CountChosenGlyphMatches(const std::vector<PageRegion*>& regions);

// The recognition task of a page, set up with `listener` and its jobs built.
ORecognitionTask* NewPageRecognitionTask(OPage& page, OProgressHandler* listener);

// The thread entries of the two passes; the sub-task's data is its job.
int32_t RunFirstPassJob(OSingleThreadedTask* subTask);
int32_t RunSecondPassJob(OSingleThreadedTask* subTask);

// Result codes of the passes.
enum RecognitionResult : int32_t {
  kRecognitionDone = 0,
  kRecognitionNoRegion = -1,
  kRecognitionEmptyRegion = -3,
  kRecognitionCancelled = -5,
  kRecognitionNotText = -7,
};

// The job of one region in each pass. They report through `subTask`:
// started, progress 0..100, one final state.
int32_t RecognizeRegionFirstPass(OSingleThreadedTask* subTask, ORecognitionTask* task, int32_t regionIndex,
                                 PageRegion* cellRegion);
int32_t RecognizeRegionSecondPass(OSingleThreadedTask* subTask, ORecognitionTask* task, PageRegion* region);

}  // namespace ocr
