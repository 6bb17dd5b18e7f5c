// One recognition run of one document: the run's settings (set through a
// small argument parser), its recognition document, the caller's callbacks
// and record, and the run's private temporary folder, which the job removes
// when it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ocr/api/progress_handler.h"
#include "ocr/model/document.h"
#include "ocr_api/ocr_abi.h"

namespace ocr {

class FontListAhead;
class PageLog;
struct PreparedPage;
class EarlyRecognition;

// Internal output formats.
enum OutputFormat : int32_t {
  kOutRtf = 0,
  kOutText = 1,
  kOutRtf2 = 2,
  kOutRtf3 = 3,
  kOutPdf = 4,
  kOutHtml = 5,
  kOutExcel = 6,
  kOutEpub = 7,
  kOutMobi = 8,
  kOutWord = 9,
};

// True when the string equals the literal exactly.
bool WideStringEquals(const std::u16string& text, const char16_t* literal);

class DocumentJob {
 public:
  // `stages` supply the page work and the exports (null: none yet);
  // `analyzer` replaces the machine's (tests).
  explicit DocumentJob(RecognitionStages* stages = nullptr, std::unique_ptr<OSystemAnalyzer> analyzer = nullptr);
  // Removes the temporary folder first.
  ~DocumentJob();
  DocumentJob(const DocumentJob&) = delete;
  DocumentJob& operator=(const DocumentJob&) = delete;

  // -1 for a null record or null paths; else the run's result.
  int32_t Run(DocumentParams* params);
  void SetPendingOption(const std::u16string& option) { pendingOption = option; }
  void ParseArgument(const std::u16string& argument);
  void RemoveTemporaryFolder();

  // The driver.
  int32_t Execute();
  int32_t InitDocument();
  int32_t ProcessDocument();
  int32_t LoadPageImage(OPage* page, const std::u16string& path, PageLog& log);
  // Asks for page `pageNumber`'s image, loads it, straightens and localises
  // the page, touching neither the record nor the log, so that it can run
  // while an earlier page is recognised. `out` gets the outcome, the
  // straightening and the page's log lines.
  int32_t PreparePage(int32_t pageNumber, PreparedPage& out, OFileProgressHandler& listener);
  // The caller's path of page `pageNumber`'s image; empty when it gives none.
  std::u16string AskForPage(int32_t pageNumber, OFileProgressHandler& listener);
  // PreparePage once the path is known; asks the caller nothing, so that it
  // may run on another thread.
  int32_t PreparePageFrom(int32_t pageNumber, const std::u16string& path, PreparedPage& out);
  // The page as a run that never reached it leaves it.
  void UndoPreparation(OPage* page);

  // Page processing.
  int32_t ProcessPage(OPage* page, int32_t pageNumber, OFileProgressHandler& listener);
  // `meanwhile` runs on this thread while the page's recognition runs.
  int32_t ProcessPreparedPage(OPage* page, const PreparedPage& ready, OFileProgressHandler& listener,
                              const std::function<void()>& meanwhile);
  // Autorotation and localisation; returns the straightening in tenths of a
  // degree, which reaches the record when the page is recognised.
  int32_t StraightenAndLocalize(OPage* page, PageLog& log);
  // `early`: the page's recognition, started ahead; it is taken over.
  int32_t RecognisePage(OPage* page, int32_t skew10, OFileProgressHandler& listener,
                        const std::function<void()>& meanwhile = {}, EarlyRecognition* early = nullptr);
  // A turned page's autorotation, localisation and recognition; -2, with
  // no recognition, when the localisation finds more than `fragmentLimit`
  // text regions. With `firstShare` (the share of its recognised
  // characters that the page's first reading validated) above 0, a sample
  // of the turned page is read first; -3, without reading the rest, when
  // it validates far fewer.
  int32_t ProcessTurnedPage(OPage* page, OFileProgressHandler& listener, int32_t fragmentLimit,
                            const std::function<void()>& meanwhile = {}, double firstShare = 0);
  // Recognises only the first text regions of the localised page, about a
  // quarter of its text: -3 when they read far worse than `firstShare`, -5
  // when cancelled, else 0.
  int32_t ReadTurnSample(OPage* page, int32_t skew10, OFileProgressHandler& listener,
                         const std::function<void()>& meanwhile, double firstShare);
  // `meanwhile` runs while each turn is recognised, as for the page itself.
  int32_t RetryInQuarterTurns(OFileProgressHandler& listener, OPage* page, int32_t pageNumber, bool forced,
                              const std::function<void()>& meanwhile = {});

  std::u16string pendingOption;
  std::u16string inputPath;
  std::u16string outputFolder;
  std::u16string outputPath;
  int32_t formatId = 0;
  int16_t zip = -1;
  int16_t layout = -1;
  int32_t inputKind = 0;
  ODocument document;
  DocumentProgressCallback progressCallback = nullptr;
  PageImageCallback pageImageCallback = nullptr;
  void* callbackContext = nullptr;
  DocumentParams* params = nullptr;
  uint8_t consoleOutput = 255;
  uint8_t progressFileOutput = 255;
  uint8_t logEnabled = 255;
  // Non-zero brackets each page step in a timed log block, for measuring
  // where a page's time goes.
  uint8_t stageTimes = 0;
  std::u16string temporaryFolder;
  std::u16string libraryFolder;
  // The page watchdog's time-out.
  int32_t watchdogTimeoutMs = 300000;

 private:
  void Log(const std::u16string& text) const;
  int32_t Export();
  void ReplaceByPicture(OPage* page);

  // The font list the export measures text with, built during the run.
  std::unique_ptr<FontListAhead> fontsAhead_;
};

// Reads a decimal integer as the C library does: leading white space and a
// sign, digits up to the first other character, 0 when no digit comes first.
int32_t ParseDecimal(const std::u16string& text);

}  // namespace ocr
