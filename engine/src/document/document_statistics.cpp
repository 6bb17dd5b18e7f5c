/*
 * Looks counters up by name in a document taken as const. The driver adds to the one-line counter
 * page by page, so a read during a conversion gives the count so far.
 */
#include "document/document_statistics.h"

#include "conversion/conversion_driver.h"
#include "document/pdf_document.h"
#include "layout/pass_sequence.h"

namespace engine {

int GetLineStatistics(const PDFDocument& document, int* singleLines) {
  // A null out pointer skips its counter, here and below, so a caller can ask for just some.
  if (singleLines) *singleLines = document.GetStatistic(kSingleLineDomainCounter);
  return document.GetStatistic(kLineDomainCounter);
}

int GetTableCount(const PDFDocument& document) { return document.GetStatistic(kTableCounter); }

void GetObjectStatistics(const PDFDocument& document, int* shapesBefore, int* imagesBefore, int* shapesAfter,
                         int* imagesAfter, int* unmappedRuns) {
  if (shapesBefore) *shapesBefore = document.GetStatistic("objects.before.shapes");
  if (imagesBefore) *imagesBefore = document.GetStatistic("objects.before.images");
  if (shapesAfter) *shapesAfter = document.GetStatistic("objects.after.shapes");
  if (imagesAfter) *imagesAfter = document.GetStatistic("objects.after.images");
  if (unmappedRuns) *unmappedRuns = document.GetStatistic(layout::kUnmappedRunCounter);
}

void CopyStatistics(const PDFDocument& document, std::map<std::string, int, std::less<>>* out) {
  // The assignment replaces whatever the map held before.
  if (out) *out = document.GetStatistics();
}

}  // namespace engine
