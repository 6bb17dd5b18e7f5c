// The converter's side of the OCR plug-in: the tests that tell a scanned
// document, the run of a whole document through the plug-in's document
// entry point, and the two callbacks through which the plug-in asks for
// page images and reports progress.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/pdf_document.h"
#include "ocr_api/ocr_abi.h"
#include "sink/output_format.h"

namespace engine {

class OcrPagePrefetch;

// Document counters a conversion raises; the scanned-document tests read
// them back.
constexpr const char* kPagesToConvertCounter = "pages.toConvert";
constexpr const char* kLineDomainCounter = "domains.lines";

// Whether the last conversion's pages look scanned: every page was empty
// or one page-covering image, and not every page was empty; or a scanner's
// document gave no text line. The second test counts only greyscale page
// images.
bool IsScannedDocument(const PDFDocument& document);
bool IsImageScannedDocument(const PDFDocument& document);

// The plug-in recognises the listed pages (0-based, in book order) and
// writes outputPath in the format of the document's output type; kNone when
// it did, else why not. Never in OCR mode 2.
OcrProblem RunOcrOnDocument(PDFDocument& document, const std::u16string& outputPath, const std::vector<int>& pages,
                      bool grey);

// What the callbacks of one plug-in run work with; the plug-in carries it as
// its callback context.
struct OcrRun {
  PDFDocument* document = nullptr;
  // The conversion's page list (0-based PDF page indexes in book order);
  // the plug-in asks for pages by their position in it.
  const std::vector<int>* pages = nullptr;
  // A private folder that only this run writes page images into.
  std::u16string folder;
  // The PDF pages (1-based) whose image took too long to draw: the plug-in
  // is handed a white page in their place.
  std::vector<int> pagesGivenUp;
  // Draws the page after the one asked for while the plug-in reads; none:
  // every page is drawn when it is asked for.
  OcrPagePrefetch* prefetch = nullptr;
  // What the plug-in asked of the run: pages, and pages that could not be
  // drawn.
  int pagesAsked = 0;
  int pagesFailed = 0;
};

// Why the plug-in's library cannot be used, seen before it is loaded
// (missing, unreadable, no file); kNone when it can be read.
OcrProblem CheckOcrLibrary(const std::u16string& library);
// Why the plug-in could not load its data from `dataFolder` (ending in
// '/'): the language pack missing or unreadable, else damaged.
OcrProblem OcrDataProblem(const std::u16string& dataFolder);

// The page-image callback: renders the page at position pageIndex of the
// run's list as a PNG file in the run's folder and writes its path into
// buffer (length characters, terminated). False, with an empty buffer, when
// there is no context, the position is outside the list, the page cannot be
// rendered or its path does not fit. A page that took too long to draw
// comes as a white page and is listed in the run's pagesGivenUp.
std::uint8_t RenderPageForOcr(void* context, char16_t* buffer, std::int32_t length, std::int32_t pageIndex,
                              std::uint8_t grey);

// The progress callback: value per mille of the whole document, passed on
// as the document's progress of kind 1; false asks the plug-in to stop.
// True without a context.
std::uint8_t OcrProgressThunk(std::int32_t value, void* context);

// The plug-in's format number of an output format: RTF 2, plain text 3,
// spreadsheet 4, EPUB 5, Mobi 6, Word 7, anything else 0.
std::int32_t OcrFormatNumberFor(sink::OutputFormat format);

}  // namespace engine
