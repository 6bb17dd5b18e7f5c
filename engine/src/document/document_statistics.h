// The counters a conversion leaves in its document, read back by name: line
// domains and tables of the converted pages, shapes and images before and
// after the text passes, runs that found no Unicode value.
#pragma once

#include <map>
#include <string>

namespace engine {

class PDFDocument;

constexpr const char* kSingleLineDomainCounter = "domains.singleLine";
constexpr const char* kTableCounter = "domains.tables";

// Line domains of all converted pages; *singleLines gets the one-line ones.
int GetLineStatistics(const PDFDocument& document, int* singleLines);
int GetTableCount(const PDFDocument& document);
// Shapes and images counted after the first page passes and again after the
// text passes, and the unmapped runs.
void GetObjectStatistics(const PDFDocument& document, int* shapesBefore, int* imagesBefore, int* shapesAfter,
                         int* imagesAfter, int* unmappedRuns);
// Every counter of the document, by name.
void CopyStatistics(const PDFDocument& document, std::map<std::string, int, std::less<>>* out);

}  // namespace engine
