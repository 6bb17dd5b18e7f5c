// One page's road: autorotation, localisation and recognition, each waited
// for; then the page's statistics go into the caller's record. The first
// two may have run ahead on another thread; the record gets their figure
// when the page is recognised. The orientation retry recognises a doubtful
// page again in quarter turns.
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "ocr/api/document_job.h"
#include "ocr/api/log_timed_block.h"
#include "ocr/api/page_log.h"
#include "ocr/api/page_preparation.h"
#include "ocr/model/image_transforms.h"
#include "ocr/model/page.h"
#include "ocr/model/reading_order.h"
#include "platform/diagnostic_log.h"

namespace ocr {
namespace {

// A page turned a quarter away from its lines is read across them: its
// localisation breaks each column of characters into small text regions,
// hundreds where the lines, read along, make a few blocks. Recognising
// those fragments costs as much as reading the page and every one of them
// ends as a picture, so such a turn is refused on its localisation alone.
// A page whose own reading already had that many regions is read in every
// turn as before.
constexpr int32_t kFragmentedRegions = 100;
constexpr int32_t kFragmentFactor = 4;
constexpr int32_t kReadAcrossLines = -2;
// A turn is kept only when it validates more characters than the page's
// first reading. A page that is upright already reads as noise when turned,
// and a quarter of its text shows that as well as the whole: a sample whose
// share of validated characters falls below half the first reading's ends
// the turn. A share of too few characters says nothing: then the turn is
// read whole.
constexpr int32_t kTurnReadsWorse = -3;
constexpr int32_t kRecognitionStopped = -5;  // RecognisePage's answer to a cancel
constexpr double kSampleTextShare = 0.25;
constexpr int32_t kSampleLeastChars = 100;
constexpr double kSampleWorseFactor = 0.5;
// How often the driver, waiting for a page, looks whether pages read ahead
// have ended and others may follow them.
constexpr int32_t kMeanwhileMs = 20;

int32_t Rounded(double value) { return static_cast<int32_t>(value + 0.5); }

// A listener that only makes a task keep its final state.
std::unique_ptr<OFileProgressHandler> QuietListener() {
  auto quiet = std::make_unique<OFileProgressHandler>();
  quiet->consoleOutput = 0;
  quiet->progressFileOutput = 0;
  quiet->watchdogEnabled = 0;
  return quiet;
}

void WaitAndDelete(OTask* task) {
  if (!task) return;
  task->Wait(-1);
  delete task;
}

// A page as its first recognition left it: the straightened image, the
// regions read from it and the record's figures of that reading.
class FirstReading {
 public:
  FirstReading(OPage& page, const DocumentParams& record)
      : image_(page.document), status_(page.status), rotation_(page.rotation), record_(record) {
    if (page.image) image_.CopyFrom(*page.image);
    regions_.swap(page.regions);
  }
  ~FirstReading() {
    for (PageRegion* region : regions_) delete region;
  }
  FirstReading(const FirstReading&) = delete;
  FirstReading& operator=(const FirstReading&) = delete;

  // The page and the record's page figures become the first reading's
  // again; the retry counts and flags stay as the turns left them.
  void Restore(OPage& page, DocumentParams& record) {
    page.ClearRegions();
    page.regions.swap(regions_);
    if (page.image) {
      page.image->CopyFrom(image_);
      page.image->modified = 255;  // the swap file, if any, holds a turned copy
    }
    page.status = status_;
    page.rotation = rotation_;
    record.skew10 = record_.skew10;
    record.textRegions = record_.textRegions;
    record.pictureRegions = record_.pictureRegions;
    record.textArea1000 = record_.textArea1000;
    record.pictureArea1000 = record_.pictureArea1000;
    record.suspicionRatio10 = record_.suspicionRatio10;
    record.characterRecords = record_.characterRecords;
    record.recognisedChars = record_.recognisedChars;
    record.words = record_.words;
    record.validatedChars = record_.validatedChars;
    record.averageWordLength10 = record_.averageWordLength10;
  }
  int32_t ValidatedChars() const { return record_.validatedChars; }
  int32_t RecognisedChars() const { return record_.recognisedChars; }

