// The converter's side of the OCR plug-in: the run of a whole document
// through the plug-in's document entry point, the two callbacks through
// which the plug-in asks for page images and reports progress, and the
// hooks that hand all of it to the conversion driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/conversion_driver.h"
#include "engine/pdf_document.h"
#include "ocr_api/ocr_abi.h"

namespace engine {

class OcrPagePrefetch;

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
};

// Renders PDF page (1-based) of doc as the plug-in's page image: a PNG at
// 300 dpi (lower when the page is beyond the pixel limit), grey or in
// colour, into folder under the export's name, or at explicitPath when one
// is given. path receives the file's path.
bool RenderOcrPageImage(PDFDocument& doc, const std::u16string& folder, int page, bool grey,
                        const std::u16string& explicitPath, std::u16string* path);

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

// The plug-in's location as owner knows it; false without an owner.
bool PluginPathThunk(PDFDocument* owner, std::u16string* libDir, std::u16string* dllPath, int kind);

// The plug-in's format number for an output type: RTF 2, plain text 3,
// spreadsheet 4, EPUB 5, Mobi 6, anything else 0.
std::int32_t OcrFormatNumberFor(int outputType);

// Fills the driver's OCR hooks (the plug-in run and the scanned-document
// tests of document) where the caller left them empty.
void InstallOcrHooks(PDFDocument& document, ConversionHooks* hooks);

}  // namespace engine
