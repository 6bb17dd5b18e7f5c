// Whole-document page operations: splitting, extracting, inserting, merging,
// saving a secured copy and printing.
#include <memory>
#include <string>
#include <vector>

#include "document/page_tools.h"

#include <algorithm>

#include "common/page_ranges.h"
#include "pdfl/atoms.h"
#include "pdfl/document_edit.h"
#include "pdfl/errors.h"
#include "pdfl/text.h"
#include "platform/format.h"

namespace engine {
namespace {

constexpr ASUns32 kSaveFlags = PDSaveFull | PDSaveCollectGarbage;

struct DocCloser {
  void operator()(PDDocRec* doc) const { PDDocClose(doc); }
};
using OwnedDoc = std::unique_ptr<PDDocRec, DocCloser>;

OwnedDoc CreateDoc() {
  PDDoc doc = nullptr;
  DURING
  doc = PDDocCreate();
  HANDLER
  doc = nullptr;
  END_HANDLER
  return OwnedDoc(doc);
}

int PageCountOf(PDDoc doc) {
  int count = -1;
  DURING
  count = PDDocGetNumPages(doc);
  HANDLER
  count = -1;
  END_HANDLER
  return count;
}

void Copy(char* to, size_t size, const std::string& text) {
  // One byte is kept for the terminator: ten characters into an eight-byte field copy seven, then
  // write the zero at index 7. size must be at least 1, since size - 1 is unsigned and would wrap
  // at 0.
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  text.copy(to, n);
  to[n] = '\0';
}

}  // namespace

std::u16string MakeOutputBasePath(const PDFDocument& document, const std::u16string& folder) {
  std::u16string base = folder;
  // An empty folder adds no slash, so the result stays a relative name instead of pointing at the
  // root. Folder "out" and input "book.pdf" give "out/book", and page 3 becomes
  // "out/book_page[3].pdf".
  if (!base.empty() && base.back() != u'/') base += u'/';
  return base + document.GetInputBaseName();
}

// Both page numbers are 0-based, and afterPage names a page already in target. Callers that append
// pass the number of pages placed so far minus one: the first copy passes -1, which maps to
// PDBeforeFirstPage, and the second passes 0.
bool CopyPage(PDDoc target, int afterPage, PDDoc source, int sourcePage) {
  bool copied = false;
  DURING
  PDDocInsertPages(target, afterPage < 0 ? PDBeforeFirstPage : afterPage, source, sourcePage, 1, 0);
  copied = true;
  HANDLER
  copied = false;
  END_HANDLER
  return copied;
}

bool SaveDocumentAs(PDDoc doc, const std::u16string& path, ASUns32 saveFlags) {
  bool saved = false;
  ASPathName pathName = nullptr;
  DURING
  ASText text = ASTextFromUnicode(path.c_str(), kUTF16HostEndian);
  pathName = ASFileSysCreatePathName(ASGetDefaultFileSys(), ASAtomFromString("DIPathWithASText"), text, nullptr);
  ASTextDestroy(text);
  PDDocSaveParamsRec params;
  params.saveFlags = saveFlags;
  params.newPath = pathName;
  params.fileSys = ASGetDefaultFileSys();
  PDDocSaveWithParams(doc, &params);
  saved = true;
  HANDLER
  saved = false;
  END_HANDLER
  if (pathName) ASFileSysReleasePathName(ASGetDefaultFileSys(), pathName);
  // Runs on success and failure alike, outside the guarded block. Callers holding an OwnedDoc
  // therefore give it up with release() first, or the document would be closed twice.
  PDDocClose(doc);
  return saved;
}

bool SplitToSinglePages(PDFDocument& document, const std::u16string& folder, int rangeCount, const PageRange* ranges,
                        std::u16string& outList) {
  if (!document.GetPDDoc() || document.GetPageCount() < 1) return false;
  // Ranges count pages from 1 and the mask from 0; a last page of 0 or less, or past the end,
  // means the final page. In a ten-page document {3, 0} sets mask[2] to mask[9].
  const std::vector<std::uint8_t> mask = BuildPageMask(document.GetPageCount(), rangeCount, ranges);
  const std::u16string base = MakeOutputBasePath(document, folder);
  for (int page = 0; page < document.GetPageCount(); ++page) {
    if (mask[static_cast<size_t>(page)]) {
      OwnedDoc single = CreateDoc();
      if (!single || !CopyPage(single.get(), -1, document.GetPDDoc(), page)) return false;
      const std::u16string path = base + platform::Format(u"_page[%d].pdf", page + 1);
      if (!SaveDocumentAs(single.release(), path, kSaveFlags)) return false;
      // Added after the save, so when a later page fails the list still names the files this call
      // wrote, behind whatever the caller already had in it.
      outList += path + u"|";
    }
    if (!document.ReportProgress(page + 1, document.GetPageCount(), 0)) return false;
  }
  return true;
}

namespace {

std::vector<PageRange> EveryOtherPage(int pageCount, int first) {
  std::vector<PageRange> ranges;
  // Five pages from first = 2 give {2, 2} and {4, 4}; a start past the page count gives no range.
  for (int page = first; page <= pageCount; page += 2) ranges.push_back({page, page});
  return ranges;
}

}  // namespace

bool SplitEvenPages(PDFDocument& document, const std::u16string& folder, std::u16string& outList) {
  const std::vector<PageRange> ranges = EveryOtherPage(document.GetPageCount(), 2);
  // A one-page document has no even page. Without this test the empty selection would pass through
  // SplitToSinglePages, write nothing and still return true.
  if (ranges.empty()) return false;
  return SplitToSinglePages(document, folder, static_cast<int>(ranges.size()), ranges.data(), outList);
}

bool SplitOddPages(PDFDocument& document, const std::u16string& folder, std::u16string& outList) {
  const std::vector<PageRange> ranges = EveryOtherPage(document.GetPageCount(), 1);
  if (ranges.empty()) return false;
  return SplitToSinglePages(document, folder, static_cast<int>(ranges.size()), ranges.data(), outList);
}

bool SplitIntoChunks(PDFDocument& document, const std::u16string& folder, int pagesPerFile, std::u16string& outList) {
  if (!document.GetPDDoc() || document.GetPageCount() < 1 || pagesPerFile < 1) return false;
  const std::u16string base = MakeOutputBasePath(document, folder);
  for (int first = 0; first < document.GetPageCount(); first += pagesPerFile) {
    // Seven pages in threes give first to last as 0 to 2, 3 to 5 and 6 to 6, named [1-3], [4-6]
    // and [7-7]; the min keeps the short last chunk inside the document.
    const int last = std::min(first + pagesPerFile, document.GetPageCount()) - 1;
    OwnedDoc chunk = CreateDoc();
    if (!chunk) return false;
    for (int page = first; page <= last; ++page) {
      if (!CopyPage(chunk.get(), page - first - 1, document.GetPDDoc(), page)) return false;
      if (!document.ReportProgress(page + 1, document.GetPageCount(), 0)) return false;
    }
    const std::u16string path = base + platform::Format(u"_page[%d-%d].pdf", first + 1, last + 1);
    if (!SaveDocumentAs(chunk.release(), path, kSaveFlags)) return false;
    outList += path + u"|";
  }
  return true;
}

PDDoc ExtractPages(PDFDocument& document, int rangeCount, const PageRange* ranges, bool invert) {
  if (!document.GetPDDoc() || document.GetPageCount() < 1) return nullptr;
  const std::vector<std::uint8_t> mask = BuildPageMask(document.GetPageCount(), rangeCount, ranges);
  OwnedDoc extract = CreateDoc();
  if (!extract) return nullptr;
  int copied = 0;
  for (int page = 0; page < document.GetPageCount(); ++page) {
    // The two flags differ exactly when the page is wanted: selected without invert, unselected
    // with it. No ranges plus invert therefore takes every page, which SaveWithSecurity relies on.
    if ((mask[static_cast<size_t>(page)] != 0) != invert) {
      if (!CopyPage(extract.get(), copied - 1, document.GetPDDoc(), page)) return nullptr;
      ++copied;
    }
    if (!document.ReportProgress(page + 1, document.GetPageCount(), 0)) return nullptr;
  }
  // release() passes ownership to the caller; when nothing was copied, and on the early returns
  // above, extract closes the new document itself.
  return copied > 0 ? extract.release() : nullptr;
}

bool InsertDocumentPages(PDFDocument& document, const std::u16string& outPath, const std::u16string& otherPath,
                         int rangeCount, const PageRange* ranges, int afterPage) {
  if (!document.GetPDDoc() || document.GetPageCount() < 1) return false;
  PDFDocument other;
  if (!document.OpenAlike(other, otherPath)) return false;
  const int otherCount = other.GetPageCount();
  OwnedDoc extracted(ExtractPages(other, rangeCount, ranges, false));
  if (!extracted) return false;
  const int inserted = PageCountOf(extracted.get());
  // In a ten-page document 15 becomes 10, which appends the pages, and -3 becomes 0, which puts
  // them in front.
  afterPage = std::max(0, std::min(afterPage, document.GetPageCount()));

  OwnedDoc result = CreateDoc();
  if (!result) return false;
  const int total = document.GetPageCount() + otherCount;
  int placed = 0;
  // placed numbers the pages of result across the three loops, so each copy lands behind the
  // previous one whichever document it came from.
  auto copy = [&](PDDoc from, int page) {
    if (!CopyPage(result.get(), placed - 1, from, page)) return false;
    ++placed;
    return document.ReportProgress(placed, total, 0);
  };
  for (int page = 0; page < afterPage; ++page)
    if (!copy(document.GetPDDoc(), page)) return false;
  for (int page = 0; page < inserted; ++page)
    if (!copy(extracted.get(), page)) return false;
  for (int page = afterPage; page < document.GetPageCount(); ++page)
    if (!copy(document.GetPDDoc(), page)) return false;
  return SaveDocumentAs(result.release(), outPath, kSaveFlags);
}

bool MergeByInsertingPages(PDFDocument& document, const std::u16string& outPath, const MergeInput* inputs,
                           int inputCount) {
  if (!inputs || inputCount < 1) return false;
  OwnedDoc merged = CreateDoc();
  if (!merged) return false;
  // The inputs stay open until the merged document is written.
  std::vector<std::unique_ptr<PDFDocument>> opened;
  int placed = 0;
  for (int i = 0; i < inputCount; ++i) {
    auto input = std::make_unique<PDFDocument>();
    if (!document.OpenAlike(*input, inputs[i].path)) return false;
    const int count = input->GetPageCount();
    const std::vector<std::uint8_t> mask = BuildPageMask(count, inputs[i].rangeCount, inputs[i].ranges);
    // Each run of consecutive selected pages in one insertion.
    for (int page = 0; page < count;) {
      if (!mask[static_cast<size_t>(page)]) {
        ++page;
        continue;
      }
      // With a mask of 0 1 1 0 1 the first run is page 1 to end 3, two pages in one call; the scan
      // goes on at 3 and finds the run 4 to 5. end is one past the run.
      int end = page;
      while (end < count && mask[static_cast<size_t>(end)]) ++end;
      bool ok = false;
      DURING
      PDDocInsertPages(merged.get(), placed == 0 ? PDBeforeFirstPage : PDLastPage, input->GetPDDoc(), page,
                       end - page, PDInsertBookmarks | PDInsertThreads);
      ok = true;
      HANDLER
      ok = false;
      END_HANDLER
      if (!ok) return false;
      placed += end - page;
      page = end;
    }
    opened.push_back(std::move(input));
    if (!document.ReportProgress(i + 1, inputCount, 0)) return false;
  }
  if (placed == 0) return false;
  return SaveDocumentAs(merged.release(), outPath, kSaveFlags);
}

bool MergeDocuments(PDFDocument& document, const std::u16string& outPath, const MergeInput* inputs, int inputCount) {
  // Tries whole runs first, which ask the library to bring bookmarks and article threads along.
  // The page-by-page copy below does not ask for them, and an input without a selected page ends
  // it with false, since ExtractPages gives null.
  if (MergeByInsertingPages(document, outPath, inputs, inputCount)) return true;
  if (!inputs || inputCount < 1) return false;
  // Second road: page by page through each input's extract.
  OwnedDoc merged = CreateDoc();
  if (!merged) return false;
  std::vector<std::unique_ptr<PDFDocument>> opened;
  // Declared after opened and so destroyed before it: each extract is closed while the input its
  // pages came from is still open.
  std::vector<OwnedDoc> extracts;
  int placed = 0;
  for (int i = 0; i < inputCount; ++i) {
    auto input = std::make_unique<PDFDocument>();
    if (!document.OpenAlike(*input, inputs[i].path)) return false;
    OwnedDoc extract(ExtractPages(*input, inputs[i].rangeCount, inputs[i].ranges, false));
    if (!extract) return false;
    const int count = PageCountOf(extract.get());
    for (int page = 0; page < count; ++page) {
      if (!CopyPage(merged.get(), placed - 1, extract.get(), page)) return false;
      ++placed;
    }
    extracts.push_back(std::move(extract));
    opened.push_back(std::move(input));
  }
  return SaveDocumentAs(merged.release(), outPath, kSaveFlags);
}

bool SaveWithSecurity(PDFDocument& document, const std::u16string& outPath, const std::string& userPassword,
                      const std::string& ownerPassword, bool encrypt, const PagePermissions& permissions) {
  if (!document.GetPDDoc() || document.GetPageCount() < 1) return false;
  OwnedDoc copy(ExtractPages(document, 0, nullptr, true));  // an empty selection, inverted: every page
  if (!copy) return false;
  if (encrypt) {
    bool secured = false;
    void* data = nullptr;
    DURING
    PDDocSetNewCryptHandler(copy.get(), ASAtomFromString("Standard"));
    data = PDDocNewSecurityData(copy.get());
    auto* security = static_cast<StdSecurityDataRec*>(data);
    // The bits add up per switch: print and copy alone give pdPermPrint, pdPermHighPrint and
    // pdPermCopy. They reach the security data only through the owner branch below.
    ASInt32 perms = 0;
    if (permissions.print) perms |= pdPermPrint | pdPermHighPrint;
    if (permissions.modify) perms |= pdPermEdit;
    if (permissions.copy) perms |= pdPermCopy;
    if (permissions.annotate) perms |= pdPermEditNotes;
    if (permissions.fillForms) perms |= pdPermFillAndSign;
    if (permissions.assemble) perms |= pdPermDocAssembly;
    if (!ownerPassword.empty()) {
      security->newOwnerPW = security->hasOwnerPW = true;
      Copy(security->ownerPW, sizeof security->ownerPW, ownerPassword);
      security->perms = perms;
    } else {
      security->perms |= pdPermSecure;
    }
    // Has to follow the owner branch: that one assigns perms outright and would wipe out
    // pdPermOpen, the bit added here when no password is needed to open the file.
    if (!userPassword.empty()) {
      security->newUserPW = security->hasUserPW = true;
      Copy(security->userPW, sizeof security->userPW, userPassword);
    } else {
      security->perms |= pdPermOpen;
    }
    PDDocSetNewSecurityData(copy.get(), data);
    secured = true;
    HANDLER
    secured = false;
    END_HANDLER
    PDDocFreeSecurityData(data);
    // Leaves before the save, so a copy whose security could not be set is not written without it.
    if (!secured) return false;
  }
  return SaveDocumentAs(copy.release(), outPath, kSaveFlags);
}

bool PrintDocument(PDFDocument& document) {
  document.SetOutputType(sink::kOutputPrint);
  if (!document.GetPDDoc() || document.GetPageCount() < 1) return false;
  bool printed = false;
  DURING
  PDPrintParamsRec params;
  params.copies = 1;
  Copy(params.jobTitle, sizeof params.jobTitle, "printpdf");
  PDFLPrintDoc(document.GetPDDoc(), &params);
  // A print error raised by the library skips this line, so the caller gets false instead of an
  // exception.
  printed = true;
  HANDLER
  printed = false;
  END_HANDLER
  return printed;
}

}  // namespace engine
