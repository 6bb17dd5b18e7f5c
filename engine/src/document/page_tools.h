// New PDF files from a document's pages. Every file is written under a
// temporary name beside its target and renamed into place, so a failure
// leaves an older file as it was. Each tool reports progress through the
// document (a stop ends it with false) and gives false on any failure;
// files already written stay. Lists of written files are their paths, each
// followed by "|".
#pragma once

#include <string>

#include "document/pdf_document.h"

namespace engine {

// One file per selected page: "<folder>/<input name>_page[n].pdf".
bool SplitToSinglePages(PDFDocument& document, const std::u16string& folder, int rangeCount, const PageRange* ranges,
                        std::u16string& outList);
bool SplitEvenPages(PDFDocument& document, const std::u16string& folder, std::u16string& outList);
bool SplitOddPages(PDFDocument& document, const std::u16string& folder, std::u16string& outList);
// Runs of pagesPerFile pages: "<folder>/<input name>_page[first-last].pdf".
bool SplitIntoChunks(PDFDocument& document, const std::u16string& folder, int pagesPerFile, std::u16string& outList);
// A new document of the selected (or, inverted, the other) pages; null
// when no page was copied. The caller closes it before the document.
PDDoc ExtractPages(PDFDocument& document, int rangeCount, const PageRange* ranges, bool invert);
// The document's pages 1..afterPage, the selected pages of otherPath, then
// the rest of the document's pages, saved to outPath.
bool InsertDocumentPages(PDFDocument& document, const std::u16string& outPath, const std::u16string& otherPath,
                         int rangeCount, const PageRange* ranges, int afterPage);
struct MergeInput {
  std::u16string path;
  int rangeCount = 0;
  const PageRange* ranges = nullptr;
};
// The selected pages of every input, in order, saved to outPath; the
// inputs open as document was opened.
bool MergeDocuments(PDFDocument& document, const std::u16string& outPath, const MergeInput* inputs, int inputCount);
bool MergeByInsertingPages(PDFDocument& document, const std::u16string& outPath, const MergeInput* inputs,
                           int inputCount);
// What a reader without the owner password may do.
struct PagePermissions {
  bool print = true;
  bool modify = true;
  bool copy = true;
  bool annotate = true;
  bool fillForms = true;
  bool assemble = true;
};
// A copy of all pages, encrypted (AES-256) when asked. Without an owner
// password anyone may change the security, and the switches do not apply.
bool SaveWithSecurity(PDFDocument& document, const std::u16string& outPath, const std::string& userPassword,
                      const std::string& ownerPassword, bool encrypt, const PagePermissions& permissions);
// Saves doc to path and closes it, saved or not.
bool SaveDocumentAs(PDDoc doc, const std::u16string& path, ASUns32 saveFlags);
// Sends the document to the default printer; false when there is none.
bool PrintDocument(PDFDocument& document);
// Copies page sourcePage (0-based) of source into target after afterPage
// (-1: before the first page).
bool CopyPage(PDDoc target, int afterPage, PDDoc source, int sourcePage);
// "<folder>/<input name>", the start of the split files' names.
std::u16string MakeOutputBasePath(const PDFDocument& document, const std::u16string& folder);

}  // namespace engine
