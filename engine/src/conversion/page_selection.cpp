/*
 * Extracts pages of the document into a separate one and saves that to path; an empty extraction
 * returns false before anything is saved.
 */
#include "conversion/page_selection.h"

#include "pdfl/document_edit.h"

namespace engine {

bool SavePageSelection(PDFDocument& document, const std::u16string& path, int rangeCount, const PageRange* ranges,
                       bool keepSelected) {
  PDDoc selection = document.ExtractPages(rangeCount, ranges, !keepSelected);
  if (!selection) return false;
  return document.SaveDocumentAs(selection, path, PDSaveFull | PDSaveCollectGarbage);
}

}  // namespace engine
