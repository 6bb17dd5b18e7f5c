// The recognition task: its job lists, its two passes on real workers, its
// progress and its ends.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "ocr/model/document.h"
#include "ocr/model/page.h"
#include "ocr/model/region_table.h"
#include "ocr/recognize/recognition_task.h"

namespace ocr {
namespace {

// Pins the processor count the task sees, so that the number of workers, and with it the order of
// events, does not depend on the machine running the test.
class FixedSystem : public OSystemAnalyzer {
 public:
  explicit FixedSystem(int processors) { processorCount = processors; }
};

// Keeps what the task reports, in order of arrival, and can cancel a task from inside a callback.
// Callbacks may come from worker threads, so the lists are filled under the lock; the tests read
// them without it, which is why they call Wait first. The lock is not recursive and is held during
// Cancel, so a cancel must not report back on the same thread.
class Listener : public OProgressHandler {
 public:
  void OnStarted(OTask*) override {
    std::lock_guard<std::mutex> hold(lock);
    // Stores the number of reports so far. The entry for the second start is thus the index of the
    // first report of the second pass.
    startsAt.push_back(progress.size());
    if (cancelOnStart) cancelOnStart->Cancel(false);
  }
  void OnProgress(double percent, OTask*) override {
    std::lock_guard<std::mutex> hold(lock);
    progress.push_back(percent);
    if (cancelOnProgress) cancelOnProgress->Cancel(false);
  }
  int32_t OnFinished(int32_t state, OTask*) override {
    std::lock_guard<std::mutex> hold(lock);
    finished.push_back(state);
    return kKeepState;
  }
  std::mutex lock;
  std::vector<size_t> startsAt;  // how many reports came before each start
  std::vector<double> progress;
  std::vector<int32_t> finished;
  OTask* cancelOnStart = nullptr;
  OTask* cancelOnProgress = nullptr;
};

// A page whose regions have the given kinds (1 picture, 2 text, 3 table),
// each a box of its own; a table gets `cellsPerTable` text cells.
struct PageFixture {
  explicit PageFixture(const std::vector<int32_t>& kinds, int processors = 2, int cellsPerTable = 2)
      : document(std::make_unique<FixedSystem>(processors)) {
    page = document.AddPage();
    page->image->Create(2, nullptr, 600, 800, OColor::Grey(255));  // every region lies on it at 72 dpi
    // The tests for cancelled and failed runs expect to find this status again afterwards, and
    // those that finish expect it to have moved on to recognised.
    page->status = kPageLocalized;
    double top = 0.5;
    for (int32_t kind : kinds) {
      PageRegion* region = page->AddRegion();
      region->kind = kind;
      // The order is top, left, right, bottom, in inches. The width equals the kind and the height
      // is half an inch, so a text region covers 2.0 x 0.5 = 1.0 square inch. Tops run 0.5, 1.5,
      // 2.5 and so on, which lets a test tell regions apart by the whole part of the top.
      region->box = ORectD{top, 0.5, 0.5 + kind, top + 0.5};
      top += 1.0;
      if (kind == kRegionTable) {
        region->table.reset(new RegionTable);
        RegionTableRow row;
        for (int i = 0; i < cellsPerTable; ++i) {
          RegionTableCell cell;
          cell.region = new PageRegion(page);
          cell.region->kind = kRegionText;
          cell.region->box = ORectD{top, 0.5, 1.0, top + 0.2};
          row.cells.push_back(std::move(cell));
        }
        // Cells that are skipped or hold no text are not read.
        RegionTableCell skipped;
        skipped.region = new PageRegion(page);
        skipped.skipRecognition = 255;
        row.cells.push_back(std::move(skipped));
        RegionTableCell empty;
        empty.region = new PageRegion(page);
        empty.hasText = 0;
        row.cells.push_back(std::move(empty));
        row.cells.emplace_back();  // no region at all
        region->table->rows.push_back(std::move(row));
      }
    }
  }

  // The caller owns the result. The tests declare the owning pointer after the fixture and the
  // listener, so the task is destroyed before the page and the listener it works with.
  ORecognitionTask* NewTask() { return new ORecognitionTask; }

