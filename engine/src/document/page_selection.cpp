/*
 * Builds a new document from the chosen pages and hands it to the save, which closes it whether or
 * not the file was written.
 */
#include "document/page_selection.h"

#include "document/page_tools.h"
#include "pdfl/document_edit.h"

namespace engine {

bool SavePageSelection(PDFDocument& document, const std::u16string& path, int rangeCount, const PageRange* ranges,
                       bool keepSelected) {
  PDDoc selection = ExtractPages(document, rangeCount, ranges, !keepSelected);
  if (!selection) return false;
  return SaveDocumentAs(selection, path, PDSaveFull | PDSaveCollectGarbage);
}

}  // namespace engine
