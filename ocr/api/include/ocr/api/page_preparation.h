// The next page made ready while the current one is recognised: while the
// recognition's workers read page N, the driver's thread asks the caller
// for page N+1's image, loads it, straightens it and finds its regions.
// The driver's thread stays the one that talks to the caller: the caller's
// page drawing may only work on the thread that called the plug-in.
// Nothing of the preparation reaches the caller's record or the log before
// the page's turn: the lines wait in the prepared page, and the driver
// writes them and the page's figures when it takes the page.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ocr/api/early_recognition.h"

namespace ocr {

class DocumentJob;
class OFileProgressHandler;

enum PreparedOutcome : int32_t {
  kPreparedReady = 0,
  kPreparedNoPath = 1,     // the caller gave no image path
  kPreparedNotLoaded = 2,  // the image could not be loaded
};

struct PreparedPage {
  PreparedPage() = default;
  PreparedPage(PreparedPage&&) = default;
  PreparedPage& operator=(PreparedPage&&) = default;
  // Waits for its preparation.
  ~PreparedPage();

  // A preparation on its own thread, which writes the page until `done`.
  struct Preparation {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  // True once no preparation runs; `wait` false: without waiting for one.
  bool Join(bool wait = true);

  int32_t pageNumber = 0;  // 0: nothing prepared
  int32_t outcome = kPreparedNoPath;
  int32_t skew10 = 0;    // the straightening, in tenths of a degree
  uint64_t ticks = 0;    // the page's processing time so far
  bool touched = false;  // the page object holds something of this preparation
  std::vector<std::u16string> lines;
  std::exception_ptr error;  // what the preparation threw, thrown again at the page's turn
  std::unique_ptr<EarlyRecognition> early;  // its recognition, when started ahead
  std::unique_ptr<Preparation> preparing;
};

// Pages prepared for a turn that does not come are undone when the
// preparer goes, their recognition stopped first.
class PagePreparer {
 public:
  PagePreparer(DocumentJob& job, OFileProgressHandler& listener) : job_(job), listener_(listener) {}
  ~PagePreparer();
  PagePreparer(const PagePreparer&) = delete;
  PagePreparer& operator=(const PagePreparer&) = delete;

  // Prepares page `pageNumber` (1-based) while a recognition runs, after
  // the pages already ahead. Nothing escapes: what it throws waits for the
  // page's turn. A caller that has already said stop is not asked for
  // another page.
  void PrepareAhead(int32_t pageNumber);
  // Starts the recognition of a page prepared ahead, if it is ready.
  void RecogniseAhead(int32_t pageNumber);
  bool Prepared(int32_t pageNumber) { return Find(pageNumber) != nullptr; }
  // Pages prepared ahead whose recognition has not ended.
  int32_t Unfinished();
  // Page `pageNumber`, prepared now if it was not ahead; its lines are
  // still to be written. Throws what the preparation threw, its lines
  // written first.
  PreparedPage Take(int32_t pageNumber);

 private:
  DocumentJob& job_;
  OFileProgressHandler& listener_;
  PreparedPage* Find(int32_t pageNumber);

  std::deque<PreparedPage> ahead_;
};

}  // namespace ocr