  // The text regions of the first table's cells.
  std::vector<PageRegion*> Cells() const {
    for (PageRegion* r : page->regions) {
      if (r->kind != kRegionTable) continue;
      std::vector<PageRegion*> out;
      // Takes every cell of the row as it stands, including the skipped one, the one without text
      // and the null region of the last cell. With two text cells that makes five entries, so
      // check before using the last.
      for (const RegionTableCell& cell : r->table->rows[0].cells) out.push_back(cell.region);
      return out;
    }
    return {};
  }

  ODocument document;
  OPage* page = nullptr;
};

// Region indexes count from 1 in page order, and table cells show as -1 because they are not
// regions of the page itself.
std::vector<int32_t> JobIndexes(const ORecognitionTask& task) {
  std::vector<int32_t> out;
  for (const RecognitionJob& job : task.jobs) out.push_back(job.regionIndex);
  return out;
}

TEST(RecognitionTask, BuildsOneJobPerTextRegionAndTextCellInBothPasses) {
  struct Case {
    std::vector<int32_t> kinds;
    std::vector<int32_t> firstPass;  // region indexes, -1 for a cell
    std::vector<int32_t> secondPass;
  };
  const std::vector<Case> cases = {
      {{1, 1, 1}, {}, {}},
      {{2, 1}, {1}, {1}},
      {{1, 2, 1, 2}, {2, 4}, {2, 4}},
      // The cells in both passes, and the last (picture) region in the second.
      {{3, 1}, {-1, -1}, {-1, -1, 2}},
      {{2, 3}, {1, -1, -1}, {1, -1, -1}},
  };
  for (const Case& c : cases) {
    PageFixture f(c.kinds);
    std::unique_ptr<ORecognitionTask> task(f.NewTask());
    Listener listener;
    const int32_t built = BuildRecognitionJobs(f.page, task.get(), &listener);
    // -1 means there was nothing to read. No second pass is built then, so the case ends here.
    EXPECT_EQ(built, c.firstPass.empty() ? -1 : 0);
    EXPECT_EQ(JobIndexes(*task), c.firstPass);
    EXPECT_EQ(task->subTasks.size(), c.firstPass.size());
    if (c.firstPass.empty()) continue;
    task->BuildSecondPassJobs();
    EXPECT_EQ(JobIndexes(*task), c.secondPass);
    EXPECT_EQ(task->subTasks.size(), c.secondPass.size());
    // The first pass covers 0 to 75 and the second the rest. The total and each sub-task start the
    // second pass at 75, otherwise the report would fall back when the lists are rebuilt.
    EXPECT_DOUBLE_EQ(task->progress.load(), 75.0);
    for (double p : task->subProgress) EXPECT_DOUBLE_EQ(p, 75.0);
  }
}

TEST(RecognitionTask, MarksCellRegionsAndWeighsJobsByTheirBoxInSquareInches) {
  PageFixture f({2, 3});
  std::unique_ptr<ORecognitionTask> task(f.NewTask());
  ASSERT_EQ(BuildRecognitionJobs(f.page, task.get(), nullptr), 0);
  const std::vector<PageRegion*> cells = f.Cells();
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[0]->tableCellFlag, 255);
  EXPECT_EQ(cells[1]->tableCellFlag, 255);
  EXPECT_EQ(cells[2]->tableCellFlag, 0);  // skipped
  EXPECT_EQ(cells[3]->tableCellFlag, 0);  // without text
  EXPECT_EQ(f.page->regions[0]->tableCellFlag, 0);
  ASSERT_EQ(task->weights.size(), 3u);
  EXPECT_DOUBLE_EQ(task->weights[0], 2.0 * 0.5);
  // The first cell is 0.5 wide and 0.2 high. Its height comes from subtracting two tops, which
  // rounds, so the product is compared with a tolerance.
  EXPECT_NEAR(task->weights[1], 0.5 * 0.2, 1e-12);
  // An empty box weighs nothing rather than (-1) x (-1).
  PageRegion empty;
  EXPECT_EQ(ORecognitionTask::JobWeight(&empty), 0.0);
  EXPECT_EQ(ORecognitionTask::JobWeight(nullptr), 0.0);
}

TEST(RecognitionTask, WithoutJobsThePageIsRecognisedAtOnceAndTheListenerHearsDoneOnce) {
  for (const std::vector<int32_t>& kinds : {std::vector<int32_t>{1, 1}, std::vector<int32_t>{3}}) {
    // With no text cells the table still holds its skipped, textless and regionless cells, which
    // shows that none of the three makes a job.
    PageFixture f(kinds, 2, /*cellsPerTable=*/0);
    Listener listener;
    std::unique_ptr<ORecognitionTask> task(f.NewTask());
    EXPECT_EQ(BuildRecognitionJobs(f.page, task.get(), &listener), -1);
    // Starting a task without jobs is refused, yet Wait still answers done at once and the page
    // counts as recognised. The listener must have heard of the end exactly once over all these
    // calls.
    EXPECT_EQ(task->Start(), -1);
    EXPECT_EQ(task->Wait(-1), kTaskDone);
    EXPECT_EQ(f.page->status, kPageRecognized);
    EXPECT_EQ(listener.finished, std::vector<int32_t>{kTaskDone});
  }
}

TEST(RecognitionTask, RunsBothPassesWithProgressThatNeverFallsAndEndsAtHundred) {
  for (int processors : {1, 3}) {
    // Three text regions and three cells make six jobs, more than the workers in either round, so
    // jobs have to queue.
    PageFixture f({2, 1, 3, 2, 2}, processors, 3);
    Listener listener;
    std::unique_ptr<ORecognitionTask> task(f.NewTask());
    ASSERT_EQ(BuildRecognitionJobs(f.page, task.get(), &listener), 0);
    task->SortSubTasksByWeight();
    ASSERT_EQ(task->Start(), 0);
    EXPECT_EQ(task->Wait(-1), kTaskDone);
    EXPECT_EQ(task->pass.load(), 2);
    EXPECT_EQ(f.page->status, kPageRecognized);
    EXPECT_EQ(listener.finished, std::vector<int32_t>{kTaskDone});
    ASSERT_EQ(listener.startsAt.size(), 2u);  // one start per pass
    ASSERT_FALSE(listener.progress.empty());
    // Splits the reports at the second start: those before it stay within 75, with a little room
    // for rounding in the weighted sum, and those after it never drop below 75.
    for (size_t i = 0; i < listener.startsAt[1]; ++i) EXPECT_LE(listener.progress[i], 75.0 + 1e-9);
    for (size_t i = listener.startsAt[1]; i < listener.progress.size(); ++i) EXPECT_GE(listener.progress[i], 75.0);
    for (size_t i = 1; i < listener.progress.size(); ++i) EXPECT_GE(listener.progress[i], listener.progress[i - 1]);
    // Compared exactly, as the last report has to be 100 itself and not a sum of weights that
    // comes close to it.
    EXPECT_EQ(listener.progress.back(), 100.0);
    EXPECT_EQ(OMultiThreadedTask::RunningWorkers(), 0);
  }
}

TEST(RecognitionTask, ThePageStepRunsOnceAfterEveryRegionIsAnalysed) {
  for (int processors : {1, 3}) {
    PageFixture f({2, 1, 2, 2, 2}, processors);
    Listener listener;
    std::unique_ptr<ORecognitionTask> task(f.NewTask());
    ASSERT_EQ(BuildRecognitionJobs(f.page, task.get(), &listener), 0);
    // Atomic because block analysis runs on several workers at once in the second round.
    std::atomic<int32_t> analysed{0};
    std::vector<int32_t> analysedAtPageStep;  // written by the last job only
    task->analyzeBlock = [&analysed](ORecognitionTask*, PageRegion&) { ++analysed; };
    task->analyzePage = [&](OPage& page) {
      EXPECT_EQ(&page, f.page);
      analysedAtPageStep.push_back(analysed.load());
    };
    task->SortSubTasksByWeight();
    ASSERT_EQ(task->Start(), 0);
    EXPECT_EQ(task->Wait(-1), kTaskDone);
    EXPECT_EQ(analysed.load(), 4);  // the text regions
    // One comparison checks two things: the list has a single entry, so the page step ran once,
    // and the entry equals the final count, so no region was analysed after it.
    EXPECT_EQ(analysedAtPageStep, std::vector<int32_t>{analysed.load()});
  }
}

TEST(RecognitionTask, TheReadPageKeepsListItemsThatNumberTogetherAndOnlyTheChosenReadings) {
  PageFixture f({2, 2, 2}, 3);
  Listener listener;
  std::unique_ptr<ORecognitionTask> task(f.NewTask());
  ASSERT_EQ(BuildRecognitionJobs(f.page, task.get(), &listener), 0);
  // Each region reads one numbered line: items 5 and 6 continue each other
  // across regions, item 3 stands alone.
  task->analyzeBlock = [](ORecognitionTask*, PageRegion& region) {
    const int32_t number[] = {5, 3, 6};
    TextLine line;
    line.numbering.kind = 2;
    // The tops 0.5, 1.5 and 2.5 are cut to 0, 1 and 2, giving the regions the numbers 5, 3 and 6
    // whichever worker runs first. Each call touches only its own region, so no lock is needed.
    line.numbering.numbers = {number[static_cast<int32_t>(region.box.top)]};
    line.numbering.delimiter = u'.';
    CharRecord record;
    record.hypotheses.resize(3);
    // The 7 marks the chosen reading. After the page step it must be found in the only hypothesis
    // left, with the choice moved from 1 to 0.
    record.hypotheses[1].glyphCount = 7;
    record.chosen = 1;
    line.characters.push_back(record);
    region.lines.push_back(std::move(line));
  };
  ASSERT_EQ(task->Start(), 0);
  ASSERT_EQ(task->Wait(-1), kTaskDone);
  std::vector<int32_t> kinds;
  for (PageRegion* region : f.page->regions) {
    ASSERT_EQ(region->lines.size(), 1u);
    kinds.push_back(region->lines[0].numbering.kind);
    const CharRecord& record = region->lines[0].characters.at(0);
    ASSERT_EQ(record.hypotheses.size(), 1u);
    EXPECT_EQ(record.chosen, 0);
    EXPECT_EQ(record.hypotheses[0].glyphCount, 7);
  }
  // 5 and 6 support each other although 3 lies between them, and 3 loses its numbering because
  // neither 2 nor 4 is there.
  EXPECT_EQ(kinds, (std::vector<int32_t>{2, 0, 2}));
}

TEST(RecognitionTask, NoPageStepAfterACancelInTheSecondPass) {
  PageFixture f({2, 2, 2, 2}, 1);
  Listener listener;
  std::unique_ptr<ORecognitionTask> task(f.NewTask());
  ASSERT_EQ(BuildRecognitionJobs(f.page, task.get(), &listener), 0);
  int32_t pageSteps = 0;
  ORecognitionTask* running = task.get();
  // Block analysis belongs to the second pass, so the cancel falls there, and the pass count of 2
  // below confirms it. A single worker keeps other blocks from running alongside.
  task->analyzeBlock = [running](ORecognitionTask*, PageRegion&) { running->Cancel(false); };
  task->analyzePage = [&pageSteps](OPage&) { ++pageSteps; };
  ASSERT_EQ(task->Start(), 0);
  task->Wait(-1);
  EXPECT_EQ(task->pass.load(), 2);
  EXPECT_EQ(pageSteps, 0);
}

TEST(RecognitionTask, CancelInTheFirstPassEndsCancelledWithoutSecondPass) {
  // One worker: the cancel comes before the next job is launched.
  PageFixture f({2, 2, 2, 2}, 1);
  Listener listener;
  std::unique_ptr<ORecognitionTask> task(f.NewTask());
  ASSERT_EQ(BuildRecognitionJobs(f.page, task.get(), &listener), 0);
  // Set before Start, since the listener reads the pointer from its callback as soon as the first
  // pass begins.
  listener.cancelOnStart = task.get();
  ASSERT_EQ(task->Start(), 0);
  EXPECT_EQ(task->Wait(-1), kTaskCancelled);
  EXPECT_EQ(task->pass.load(), 1);
  EXPECT_EQ(f.page->status, kPageLocalized);
  // A cancelled task reports its end once, however many of the four jobs were still waiting.
  EXPECT_EQ(listener.finished, std::vector<int32_t>{kTaskCancelled});
  for (double p : listener.progress) EXPECT_LE(p, 75.0 + 1e-9);
  EXPECT_EQ(OMultiThreadedTask::RunningWorkers(), 0);
}

TEST(RecognitionTask, ACancelWhileTheLastFirstPassJobEndsStartsNoSecondPass) {
  // With one region the first pass has one job, so its end is also the moment the second pass
  // would begin. The job itself ends done, and only the cancel request keeps the task from going
  // on.
  PageFixture f({2}, 2);
  Listener listener;
  std::unique_ptr<ORecognitionTask> task(f.NewTask());
  ASSERT_EQ(BuildRecognitionJobs(f.page, task.get(), &listener), 0);
  listener.cancelOnProgress = task.get();  // the job's last report, just before it ends done
  ASSERT_EQ(task->Start(), 0);
  EXPECT_EQ(task->Wait(-1), kTaskCancelled);
  EXPECT_EQ(task->pass.load(), 1);
  EXPECT_EQ(f.page->status, kPageLocalized);
  EXPECT_EQ(listener.finished, std::vector<int32_t>{kTaskCancelled});
}

TEST(RecognitionTask, AFailedFirstPassJobFailsTheTaskWithoutSecondPass) {
  PageFixture f({2, 2}, 2);
  Listener listener;
  std::unique_ptr<ORecognitionTask> task(f.NewTask());
  ASSERT_EQ(BuildRecognitionJobs(f.page, task.get(), &listener), 0);
  // The second job's region is gone by the time it runs.
  ASSERT_TRUE(f.page->RemoveRegionAt(2));
  ASSERT_EQ(task->Start(), 0);
  EXPECT_EQ(task->Wait(-1), kTaskFailed);
  EXPECT_EQ(task->pass.load(), 1);
  EXPECT_EQ(f.page->status, kPageLocalized);
  ASSERT_FALSE(listener.finished.empty());
  // Only the first report of the end is checked here, while the cancel tests compare the whole
  // list.
  EXPECT_EQ(listener.finished.front(), kTaskFailed);
}

TEST(RecognitionTask, CancelledWhileJobsAreBuiltRestoresThePageAndReportsCancelled) {
  PageFixture f({2, 2});
  Listener listener;
  std::unique_ptr<ORecognitionTask> task(f.NewTask());
  // Requested before the jobs are built, so the build itself must notice it. The task is never
  // started, which means the build also has to restore the page status and tell the listener. Its
  // result -5 differs from the -1 for a page without jobs.
  task->cancelRequested = 255;
  EXPECT_EQ(BuildRecognitionJobs(f.page, task.get(), &listener), -5);
  EXPECT_EQ(f.page->status, kPageLocalized);
  EXPECT_EQ(listener.finished, std::vector<int32_t>{kTaskCancelled});
}

TEST(RecognitionTask, TheSecondPassExpectsTheGlyphMatchesOfTheChosenReadings) {
  PageFixture f({2, 1, 2});
  auto recognised = [](int32_t matches, int32_t chosen) {
    CharRecord c(kCharRecognised);
    c.hypotheses.resize(2);
    // Only the second hypothesis gets glyph matches, so a record adds to the count only when its
    // choice is 1.
    c.hypotheses[1].glyphMatches.resize(static_cast<size_t>(matches));
    c.chosen = chosen;
    return c;
  };
  TextLine line;
  // The line counts 2: the first record gives its two matches, the second chose the hypothesis
  // without any, the third's choice of 7 is out of range, and the space has no reading. Two such
  // lines in the text region make 4.
  line.characters = {recognised(2, 1), recognised(3, 0), recognised(4, 7), CharRecord(kCharSpace)};
  f.page->regions[0]->lines = {line, line};
  f.page->regions[1]->lines = {line};  // a picture's lines do not count
  EXPECT_EQ(CountChosenGlyphMatches(f.page->regions), 4);
  std::unique_ptr<ORecognitionTask> task(f.NewTask());
  ASSERT_EQ(BuildRecognitionJobs(f.page, task.get(), nullptr), 0);
  task->BuildSecondPassJobs();
  EXPECT_EQ(task->secondPassItemsExpected, 4);
}

// The budget of re-readings is shared out before the second pass starts:
// budget + 1 units (a re-reading may start while no more than the budget
// have), in proportion to each job's unresolved characters, the units left
// to the largest remainders and the earlier job on a tie.
TEST(RecognitionTask, TheSecondPassJobsShareTheBudgetByTheirUnresolvedCharacters) {
  // The budgets in the cases fit a twentieth of the expected matches but at least 4: 0 gives 4,
  // 200 gives 10 and 2000 gives 100. In the last case 101 units split as 67.33 and 33.67; the
  // whole parts use 100, and the unit left goes to the larger remainder, hence 67 and 34.
  struct Case {
    int32_t expected;
    std::vector<int32_t> unresolved;  // per text region
    std::vector<int32_t> shares;
  };
  const Case cases[] = {
      {0, {3, 1, 0}, {4, 1, 0}},          // budget 4: 5 units, 3.75 / 1.25 / 0
      {200, {10, 10, 10}, {4, 4, 3}},     // budget 10: 11 units
      {0, {0, 0}, {3, 2}},                // nothing unresolved: shared evenly
      {2000, {2, 1}, {67, 34}},           // budget 100 over few characters
  };
  for (const Case& c : cases) {
    PageFixture f(std::vector<int32_t>(c.unresolved.size(), kRegionText));
    for (size_t i = 0; i < c.unresolved.size(); ++i) {
      TextLine line;
      line.characters.assign(static_cast<size_t>(c.unresolved[i]), CharRecord(kCharUnresolved));
      // Added to every region so that a count which ignored the flag would show: the third region
      // of the first case holds nothing else and must get no share.
      CharRecord validated(kCharUnresolved);
      validated.validated = 255;  // settled by a run re-choice: not re-read
      line.characters.push_back(validated);
      f.page->regions[i]->lines = {line};
    }
    std::unique_ptr<ORecognitionTask> task(f.NewTask());
    ASSERT_EQ(BuildRecognitionJobs(f.page, task.get(), nullptr), 0);
    task->BuildSecondPassJobs();
    // The order matters: building the jobs sets the expected count from the page, so the case's
    // value has to replace it afterwards and before the budget is shared out.
    task->secondPassItemsExpected = c.expected;
    task->ShareReReadingBudget();
    for (size_t i = 0; i < c.shares.size(); ++i)
      EXPECT_EQ(task->jobBudgets[f.page->regions[i]].share, c.shares[i]) << c.expected << " region " << i;
  }
}

// The second pass's report, from a given state of the merge.
TEST(RecognitionTask, SecondPassWorkItemsMoveTheReportWhileTheWeightedValueStandsStill) {
  // While work items are few, each moves the report by 25 divided by the larger of 4 and a
  // twentieth of the expected items. The sub-task's own progress is scaled into the last quarter,
  // so 20 % becomes 75 + 0.25 x 20 = 80.
  struct Case {
    double lastReported;
    int32_t itemsDone;
    int32_t itemsExpected;
    double percent;   // the sub-task's own progress
    double reported;  // -1: nothing reported
  };
  const std::vector<Case> cases = {
      {75.0, 0, 0, 0.0, -1},       // nothing moved
      {75.0, 1, 0, 0.0, 81.25},    // 75 + 1 x 25 / 4 (at least 4 items)
      {75.0, 1, 200, 0.0, 77.5},   // 75 + 1 x 25 / 10
      {75.0, 4, 0, 0.0, -1},       // past the first items: the weights rule
      {98.5, 1, 0, 0.0, -1},       // held below 99 and less than one point
      {75.0, 0, 0, 100.0, 100.0},  // the job's end reaches 100
      {75.0, 0, 0, 20.0, 80.0},    // plain weighted move
  };
  for (const Case& c : cases) {
    // Declared before the task so that the interface and the listener outlive it. The task is
    // never started; its merge state is filled in by hand.
    OWinMultiThreadedAPI api;
    Listener listener;
    ORecognitionTask task;
    task.Setup(&listener, &api, nullptr);
    task.pass = 2;
    // With a single sub-task of weight 1 the weighted total equals that sub-task's value, so every
    // expected number can be worked out directly. The total weight must match the sum of the
    // weights.
    task.weights = {1.0};
    task.subProgress = {75.0};
    task.totalWeight = 1.0;
    task.progress = 75.0;
    task.lastReported = c.lastReported;
    task.secondPassItemsDone = c.itemsDone;
    task.secondPassItemsExpected = c.itemsExpected;
    // Stands in for the reporting job, and its index picks the entry of the progress list that is
    // updated.
    OSingleThreadedTask sub;
    sub.index = 0;
    task.OnProgress(c.percent, &sub);
    if (c.reported < 0) {
      EXPECT_TRUE(listener.progress.empty()) << c.itemsDone << " " << c.percent;
    } else {
      ASSERT_EQ(listener.progress.size(), 1u);
      EXPECT_DOUBLE_EQ(listener.progress[0], c.reported);
      // After a report the items done are noted as reported, so the same items do not move the
      // report a second time.
      EXPECT_EQ(task.secondPassItemsReported, c.itemsDone);
    }
  }
}

}  // namespace
}  // namespace ocr
