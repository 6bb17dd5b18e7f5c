// Page analysis ahead of the emitter: the pages of a conversion are analysed
// by helper threads, each on its own copy of the document (the PDF layer,
// the fonts and the page domain belong to one document and one thread),
// while the caller takes the analysed pages one by one in book order and
// emits them. A helper analyses one page at a time and starts its next only
// after the caller has emitted the last, so a page's objects stay put while
// they are emitted. A helper also makes the page's pictures for the output
// (the costly decoding, resampling and encoding), so that the caller only
// writes them. A page that no helper has taken when the caller wants it
// (the helpers are busy or still opening their copies, or there are none)
// the caller analyses itself, and the emitter makes its pictures.
#pragma once

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conversion/page_analysis.h"
#include "conversion/table_handover.h"
#include "output/page_model_emitter.h"

namespace engine {

// One analysed page, in the hands of the document whose page domain holds it.
struct AnalysedPage {
  PDFDocument* document = nullptr;
  bool analysed = false;
  int width = 0, height = 0;
  Margins margins;
  double pageScale = 1.0;
  std::vector<std::string> notes;  // what the analysis left out, for the user
  // The page's pictures made by its helper, kept until the page is released.
  std::shared_ptr<const PreparedPictures> pictures;
};

class PageAnalysisPool {
 public:
  // caller analyses document's pages on the calling thread when there are
  // no helpers; each helper gets a copy of document and an analyser that
  // shows its placed pages to pagePlaced too.
  // pages: the PDF page indexes in book order. helpers: analysing threads
  // beside the caller (0: the caller analyses every page itself). pictures: the output the
  // helpers make the pictures for.
  PageAnalysisPool(PageAnalyzer& caller, PDFDocument& document,
                   const std::function<void(const pagemodel::PDFObjectDomain&)>& pagePlaced,
                   const std::vector<int>& pages, Margins defaults, int helpers, EmitterSettings pictures);
  ~PageAnalysisPool();
  PageAnalysisPool(const PageAnalysisPool&) = delete;
  PageAnalysisPool& operator=(const PageAnalysisPool&) = delete;

  // The page at place (0-based, taken in order), analysed by the caller
  // when no helper has taken it. Rethrows what a helper's analysis threw.
  AnalysedPage Take(int place);
  // The page taken last has been emitted: its analyser may go on.
  void Release(int place);

  // Stops the helpers, waits for them to end and adds what their documents
  // counted, and why their fonts went without the OCR plug-in, to document.
  void AddHelperStatistics(PDFDocument& document);

 private:
  struct Analyser {
    PDFDocument* document = nullptr;
    PageAnalyzer* analyzer = nullptr;
    std::unique_ptr<PDFDocument> own;  // a helper's copy, and its analyser
    std::unique_ptr<PageAnalyzer> ownAnalyzer;
  };
  struct Slot {
    bool ready = false;
    AnalysedPage page;
  };

  AnalysedPage Analyse(Analyser& analyser, int place);
  void RunHelper(Analyser* analyser);
  // The pictures of the page the helper has just analysed.
  std::shared_ptr<const PreparedPictures> PreparePagePictures(Analyser& analyser) const;
  // Stops the helpers and waits for them to end.
  void Finish();

  const std::vector<int> pages_;
  const Margins defaults_;
  const EmitterSettings pictureSettings_;
  Analyser caller_;
  std::vector<std::unique_ptr<Analyser>> helpers_;
  std::vector<std::thread> threads_;
  // The tables that close pages, each handed to the next page in book order.
  TableHandover tables_;

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  int next_ = 0;        // the next place no analyser has taken
  int released_ = 0;    // places emitted so far
  int helpersRunning_;  // helpers that have not ended
  bool stopping_ = false;
  std::exception_ptr failure_;
};

}  // namespace engine
