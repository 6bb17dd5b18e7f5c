// Saving a selection of a document's pages as a new file: the selected
// pages, or every page but them.
#pragma once

#include <string>

#include "document/pdf_document.h"

namespace engine {

// The selected pages (keepSelected) or the others, saved to path in full
// with unused objects left out. False when no page would be left or the file
// cannot be written; the document itself is not changed.
bool SavePageSelection(PDFDocument& document, const std::u16string& path, int rangeCount, const PageRange* ranges,
                       bool keepSelected);
inline bool SaveSelectedPages(PDFDocument& document, const std::u16string& path, int rangeCount,
                              const PageRange* ranges) {
  return SavePageSelection(document, path, rangeCount, ranges, true);
}
// A copy without the selected pages.
inline bool DeletePages(PDFDocument& document, const std::u16string& path, int rangeCount, const PageRange* ranges) {
  return SavePageSelection(document, path, rangeCount, ranges, false);
}

}  // namespace engine
