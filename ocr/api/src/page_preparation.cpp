#include "ocr/api/page_preparation.h"

#include "ocr/api/document_job.h"
#include "ocr/api/page_log.h"
#include "ocr/page/page.h"
#include "platform/clock.h"

namespace ocr {

int32_t DocumentJob::PreparePage(int32_t pageNumber, PreparedPage& out, OFileProgressHandler& listener) {
  out.pageNumber = pageNumber;
  out.outcome = kPreparedNoPath;
  PageLog log(&out.lines);
  OPage* page = document.pages[pageNumber - 1];
  std::vector<char16_t> buffer(ocr_abi::kPagePathCapacity, 0);
  if (pageImageCallback) {
    // The recognition's workers report progress meanwhile; the caller is
    // never asked two things at once.
    listener.CallAlone([&] {
      pageImageCallback(callbackContext, buffer.data(), ocr_abi::kPagePathCapacity,
                        (params ? params->firstPage : 0) + pageNumber - 1, params ? params->renderFlag : 0);
    });
  }
  buffer[ocr_abi::kPagePathCapacity - 1] = 0;  // a callback that fills the whole buffer
  const std::u16string path(buffer.data());
  if (path.empty()) {
    log.Write(u"%s", u" !! Error on acquired image path !!");
    return out.outcome = kPreparedNoPath;
  }
  out.touched = true;
  if (LoadPageImage(page, path, log) != 0) {
    log.Write(u"%s", u" !! Error on image load !!");
    return out.outcome = kPreparedNotLoaded;
  }
  log.Write(u" Page: %s", path);

  // The page's processing block begins here and ends after its recognition.
  const uint64_t begun = platform::GetClock().Ticks();
  log.Write(u"%s", u"Processing page");
  try {
    out.skew10 = StraightenAndLocalize(page, log);
  } catch (...) {
    const uint64_t now = platform::GetClock().Ticks();
    log.Write(u"End %s - %s", u"Processing page", platform::DiagnosticLog::FormatElapsed(now - begun));
    throw;
  }
  out.ticks = platform::GetClock().Ticks() - begun;
  return out.outcome = kPreparedReady;
}

void DocumentJob::UndoPreparation(OPage* page) {
  page->ClearRegions();
  if (page->image) {
    OWinImage empty(&document);
    page->image->CopyFrom(empty);
    page->image->FreePixels();
  }
  page->status = kPageNew;
  page->rotation = 0;
  page->dpiX = 0;
  page->dpiY = 0;
}

PagePreparer::~PagePreparer() {
  // The page goes back to how a run that never reached it leaves it; its
  // lines and any error are forgotten with it.
  if (!next_.touched) return;
  try {
    job_.UndoPreparation(job_.document.pages[next_.pageNumber - 1]);
  } catch (...) {
  }
}

void PagePreparer::PrepareAhead(int32_t pageNumber) {
  if (next_.pageNumber != 0 || listener_.CancelledByCaller()) return;
  try {
    job_.PreparePage(pageNumber, next_, listener_);
  } catch (...) {
    next_.error = std::current_exception();
  }
}

PreparedPage PagePreparer::Take(int32_t pageNumber) {
  PreparedPage taken;
  if (next_.pageNumber == pageNumber) {
    taken = std::move(next_);
  } else {
    // Not prepared ahead (the first page, or a recognition that never
    // started): prepared now, and what it throws goes straight on.
    try {
      job_.PreparePage(pageNumber, taken, listener_);
    } catch (...) {
      PageLog::WriteHeld(taken.lines);
      throw;
    }
  }
  next_ = PreparedPage();
  if (taken.error) {
    PageLog::WriteHeld(taken.lines);
    std::rethrow_exception(taken.error);
  }
  return taken;
}

}  // namespace ocr
