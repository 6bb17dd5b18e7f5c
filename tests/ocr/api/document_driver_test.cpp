// The document run: page by page through the stand-in stages, the rule for
// problem pages, the watchdog, page images and the export dispatch.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>

#include "driver_fixture.h"
#include "ocr/api/entry_points.h"
#include "ocr/model/page.h"
#include "platform/diagnostic_log.h"

namespace ocr_test {
namespace {

using ocr::DocumentJob;

FakePagePlan PoorPage(bool withRegion) {
  FakePagePlan plan;
  plan.textRegions = 0;  // no text: a poor page
  plan.pictureRegions = withRegion ? 1 : 0;
  return plan;
}

using Driver = DriverFixture;

struct ProblemCase {
  int pages;
  std::vector<int> poorPages;
  bool poorHasRegion;
  int32_t result;
  int reached;  // pages recognised; the next may have been asked for meanwhile
};

// A page that the run prepared but never reached is as a run that never
// asked for it leaves it.
void ExpectUntouched(const ocr::OPage& page) {
  EXPECT_EQ(page.status, ocr::kPageNew);
  EXPECT_TRUE(page.regions.empty());
  EXPECT_FALSE(page.image->HasPixels());
  EXPECT_EQ(page.image->width, 0);
  EXPECT_EQ(page.rotation, 0.0);
  EXPECT_EQ(page.dpiX, 0);
}

// The log's lines, without their time prefix.
class LogLines {
 public:
  LogLines() {
    platform::DiagnosticLog::SetCallback([this](const std::u16string& line) {
      std::lock_guard<std::mutex> hold(lock_);
      const size_t cut = line.find(u" - ");
      lines_.push_back(platform::Utf16ToUtf8(cut == std::u16string::npos ? line : line.substr(cut + 3)));
    });
  }
  ~LogLines() { platform::DiagnosticLog::ClearCallback(); }
  // The index of the first line from `from` on that begins with `start`; -1 if none.
  int Find(const std::string& start, int from = 0) {
    std::lock_guard<std::mutex> hold(lock_);
    for (size_t i = static_cast<size_t>(from); i < lines_.size(); ++i)
      if (lines_[i].rfind(start, 0) == 0) return static_cast<int>(i);
    return -1;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

TEST_F(Driver, ProblemPagesAreKeptUntilTheirShareReachesTheThreshold) {
  const ProblemCase cases[] = {
      {1, {1}, true, -1, 1},     // 1 of 1 fails
      {2, {1}, true, 0, 2},      // 1 of 2 goes on, the page kept as a picture
      {2, {2}, false, 0, 2},     // a poor page without regions stays as it is
      {3, {1, 2}, true, -1, 2},  // 2 of 3 stops at the second
  };
  for (const ProblemCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pages << " pages, " << c.poorPages.size() << " poor");
    files_.clear();
    pagesRequested_ = 0;
    MakePages(c.pages);
    FakeStages stages;
    stages.plan = [&c](int page, int) {
      for (int poor : c.poorPages)
        if (poor == page) return PoorPage(c.poorHasRegion);
      return FakePagePlan();
    };
    DocumentJob job(&stages);
    EXPECT_EQ(job.Run(&params_), c.result);
    EXPECT_GE(pagesRequested_, c.reached);
    EXPECT_LE(pagesRequested_, std::min(c.reached + 1, c.pages));
    EXPECT_EQ(stages.exports.load(), c.result == 0 ? 1 : 0);
    if (c.result == 0) {
      EXPECT_EQ(params_.poorPage, 0);
      const ocr::OPage* poor = job.document.pages[c.poorPages[0] - 1];
      if (c.poorHasRegion) {
        ASSERT_EQ(poor->regions.size(), 1u);
        EXPECT_EQ(poor->regions[0]->kind, ocr::kRegionPicture);
        EXPECT_DOUBLE_EQ(poor->regions[0]->box.right, (60 - 2) / 300.0);
        EXPECT_DOUBLE_EQ(poor->regions[0]->box.bottom, (40 - 2) / 300.0);
      } else {
        EXPECT_TRUE(poor->regions.empty());
      }
    } else {
      EXPECT_EQ(params_.poorPage, 1);  // the converter counts why the run failed
      if (c.pages == 3) ExpectUntouched(*job.document.pages[2]);
    }
  }
}

TEST_F(Driver, WatchdogCancelsASleepingRecognitionAndMarksThePage) {
  MakePages(1);
  stages_.plan = [](int, int) {
    FakePagePlan plan;
    plan.sleepMs = 20000;
    return plan;
  };
  DocumentJob job(&stages_);
  job.watchdogTimeoutMs = 100;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(job.Run(&params_), -5);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(stages_.cancelSeen.load());
  EXPECT_EQ(params_.timedOut, 1);
  EXPECT_EQ(params_.poorPage, 0);
  EXPECT_EQ(stages_.exports.load(), 0);
}

TEST_F(Driver, TimedOutPageOfTwoBecomesAPictureAndTheRunGoesOn) {
  MakePages(2);
  stages_.plan = [](int page, int) {
    FakePagePlan plan;
    if (page == 1) plan.sleepMs = 20000;
    return plan;
  };
  DocumentJob job(&stages_);
  job.watchdogTimeoutMs = 500;  // room for the second page on a busy machine
  EXPECT_EQ(job.Run(&params_), 0);
  ASSERT_EQ(job.document.pages[0]->regions.size(), 1u);
  EXPECT_EQ(job.document.pages[0]->regions[0]->kind, ocr::kRegionPicture);
  EXPECT_EQ(stages_.exports.load(), 1);
}

TEST_F(Driver, FlagsSetBetweenPagesDoNotOutliveAGoodPage) {
  MakePages(2);
  pageDelayMs_ = 400;  // the second page's image takes longer than the watchdog allows
  DocumentJob job(&stages_);
  job.watchdogTimeoutMs = 100;
  EXPECT_EQ(job.Run(&params_), 0);
  EXPECT_EQ(params_.timedOut, 0);
  EXPECT_EQ(params_.poorPage, 0);
}

TEST_F(Driver, CallerStopEndsTheRunEvenWhenPagesCouldBeForgiven) {
  // The watchdog fires as the caller stops the second page, so the page
  // carries the time-out flag; one problem page of three would be
  // forgiven, a stop never is.
  MakePages(3);
  stopAtProgress_ = 400;  // the second page's first progress
  onStop_ = [this] { ocr::StoreFlag(&params_.timedOut, 1); };
  DocumentJob job(&stages_);
  EXPECT_EQ(job.Run(&params_), -5);
  EXPECT_EQ(params_.timedOut, 1);
  EXPECT_EQ(stages_.exports.load(), 0);
  ExpectUntouched(*job.document.pages[2]);
}

// Page 3 is loaded, straightened and localised while page 2 is recognised;
// the caller stops page 2. The record and the log read as if page 3 had
// never been reached, and each page's lines come after the page before it.
TEST_F(Driver, APagePreparedAheadOfAStopLeavesNoTrace) {
  MakePages(3);
  stopAtProgress_ = 400;  // the second page's first progress
  stages_.plan = [](int page, int) {
    FakePagePlan plan;
    plan.skewDegrees = page;
    if (page == 2) plan.sleepMs = 2000;  // room for page 3 to be prepared first
    return plan;
  };
  LogLines log;
  DocumentJob job(&stages_);
  EXPECT_EQ(job.Run(&params_), -5);
  EXPECT_EQ(pagesRequested_, 3);
  EXPECT_FALSE(pageAskedOnOtherThread_);
  EXPECT_EQ(params_.skew10, 20);
  ExpectUntouched(*job.document.pages[2]);
  EXPECT_FALSE(platform::PathExists(files_[2]));  // handed over, so deleted like every page file

  const int first = log.Find(" Page: " + files_[0]);
  const int firstEnd = log.Find("End Processing page", first);
  const int second = log.Find(" Page: " + files_[1]);
  ASSERT_GE(first, 0);
  EXPECT_GT(log.Find("Page rotated to (degrees*10): 10", first), first);
  EXPECT_LT(log.Find("Page rotated to (degrees*10): 10", first), firstEnd);
  EXPECT_GT(second, firstEnd);
  EXPECT_EQ(log.Find("Processing page", firstEnd + 1), second + 1);
  EXPECT_EQ(log.Find("Page rotated to (degrees*10): 20"), second + 2);
  EXPECT_EQ(log.Find(" Page: " + files_[2]), -1);
  EXPECT_EQ(log.Find("Page rotated to (degrees*10): 30"), -1);
}

// The pages behind a slow one are read while it is read, so its last
// regions do not leave the workers idle; the run still reports in page
// order: the caller's progress reaches its end, and each page's lines come
// after the page before it.
TEST_F(Driver, PagesBehindASlowOneAreReadMeanwhileAndReportInTheirTurn) {
  MakePages(3);
  stages_.plan = [](int page, int) {
    FakePagePlan plan;
    plan.skewDegrees = page;
    if (page == 1) plan.sleepMs = 1500;
    return plan;
  };
  LogLines log;
  DocumentJob job(&stages_);
  EXPECT_EQ(job.Run(&params_), 0);
  // Pages 2 and 3 may be read side by side, so either may finish first;
  // both finish before the slow page 1.
  const std::vector<int> order = stages_.FinishOrder();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order.back(), 1);
  EXPECT_EQ(std::set<int>(order.begin(), order.end() - 1), (std::set<int>{2, 3}));
  EXPECT_FALSE(pageAskedOnOtherThread_);
  ASSERT_FALSE(progress_.empty());
  EXPECT_EQ(progress_.back(), 1000);
  EXPECT_EQ(stages_.exports.load(), 1);
  int previousEnd = -1;
  for (int p = 0; p < 3; ++p) {
    const int start = log.Find(" Page: " + files_[p]);
    const int end = log.Find("End Processing page", start);
    EXPECT_GT(start, previousEnd) << "page " << p + 1;
    EXPECT_GT(end, start) << "page " << p + 1;
    EXPECT_GT(log.Find("Text region count = 1", start), start) << "page " << p + 1;
    previousEnd = end;
    EXPECT_EQ(job.document.pages[p]->regions.size(), 1u);
  }
}

// A slow page, first read or read again turned, does not stall the run:
// the pages behind it are read meanwhile, a window of them at a time (one
// per processor, two at least), and those read to their end make room for
// the next ones, up to twice the window ahead of the slow page.
TEST_F(Driver, PagesBehindASlowPageKeepComingWhileItIsRead) {
  const struct {
    const char* name;
    bool slowRetry;  // page 1 reads poorly upright and slowly turned
  } cases[] = {{"slow first reading", false}, {"slow orientation retry", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files_.clear();
    MakePages(8);
    params_.rotationAllowed = 1;
    FakeStages stages;
    stages.plan = [&c](int page, int attempt) {
      FakePagePlan plan;
      if (page != 1) return plan;
      if (!c.slowRetry) {
        plan.sleepMs = 1500;
      } else if (attempt == 0) {
        plan.recognised = plan.validated = 10;  // too few characters: the page is tried turned
      } else {
        plan.sleepMs = 1500;
      }
      return plan;
    };
    auto analyzer = std::make_unique<ocr::OSystemAnalyzer>();
    analyzer->processorCount = 2;
    DocumentJob job(&stages, std::move(analyzer));
    ASSERT_EQ(job.Run(&params_), 0);
    const std::vector<int> order = stages.FinishOrder();
    // Page 1's last reading is the slow one.
    const auto found = std::find(order.rbegin(), order.rend(), 1);
    ASSERT_NE(found, order.rend());
    const std::set<int> before(order.begin(), std::prev(found.base()));
    for (int page = 2; page <= 5; ++page) EXPECT_EQ(before.count(page), 1u) << "page " << page;
    EXPECT_EQ(before.count(6), 0u);
    EXPECT_EQ(std::count(order.begin(), order.end(), 8), 1);
  }
}

// A page whose recognition started ahead still has the whole watchdog
// time from its turn, and a time-out there cancels it like any page.
TEST_F(Driver, APageStartedAheadTimesOutFromItsTurn) {
  MakePages(3);
  stages_.plan = [](int page, int) {
    FakePagePlan plan;
    if (page == 1) plan.sleepMs = 300;
    if (page == 2) plan.sleepMs = 20000;
    return plan;
  };
  DocumentJob job(&stages_);
  job.watchdogTimeoutMs = 800;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(job.Run(&params_), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(stages_.cancelSeen.load());
  ASSERT_EQ(job.document.pages[1]->regions.size(), 1u);
  EXPECT_EQ(job.document.pages[1]->regions[0]->kind, ocr::kRegionPicture);
  EXPECT_EQ(job.document.pages[2]->regions[0]->kind, ocr::kRegionText);
  EXPECT_EQ(stages_.exports.load(), 1);
}

TEST_F(Driver, RefusedRecognitionStartIsAFailedPage) {
  MakePages(1);
  stages_.plan = [](int, int) {
    FakePagePlan plan;
    plan.refuseRecognition = true;
    return plan;
  };
  DocumentJob job(&stages_);
  EXPECT_EQ(job.Run(&params_), -1);
  EXPECT_EQ(params_.poorPage, 1);
}

TEST_F(Driver, PageImagesNeedMoreThanSixteenColumnsAndSixteenRows) {
  const struct {
    int width, height;
    int32_t result;
  } cases[] = {{16, 16, -1}, {17, 16, 0}, {17, 15, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    files_.clear();
    MakePages(1, c.width, c.height);
    FakeStages stages;
    DocumentJob job(&stages);
    EXPECT_EQ(job.Run(&params_), c.result);
    EXPECT_FALSE(platform::PathExists(files_[0]));  // deleted whether or not it loaded
  }
}

TEST_F(Driver, PageResolutionIsRoundedAndNeverBelow72) {
  const struct {
    unsigned perMetre;
    int32_t dpi;
  } cases[] = {{2850, 72}, {2858, 73}, {1000, 72}, {11811, 300}};  // 72.39, 72.59, 25.4, 300.0 dpi
  for (const auto& c : cases) {
    files_ = {dir_.path() + "/p1.png"};
    ASSERT_TRUE(WritePagePngPerMetre(files_[0], 40, 30, c.perMetre));
    params_.endPage = 1;
    FakeStages stages;
    DocumentJob job(&stages);
    ASSERT_EQ(job.Run(&params_), 0);
    EXPECT_EQ(job.document.pages[0]->dpiX, c.dpi) << c.perMetre;
    EXPECT_EQ(job.document.pages[0]->dpiY, c.dpi) << c.perMetre;
  }
}

TEST_F(Driver, ScansBelow300DpiAreReadEnlargedTo300Dpi) {
  // The page's bar lies on rows 10 to 12 of 30 (page_files.cpp).
  const struct {
    int dpi;
    int32_t readDpi, width, height;
  } cases[] = {{200, 300, 60, 45}, {150, 300, 80, 60}, {149, 149, 40, 30},
               {72, 72, 40, 30},   {300, 300, 40, 30}, {400, 400, 40, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dpi << " dpi");
    files_ = {dir_.path() + "/p1.png"};
    ASSERT_TRUE(WritePagePng(files_[0], 40, 30, c.dpi));
    params_.endPage = 1;
    FakeStages stages;
    DocumentJob job(&stages);
    ASSERT_EQ(job.Run(&params_), 0);
    const ocr::OPage& page = *job.document.pages[0];
    EXPECT_EQ(page.dpiX, c.readDpi);
    EXPECT_EQ(page.dpiY, c.readDpi);
    ASSERT_EQ(page.image->width, c.width);
    ASSERT_EQ(page.image->height, c.height);
    // The bar stays dark and in its place, the paper around it white.
    const int32_t bar = c.height * 11 / 30, x = c.width / 2;
    EXPECT_LT(page.image->GetPixel(x, bar).ToGray(), 64);
    EXPECT_GT(page.image->GetPixel(x, c.height / 6).ToGray(), 240);
    EXPECT_GT(page.image->GetPixel(x, c.height * 5 / 6).ToGray(), 240);
  }
}

// Two strokes a pixel apart on a 200 dpi grey scan stay two when enlarged:
// each keeps its dark core and the paper between them stays lighter than
// the middle grey, wherever the strokes fall on the enlarged grid.
TEST_F(Driver, EnlargedGreyScanKeepsTouchingStrokesApart) {
  for (const int first : {18, 19}) {
    SCOPED_TRACE(::testing::Message() << "strokes from column " << first);
    files_ = {dir_.path() + "/p1.png"};
    ASSERT_TRUE(WriteStrokesPagePng(files_[0], 40, 30, 200, first));
    params_.endPage = 1;
    FakeStages stages;
    DocumentJob job(&stages);
    ASSERT_EQ(job.Run(&params_), 0);
    const ocr::OPage& page = *job.document.pages[0];
    ASSERT_EQ(page.image->width, 60);
    // Along the middle row: the darkest pixel of each stroke's enlarged
    // columns and the lightest between them.
    const int32_t y = 22, from = first * 3 / 2 - 1, to = (first + 3) * 3 / 2 + 1;
    int32_t leftCore = 255, rightCore = 255, gap = 0, x = from;
    for (; x < to && page.image->GetPixel(x, y).ToGray() > 64; ++x) {}
    for (; x < to && page.image->GetPixel(x, y).ToGray() <= 64; ++x)
      leftCore = std::min<int32_t>(leftCore, page.image->GetPixel(x, y).ToGray());
    for (; x < to && page.image->GetPixel(x, y).ToGray() > 64; ++x)
      gap = std::max<int32_t>(gap, page.image->GetPixel(x, y).ToGray());
    for (; x < to; ++x) rightCore = std::min<int32_t>(rightCore, page.image->GetPixel(x, y).ToGray());
    EXPECT_LT(leftCore, 32);
    EXPECT_LT(rightCore, 32);
    EXPECT_GT(gap, 140);
  }
}

TEST_F(Driver, UnreadablePageOrEmptyPathEndsTheRun) {
  MakePages(2);
  ASSERT_TRUE(platform::WriteFileAtomic(files_[0], "not an image"));
  DocumentJob job(&stages_);
  EXPECT_EQ(job.Run(&params_), -1);
  EXPECT_EQ(pagesRequested_, 1);
  EXPECT_FALSE(platform::PathExists(files_[0]));

  files_.clear();  // the callback now gives an empty path
  pagesRequested_ = 0;
  DocumentJob second(&stages_);
  params_.endPage = 2;
  EXPECT_EQ(second.Run(&params_), -1);
  EXPECT_EQ(pagesRequested_, 1);
}

// The second page's image is read while the first is recognised; its
// failure still comes after the whole first page, in the result and the log.
TEST_F(Driver, UnreadablePageAfterAGoodPageEndsTheRunInTurn) {
  MakePages(2);
  ASSERT_TRUE(platform::WriteFileAtomic(files_[1], "not an image"));
  LogLines log;
  DocumentJob job(&stages_);
  EXPECT_EQ(job.Run(&params_), -1);
  EXPECT_EQ(pagesRequested_, 2);
  EXPECT_FALSE(platform::PathExists(files_[1]));
  EXPECT_EQ(stages_.exports.load(), 0);
  EXPECT_FALSE(job.document.pages[0]->regions.empty());  // the first page was read
  const int firstEnd = log.Find("End Processing page");
  ASSERT_GE(firstEnd, 0);
  EXPECT_EQ(log.Find("!! Not valid image file !!"), firstEnd + 1);
  EXPECT_EQ(log.Find(" !! Error on image load !!"), firstEnd + 2);
}

TEST_F(Driver, FormatNumbersReachTheirExports) {
  const struct {
    int32_t number;
    int32_t formatId;
    int32_t writerKind;
  } cases[] = {{0, 2, -1}, {1, 4, -1}, {2, 3, -1}, {3, 1, -1}, {4, 6, 0}, {5, 7, 1}, {6, 8, 2}, {7, 9, 3}, {9, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    FakeStages stages;
    params_.format = c.number;
    params_.firstPage = params_.endPage = 0;  // no pages: straight to the export
    DocumentJob job(&stages);
    EXPECT_EQ(job.Run(&params_), 0);
    EXPECT_EQ(stages.lastFormatId.load(), c.formatId);
    EXPECT_EQ(stages.writerKind.load(), c.writerKind);
  }
}

TEST_F(Driver, ExportFailureIsTheRunsResult) {
  stages_.exportResult = -7;
  DocumentJob job(&stages_);
  EXPECT_EQ(job.Run(&params_), -7);
}

TEST_F(Driver, ThrowingStagesGiveANegativeResultAndLeaveNoFolder) {
  const struct {
    const char* name;
    bool inLanguagePack;
    FakePagePlan plan;  // of the last page
    int pages = 1;
  } cases[] = {
      {"language pack", true, FakePagePlan()},
      {"task creation", false,
       [] {
         FakePagePlan p;
         p.throwOnCreate = true;
         return p;
       }()},
      {"worker thread", false,
       [] {
         FakePagePlan p;
         p.throwInWorker = true;
         return p;
       }()},
      {"straightening of the page prepared ahead", false,
       [] {
         FakePagePlan p;
         p.throwInAutorotation = true;
         return p;
       }(),
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files_.clear();
    MakePages(c.pages);
    FakeStages stages;
    stages.throwInLanguagePack = c.inLanguagePack;
    stages.plan = [&c](int page, int) { return page == c.pages ? c.plan : FakePagePlan(); };
    EXPECT_LT(ocr::RunDocumentWith(&params_, &stages), 0);
    EXPECT_FALSE(RunFoldersLeft());
  }
}

TEST_F(Driver, NullRecordOrPathsAreRefused) {
  EXPECT_EQ(ocr::RunDocumentWith(nullptr, &stages_), -1);
  params_.outputPath = nullptr;
  EXPECT_EQ(ocr::RunDocumentWith(&params_, &stages_), -1);
  params_.outputPath = output_.c_str();
  params_.libDir = nullptr;
  EXPECT_EQ(ocr::RunDocumentWith(&params_, &stages_), -1);
  EXPECT_EQ(pagesRequested_, 0);
}

TEST_F(Driver, RunFoldersArePrivateAndUniqueAndGoWithTheJob) {
  std::string first, second;
  {
    DocumentJob a(&stages_);
    DocumentJob b(&stages_);
    ASSERT_EQ(a.InitDocument(), 0);
    ASSERT_EQ(b.InitDocument(), 0);
    first = platform::Utf16ToUtf8(a.temporaryFolder);
    second = platform::Utf16ToUtf8(b.temporaryFolder);
    EXPECT_NE(first, second);
    struct stat st;
    ASSERT_EQ(::stat(first.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((dir_.path() + "/OCRTempDir-" + std::to_string(::geteuid())).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  EXPECT_FALSE(platform::PathExists(first));
  EXPECT_FALSE(platform::PathExists(second));
  // The shared parent goes with the last run folder in it.
  EXPECT_FALSE(platform::PathExists(dir_.path() + "/OCRTempDir-" + std::to_string(::geteuid())));
}

TEST_F(Driver, RunFoldersOfKilledProcessesGoWithTheNextRun) {
  const std::string parent = dir_.path() + "/OCRTempDir-" + std::to_string(::geteuid());
  ASSERT_EQ(::mkdir(parent.c_str(), 0700), 0);
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string orphan = parent + "/_" + std::to_string(gone) + "_1_";
  const std::string running = parent + "/_1_1_";  // init never ends
  ASSERT_EQ(::mkdir(orphan.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((orphan + "/page").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(running.c_str(), 0700), 0);
  DocumentJob job(&stages_);
  ASSERT_EQ(job.InitDocument(), 0);
  EXPECT_FALSE(platform::PathExists(orphan));
  EXPECT_TRUE(platform::PathExists(running));
}

TEST_F(Driver, SharedParentThatOthersCanEnterIsRefused) {
  const std::string parent = dir_.path() + "/OCRTempDir-" + std::to_string(::geteuid());
  ASSERT_EQ(::mkdir(parent.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(parent.c_str(), 0777), 0);
  MakePages(1);
  DocumentJob job(&stages_);
  EXPECT_LT(job.Run(&params_), 0);
  EXPECT_EQ(pagesRequested_, 0);
}

}  // namespace
}  // namespace ocr_test
