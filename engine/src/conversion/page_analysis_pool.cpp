#include "conversion/page_analysis_pool.h"

#include <new>
#include <utility>

#include "common/image_records.h"
#include "engine/pdf_library_session.h"
#include "pdfl/session.h"
#include "platform/text_codec.h"

namespace engine {

PageAnalysisPool::PageAnalysisPool(PageAnalyzer& caller, PDFDocument& document,
                                   const std::function<void(const pagemodel::PDFObjectDomain&)>& pagePlaced,
                                   const std::vector<int>& pages, Margins defaults, int helpers,
                                   EmitterSettings pictures)
    : pages_(pages),
      defaults_(defaults),
      pictureSettings_(std::move(pictures)),
      tables_(static_cast<int>(pages.size())),
      slots_(pages.size()),
      helpersRunning_(helpers) {
  caller_.document = &document;
  caller_.analyzer = &caller;
  std::vector<std::u16string> folders;
  for (const std::string& folder : PDFLGetResourceDirs()) folders.push_back(platform::Utf8ToUtf16(folder));
  for (int i = 0; i < helpers; ++i) {
    auto helper = std::make_unique<Analyser>();
    helper->own = std::make_unique<PDFDocument>();
    helper->own->CopyConversionSettings(document);
    // The copy finds the OCR plug-in through the caller's context (whose
    // locator may ask the user first). Fonts ask only under the glyph
    // recognition lock, so the locator answers one at a time.
    helper->own->SetConversionContext(document.GetConversionContext());
    helper->document = helper->own.get();
    helper->ownAnalyzer = std::make_unique<PageAnalyzer>(*helper->own, pagePlaced);
    helper->analyzer = helper->ownAnalyzer.get();
    helpers_.push_back(std::move(helper));
  }
  // The copies open the file on their own threads; the source's path and
  // password are read here, before the caller goes on with the source. They
  // read the file the source has open, not whatever bears its name now.
  threads_.reserve(helpers_.size());
  for (auto& helper : helpers_) {
    try {
      threads_.emplace_back([this, analyser = helper.get(), folders, path = document.GetInputPath(),
                             readPath = document.GetReadPath(), password = document.GetAcceptedPassword()] {
        {
          // The caller's font and CMap folders serve the copy too.
          PdfLibrarySession session(folders);
          try {
            if (analyser->own->OpenWithPassword(path, password, readPath)) RunHelper(analyser);
          } catch (...) {
            // A copy that cannot be opened (out of memory) leaves its pages
            // to the others, or to the caller.
          }
          analyser->own->Close();
        }
        std::lock_guard<std::mutex> guard(lock_);
        --helpersRunning_;
        changed_.notify_all();
      });
    } catch (...) {
      // No thread (or no memory) for this copy or the ones after it: fewer
      // helpers, and the threads already started must still be joined.
      std::lock_guard<std::mutex> guard(lock_);
      helpersRunning_ -= helpers - static_cast<int>(threads_.size());
      break;
    }
  }
}

PageAnalysisPool::~PageAnalysisPool() { Finish(); }

void PageAnalysisPool::Finish() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    changed_.notify_all();
  }
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

AnalysedPage PageAnalysisPool::Analyse(Analyser& analyser, int place) {
  AnalysedPage page;
  page.document = analyser.document;
  page.margins = defaults_;
  try {
    analyser.analyzer->SetTableHandover(&tables_, place);
    page.analysed = analyser.analyzer->AnalyzePage(pages_[static_cast<std::size_t>(place)], &page.width,
                                                   &page.height, &defaults_, &page.margins);
  } catch (const std::bad_alloc&) {
    // A page too big for the memory there is: that page goes, the book goes on.
    analyser.document->ClearPageData();
    page.analysed = false;
    page.notes.push_back("there was not enough memory to read the page; it was left out");
  }
  if (!page.analysed) page.margins = defaults_;
  page.pageScale = analyser.analyzer->GetPageGeometry().pageScale;
  std::vector<std::string> notes = analyser.analyzer->TakePageNotes();
  page.notes.insert(page.notes.begin(), notes.begin(), notes.end());
  return page;
}

std::shared_ptr<const PreparedPictures> PageAnalysisPool::PreparePagePictures(Analyser& analyser) const {
  std::shared_ptr<const PreparedPictures> pictures;
  try {
    pictures =
        std::make_shared<const PreparedPictures>(PreparePictures(analyser.document->GetPageDomain(), pictureSettings_));
  } catch (const std::bad_alloc&) {
    // The emitter makes them one at a time, if it can.
  }
  // The records' decoded pictures served only this: their bytes stay.
  ImageRecordStore& records = analyser.document->GetImageRecords();
  for (int i = 0; i < records.GetCount(); ++i) records.GetAt(i)->pixels.reset();
  return pictures;
}

void PageAnalysisPool::RunHelper(Analyser* analyser) {
  const int count = static_cast<int>(pages_.size());
  std::unique_lock<std::mutex> guard(lock_);
  while (!stopping_ && next_ < count) {
    const int place = next_++;
    guard.unlock();
    AnalysedPage page;
    try {
      page = Analyse(*analyser, place);
      if (page.analysed) page.pictures = PreparePagePictures(*analyser);
    } catch (...) {
      guard.lock();
      if (!failure_) failure_ = std::current_exception();
      stopping_ = true;
      changed_.notify_all();
      return;
    }
    guard.lock();
    slots_[static_cast<std::size_t>(place)].page = page;
    slots_[static_cast<std::size_t>(place)].ready = true;
    changed_.notify_all();
    // The page's objects live in this copy's page domain until it is emitted.
    changed_.wait(guard, [&] { return stopping_ || released_ > place; });
  }
}

AnalysedPage PageAnalysisPool::Take(int place) {
  std::unique_lock<std::mutex> guard(lock_);
  Slot& wanted = slots_[static_cast<std::size_t>(place)];
  while (!wanted.ready) {
    if (failure_) std::rethrow_exception(failure_);
    // A page no helper has taken yet (all busy, still opening their copies,
    // or none at all) the caller analyses itself; pages are handed out in
    // order, so the one wanted is then the next free one.
    if (next_ == place) {
      ++next_;
      guard.unlock();
      wanted.page = Analyse(caller_, place);
      guard.lock();
      wanted.ready = true;
      break;
    }
    changed_.wait(guard);
  }
  return wanted.page;
}

void PageAnalysisPool::Release(int place) {
  std::lock_guard<std::mutex> guard(lock_);
  slots_[static_cast<std::size_t>(place)].page.pictures.reset();
  released_ = place + 1;
  changed_.notify_all();
}

void PageAnalysisPool::AddHelperStatistics(PDFDocument& document) {
  Finish();
  for (const auto& helper : helpers_) {
    for (const auto& [name, amount] : helper->own->GetStatistics()) document.CountStatistic(name, amount);
    // What the copies' fonts could not identify is the conversion's to tell.
    if (const OcrProblem problem = helper->own->TakeGlyphOcrProblem(); problem != OcrProblem::kNone)
      document.NoteGlyphOcrProblem(problem);
  }
}

}  // namespace engine
