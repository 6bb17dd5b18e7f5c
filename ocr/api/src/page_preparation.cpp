#include "ocr/api/page_preparation.h"

#include "ocr/api/document_job.h"
#include "ocr/api/page_log.h"
#include "ocr/model/page.h"
#include "ocr/model/page_result_cache.h"
#include "platform/clock.h"

namespace ocr {

std::u16string DocumentJob::AskForPage(int32_t pageNumber, OFileProgressHandler& listener) {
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
  return std::u16string(buffer.data());
}

int32_t DocumentJob::PreparePage(int32_t pageNumber, PreparedPage& out, OFileProgressHandler& listener) {
  out.pageNumber = pageNumber;
  out.outcome = kPreparedNoPath;
  return PreparePageFrom(pageNumber, AskForPage(pageNumber, listener), out);
}

int32_t DocumentJob::PreparePageFrom(int32_t pageNumber, const std::u16string& path, PreparedPage& out) {
  out.pageNumber = pageNumber;
  out.outcome = kPreparedNoPath;
  PageLog log(&out.lines);
  OPage* page = document.pages[pageNumber - 1];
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

PreparedPage::~PreparedPage() { Join(); }

bool PreparedPage::Join(bool wait) {
  if (!preparing) return true;
  if (!wait && !preparing->done.load()) return false;
  if (preparing->thread.joinable()) preparing->thread.join();
  preparing.reset();
  return true;
}

PagePreparer::~PagePreparer() {
  // The pages go back to how a run that never reached them leaves them;
  // their lines and any error are forgotten with them. A recognition
  // started ahead reads its page: it ends before the page is undone.
  for (PreparedPage& page : ahead_) page.Join();
  for (PreparedPage& page : ahead_) page.early.reset();
  for (PreparedPage& page : ahead_) {
    job_.document.pageResultCache->Release(job_.document.pages[page.pageNumber - 1]->image);
    if (!page.touched) continue;
    try {
      job_.UndoPreparation(job_.document.pages[page.pageNumber - 1]);
    } catch (...) {
    }
  }
}

PreparedPage* PagePreparer::Find(int32_t pageNumber) {
  for (PreparedPage& page : ahead_) {
    if (page.pageNumber == pageNumber) return &page;
  }
  return nullptr;
}

void PagePreparer::PrepareAhead(int32_t pageNumber) {
  if (listener_.CancelledByCaller() || Find(pageNumber)) return;
  // In page order, and never past a page that failed: the run stops there.
  // A page still being prepared may yet fail: the pages asked for after it
  // are then undone with the others ahead.
  if (!ahead_.empty()) {
    PreparedPage& last = ahead_.back();
    if (last.pageNumber >= pageNumber) return;
    if (last.Join(false) && (last.outcome != kPreparedReady || last.error)) return;
  }
  ahead_.emplace_back();
  PreparedPage& next = ahead_.back();  // a deque's end grows without moving the others
  next.pageNumber = pageNumber;
  // Its image is read ahead of its turn: memory running low must not take
  // it from under its readers.
  job_.document.pageResultCache->Hold(job_.document.pages[pageNumber - 1]->image);
  std::u16string path;
  try {
    path = job_.AskForPage(pageNumber, listener_);
  } catch (...) {
    next.error = std::current_exception();
    return;
  }
  if (path.empty()) {
    job_.PreparePageFrom(pageNumber, path, next);  // only writes why
    return;
  }
  // Loading, straightening and localising take a processor of their own,
  // so that the driver goes on feeding the workers; the caller is only
  // ever asked from the driver's thread.
  next.preparing = std::make_unique<PreparedPage::Preparation>();
  PreparedPage::Preparation& work = *next.preparing;
  work.thread = std::thread([this, &next, &work, pageNumber, path] {
    try {
      job_.PreparePageFrom(pageNumber, path, next);
    } catch (...) {
      next.error = std::current_exception();
    }
    work.done = true;
  });
}

void PagePreparer::RecogniseAhead(int32_t pageNumber) {
  PreparedPage* next = Find(pageNumber);
  if (!next || !next->Join(false) || next->outcome != kPreparedReady || next->error || next->early || listener_.CancelledByCaller()) return;
  auto early = std::make_unique<EarlyRecognition>(*job_.document.pages[pageNumber - 1]);
  if (early->Started()) next->early = std::move(early);
}

int32_t PagePreparer::Unfinished() {
  int32_t count = 0;
  for (PreparedPage& page : ahead_) count += page.preparing || (page.early && !page.early->Finished()) ? 1 : 0;
  return count;
}

PreparedPage PagePreparer::Take(int32_t pageNumber) {
  PreparedPage taken;
  if (!ahead_.empty() && ahead_.front().pageNumber == pageNumber) {
    ahead_.front().Join();
    taken = std::move(ahead_.front());
    ahead_.pop_front();
    // The page's turn: it becomes the current page, which is never swapped out.
    job_.document.pageResultCache->Release(job_.document.pages[pageNumber - 1]->image);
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
  if (taken.error) {
    PageLog::WriteHeld(taken.lines);
    std::rethrow_exception(taken.error);
  }
  return taken;
}

}  // namespace ocr