 private:
  OWinImage image_;
  int32_t status_;
  double rotation_;
  DocumentParams record_;
  std::vector<PageRegion*> regions_;
};

}  // namespace

int32_t DocumentJob::ProcessPage(OPage* page, int32_t /*pageNumber*/, OFileProgressHandler& listener) {
  LogTimedBlock block(u"Processing page");
  PageLog log;
  const int32_t skew10 = StraightenAndLocalize(page, log);
  return RecognisePage(page, skew10, listener);
}

int32_t DocumentJob::ProcessPreparedPage(OPage* page, const PreparedPage& ready, OFileProgressHandler& listener,
                                         const std::function<void()>& meanwhile) {
  LogTimedBlock block(u"Processing page", ready.ticks);
  return RecognisePage(page, ready.skew10, listener, meanwhile, ready.early.get());
}

int32_t DocumentJob::StraightenAndLocalize(OPage* page, PageLog& log) {
  // Every step keeps its task until it has been waited for: a task that let
  // itself go could not be waited on.
  auto quiet = QuietListener();

  std::optional<PageLogStep> step;
  if (stageTimes) step.emplace(log, u"Autorotation");
  OTask* task = nullptr;
  page->StartAutorotation(quiet.get(), &task);
  WaitAndDelete(task);
  step.reset();
  const int32_t skew10 = Rounded(page->rotation * 10.0);
  if (params) log.Write(u"Page rotated to (degrees*10): %d", skew10);

  if (stageTimes) step.emplace(log, u"Localization");
  task = nullptr;
  page->StartLocalization(quiet.get(), &task);
  WaitAndDelete(task);
  return skew10;
}

int32_t DocumentJob::RecognisePage(OPage* page, int32_t skew10, OFileProgressHandler& listener,
                                   const std::function<void()>& meanwhile, EarlyRecognition* early) {
  if (params) params->skew10 = skew10;
  std::optional<LogTimedBlock> step;
  if (stageTimes) step.emplace(u"Recognition");
  OTask* task = nullptr;
  listener.ClearCancelledByCaller();
  listener.BeginRecognition();
  int32_t started = 0;
  if (early && early->Started()) {
    task = early->HandOver(listener);
  } else {
    started = page->StartRecognition(&listener, &task);
  }
  if (started != 0 || !task) {
    listener.SetRunningTask(nullptr);
    // Nothing to wait for: the page counts as failed, like a page without text.
    delete task;
    if (params) StoreFlag(&params->poorPage, 1);
    Log(u"Recognition could not be started");
    return -1;
  }
  listener.SetRunningTask(task);
  if (meanwhile) {
    // Must not throw: the task is still running. Run again as the wait goes
    // on, so that pages read ahead that end meanwhile make room for more.
    meanwhile();
    while (task->Wait(kMeanwhileMs) == kTaskRunning) meanwhile();
  }
  const int32_t final_state = task->Wait(-1);
  listener.SetRunningTask(nullptr);  // before the task goes: the watchdog may be reading the slot
  delete task;
  step.reset();
  // A stop that came after the last piece of work still stops: the caller
  // must not see the run go on after it said no.
  if (final_state > kTaskDone || listener.CancelledByCaller()) {
    Log(u"Recognition cancelled");
    return kRecognitionStopped;
  }

  int32_t text_regions = 0;
  int32_t picture_regions = 0;
  double text_area = 0;
  double picture_area = 0;
  TextStatistics sum;
  for (const PageRegion* region : page->regions) {
    const double area = (region->box.right - region->box.left) * (region->box.bottom - region->box.top);
    if (region->kind == kRegionText) {
      ++text_regions;
      text_area += area;
      const TextStatistics s = region->CountTextStatistics();
      sum.elements += s.elements;
      sum.recognised += s.recognised;
      sum.validated += s.validated;
      sum.suspicious += s.suspicious;
      sum.words += s.words;
      sum.wordLength += s.wordLength;
    } else if (region->kind == kRegionPicture) {
      ++picture_regions;
      picture_area += area;
    }
  }
  if (params) {
    params->textRegions = text_regions;
    params->pictureRegions = picture_regions;
    platform::DiagnosticLog::Write(u"Text region count = %d", text_regions);
    platform::DiagnosticLog::Write(u"Image region count = %d", picture_regions);
  }
  if (text_regions == 0) {
    if (params) StoreFlag(&params->poorPage, 1);
    Log(u"No text regions found in the page!");
    return -1;
  }
  if (params) {
    params->textArea1000 = 0;
    params->pictureArea1000 = 0;
    const double all = text_area + picture_area;
    if (all != 0) {
      params->textArea1000 = Rounded(1000.0 * text_area / all);
      params->pictureArea1000 = Rounded(1000.0 * picture_area / all);
    }
    platform::DiagnosticLog::Write(u"AreaTextRegionsToAllRegions = %d", params->textArea1000);
    platform::DiagnosticLog::Write(u"AreaImageRegionsToAllRegions = %d", params->pictureArea1000);
    platform::DiagnosticLog::Write(u"Suspicious char count: %d", sum.suspicious);
    platform::DiagnosticLog::Write(u"Total char count: %d", sum.recognised);
    params->suspicionRatio10 = sum.recognised ? Rounded(10.0 * sum.suspicious / sum.recognised) : 0;
    params->characterRecords = sum.elements;
    params->recognisedChars = sum.recognised;
    params->words = sum.words;
    params->validatedChars = sum.validated;
    params->averageWordLength10 = sum.words ? Rounded(10.0 * sum.wordLength / sum.words) : 0;
    platform::DiagnosticLog::Write(u"Suspicion ratio: %d", params->suspicionRatio10);
    platform::DiagnosticLog::Write(u"Total recognized symbols: %d", params->characterRecords);
    platform::DiagnosticLog::Write(u"Recognized symbols: %d", params->recognisedChars);
    platform::DiagnosticLog::Write(u"Validated symbols: %d", params->validatedChars);
    platform::DiagnosticLog::Write(u"Total word count: %d", params->words);
    platform::DiagnosticLog::Write(u"Average word length (*10): %d", params->averageWordLength10);
  }
  if (stageTimes) step.emplace(u"Reading order");
  ReadingOrderParams order;
  SortRegionsReadingOrder(page, order, document.regionJoins);
  return 0;
}

namespace {

double RegionArea(const PageRegion& r) { return (r.box.right - r.box.left) * (r.box.bottom - r.box.top); }

// The text regions of a turn's sample: in page order, those that fit in a
// quarter of the page's text beside the ones taken before them (a large
// block would make the sample the page); the smallest one when none fits.
std::vector<bool> SampleRegions(const OPage& page) {
  const size_t n = page.regions.size();
  double text = 0;
  size_t smallest = n;
  for (size_t i = 0; i < n; ++i) {
    const PageRegion& region = *page.regions[i];
    if (region.kind != kRegionText) continue;
    text += RegionArea(region);
    if (smallest == n || RegionArea(region) < RegionArea(*page.regions[smallest])) smallest = i;
  }
  std::vector<bool> taken(n, false);
  double area = 0;
  for (size_t i = 0; i < n; ++i) {
    const PageRegion& region = *page.regions[i];
    if (region.kind != kRegionText || area + RegionArea(region) > kSampleTextShare * text) continue;
    area += RegionArea(region);
    taken[i] = true;
  }
  if (area == 0 && smallest < n) taken[smallest] = true;
  return taken;
}

}  // namespace

int32_t DocumentJob::ReadTurnSample(OPage* page, int32_t skew10, OFileProgressHandler& listener,
                                    const std::function<void()>& meanwhile, double firstShare) {
  const std::vector<bool> taken = SampleRegions(*page);
  std::vector<PageRegion*> sample;
  for (size_t i = 0; i < page->regions.size(); ++i) {
    if (taken[i]) {
      sample.push_back(page->regions[i]);
    } else {
      delete page->regions[i];
    }
  }
  page->regions.swap(sample);
  const int32_t r = RecognisePage(page, skew10, listener, meanwhile);
  if (r == kRecognitionStopped) return r;
  if (r != 0 || !params) return 0;
  const int32_t recognised = params->recognisedChars;
  const bool worse = recognised >= kSampleLeastChars && params->validatedChars < kSampleWorseFactor * firstShare * recognised;
  return worse ? kTurnReadsWorse : 0;
}

int32_t DocumentJob::ProcessTurnedPage(OPage* page, OFileProgressHandler& listener, int32_t fragmentLimit,
                                       const std::function<void()>& meanwhile, double firstShare) {
  LogTimedBlock block(u"Processing page");
  // The turned image before its straightening: a sample that does not end
  // the turn leaves the page to be read whole from it, as without a sample.
  std::unique_ptr<OWinImage> turned;
  const int32_t status = page->status;
  const OColor background = page->background;
  const double rotation = page->rotation;
  if (firstShare > 0 && page->image) {
    turned = std::make_unique<OWinImage>(page->document);
    turned->CopyFrom(*page->image);
  }
  PageLog log;
  int32_t skew10 = StraightenAndLocalize(page, log);
  int32_t text_regions = 0;
  for (const PageRegion* region : page->regions) text_regions += region->kind == kRegionText ? 1 : 0;
  if (text_regions > fragmentLimit) {
    // The next turn undoes this straightening as it undoes a recognised one's.
    if (params) params->skew10 = skew10;
    platform::DiagnosticLog::Write(u"Turned page breaks into %d text regions: not recognised", text_regions);
    return kReadAcrossLines;
  }
  // A sample that would hold every text region is the whole reading.
  const std::vector<bool> sample = SampleRegions(*page);
  if (!turned || std::count(sample.begin(), sample.end(), true) >= text_regions) {
    return RecognisePage(page, skew10, listener, meanwhile);
  }
  const int32_t sampled = ReadTurnSample(page, skew10, listener, meanwhile, firstShare);
  if (sampled == kRecognitionStopped) return sampled;
  if (sampled == kTurnReadsWorse) {
    if (params) params->skew10 = skew10;
    platform::DiagnosticLog::Write(u"Turned page reads worse on a sample: not recognised whole");
    return kTurnReadsWorse;
  }
  page->ClearRegions();
  page->image->CopyFrom(*turned);
  page->image->modified = 255;  // the swap file, if any, holds the straightened copy
  page->status = status;
  page->background = background;
  page->rotation = rotation;
  skew10 = StraightenAndLocalize(page, log);
  return RecognisePage(page, skew10, listener, meanwhile);
}

int32_t DocumentJob::RetryInQuarterTurns(OFileProgressHandler& listener, OPage* page, int32_t /*pageNumber*/, bool forced,
                                         const std::function<void()>& meanwhile) {
  if (!params) return 0;
  DocumentParams& rec = *params;
  auto quality = [&rec] {
    return rec.recognisedChars ? static_cast<double>(rec.validatedChars) / rec.recognisedChars : 0.0;
  };
  const double q0 = quality();
  bool doubtful = rec.recognisedChars == 0 || q0 < 0.3 || rec.averageWordLength10 < 30 || rec.suspicionRatio10 > 4 ||
                  rec.recognisedChars < 20;
  if (doubtful && ((q0 > 0.085 && q0 < 0.3) || rec.recognisedChars > 20) && rec.textArea1000 > 200 &&
      rec.averageWordLength10 > 30 - static_cast<int32_t>(q0 * 10))
    doubtful = false;
  if (!forced && !doubtful) return 0;

  const OColor fill = page->background;
  auto roll_back_skew = [&] {
    if (rec.skew10 != 0) {
      platform::DiagnosticLog::Write(u"Rollback previous autorototaion %d", rec.skew10);
      RotateImage(*page->image, fill, &document, -rec.skew10 / 10.0);
    }
  };
  // The first reading is kept at hand: when no turn reads better the page
  // goes back to it, rather than to a reading of an image that every turn
  // and its straightening has resampled again.
  FirstReading first(*page, rec);
  // A forced retry has no reading to compare a sample with, and a page that
  // read as too few characters would give its sample too few to judge.
  const bool sampled = !forced && first.RecognisedChars() * kSampleTextShare >= kSampleLeastChars;
  // The regions the first reading ended with stand for what its
  // localisation found: recognition turns text regions into pictures but
  // makes none.
  const int32_t fragmentLimit = std::max(kFragmentedRegions, kFragmentFactor * (rec.textRegions + rec.pictureRegions));
  static const struct {
    double turn;
    int32_t quarterTurns;
    int32_t minRecognised;
  } kTurns[] = {{90.0, 1, 15}, {180.0, 3, 30}, {-90.0, 2, 50}};
  int32_t r = -1;
  for (int32_t k = 1; k <= 3; ++k) {
    const auto& turn = kTurns[k - 1];
    Log(u"Enter rotation!");
    listener.reporting = 0;
    page->ClearRegions();
    page->status = kPageImagePresent;
    roll_back_skew();
    RotateImage(*page->image, fill, &document, turn.turn);
    rec.retriesRun = k;
    rec.retryQuarterTurns = turn.quarterTurns;
    r = ProcessTurnedPage(page, listener, fragmentLimit, meanwhile, sampled ? q0 : 0.0);
    if (r == kReadAcrossLines || r == kTurnReadsWorse) continue;
    // A turn that confirms no more words than the page as it stood reads no
    // better: a contents page's leader dots turned over pass as quote marks
    // and raise no suspicion. A forced retry has no reading to compare with.
    if (!forced && r == 0 && rec.validatedChars <= first.ValidatedChars()) continue;
    if (r == 0 && rec.suspicionRatio10 < 1 && rec.textArea1000 > 550 && rec.validatedChars > 15) return r;
    const double q = quality();
    const bool bad = r != 0 || q < 0.3 || rec.averageWordLength10 < 30 || rec.suspicionRatio10 > 4 ||
                     rec.recognisedChars < turn.minRecognised;
    if (!bad) return r;
  }
  first.Restore(*page, rec);
  StoreFlag(&rec.poorPage, 1);
  return -1;
}

}  // namespace ocr
