/*
 * Builds a document with its services, holds its pages and takes them down in a fixed order. The
 * constructor creates the analyser, the threading service and the page-result cache, Init then
 * supplies the folders and loads the language pack, and AddPage registers the image of a new page
 * with the cache. The fourth-root table is shared by the documents of the process and filled once.
 */
#include "ocr/model/document.h"

#include <cmath>
#include <mutex>

#include "ocr/model/page.h"
#include "ocr/model/page_result_cache.h"
#include "ocr_api/ocr_abi.h"

namespace ocr {
namespace {

struct ProcessTables {
  std::vector<double> fourthRoot;
};

// Static storage of the library: destroyed when the library is unloaded.
ProcessTables& Tables() {
  static ProcessTables tables;
  static std::once_flag filled;
  std::call_once(filled, [] {
    tables.fourthRoot.resize(65536);
    for (size_t i = 0; i < tables.fourthRoot.size(); ++i)
      tables.fourthRoot[i] = FourthRootOfStep(i);
  });
  return tables;
}

}  // namespace

const std::vector<double>& FourthRootTable() { return Tables().fourthRoot; }

// Members are initialised in the order the class declares them, so each owned object must be
// declared before the plain pointer taken from it.
ODocument::ODocument(std::unique_ptr<OSystemAnalyzer> analyzer)
    : classMap(65536, 0),
      ownedAnalyzer(analyzer ? std::move(analyzer) : std::make_unique<OWinSystemAnalyzer>()),
      systemAnalyzer(ownedAnalyzer.get()),
      ownedThreading(std::make_unique<OWinMultiThreadedAPI>()),
      threading(ownedThreading.get()) {
  pageResultCache = std::make_unique<PageResultCache>(std::u16string(), systemAnalyzer, this);
  Tables();
  exportHolder.document = this;
}

ODocument::~ODocument() {
  // Pages first: each makes the cache forget its image.
  for (OPage* page : pages) delete page;
  pages.clear();
  pageResultCache.reset();
}

int32_t ODocument::Init(const std::u16string& libFolder, const std::u16string& tempFolder) {
  libraryFolder = libFolder;
  temporaryFolder = tempFolder;
  pageResultCache->SetFolder(tempFolder);
  // The folders stay set even when this fails.
  if (Stages().LoadLanguagePack(*this) < 1) return ocr_abi::kDataUnusable;
  return 0;
}

OPage* ODocument::AddPage() {
  auto* page = new OPage(this);
  pages.push_back(page);
  pageResultCache->RegisterImage(page->image);
  return page;
}

// Page numbers start at 1, so 0 or a number past the last page gives null.
OPage* ODocument::GetCurrentPage() const {
  const int32_t n = currentPageNumber.load();
  if (n < 1 || n > static_cast<int32_t>(pages.size())) return nullptr;
  return pages[static_cast<size_t>(n - 1)];
}

}  // namespace ocr
