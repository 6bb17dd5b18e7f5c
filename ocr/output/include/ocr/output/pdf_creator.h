// Lays out a recognised document as PDF through the document writer it
// derives from: each recognised page becomes a page of the page image's
// size, text regions become text in the standard fonts at the places of the
// recognised lines (or words), table cells become text with stroked borders,
// and picture regions or the whole page image are placed as JPEG.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ocr/model/geometry.h"
#include "ocr/model/output_settings.h"
#include "ocr/output/pdf_document_writer.h"

namespace ocr {

class ODocument;
class OPage;
class PageRegion;
struct TextStyle;

// Font family, size trunc(size - 0.5) (never below 1), scaling, bold,
// italic and underline of a text style, over the other fields of `settings`.
void MakeFontSettings(const TextStyle& style, OPDFFontSettings& settings);

class OPDFCreator : public OPDFDocumentWriter {
 public:
  explicit OPDFCreator(std::unique_ptr<OImageSource> encoder = nullptr);

  void SetSettings(const OPDFCreatorSettings& settings);
  const OPDFCreatorSettings& Settings() const { return settings_; }

  // 0 when the whole file was assembled; -1 for no document, no pages, an
  // empty page entry or a failed assembly.
  int32_t BuildDocument(ODocument* document);
  int32_t AddPage(OPage* page);
  int32_t PlaceTextRegion(PageRegion* region, OPage* page);
  int32_t PlaceTable(PageRegion* region, OPage* page);
  int32_t PlaceImageRegion(PageRegion* region, OPage* page);
  // Cuts `box` (inches), clipped to the page image, out of the page image
  // and places it; an empty rectangle places nothing (-1).
  int32_t PlaceImageBox(const ORectD& box, OPage* page);
  int32_t PlaceTextByLines(PageRegion* region);
  int32_t PlaceTextByWords(PageRegion* region);
  // Widths of the most recently created font object; -1 when there is none.
  int32_t ComputeFontWidths();

 private:
  int32_t PlaceText(PageRegion* region, bool byWords);
  // The collected characters go to the open text object as Windows-1252
  // bytes (the fonts' WinAnsiEncoding); the collection is emptied.
  void FlushText(std::u16string& collected);
  void SetStyleFont(const TextStyle& style, bool byWords);
  double PageHeight() const { return pageRect_.bottom - pageRect_.top; }

  ORectD pageRect_{0, 0, 0, 0};  // points
  int dpiX_ = 0;
  int dpiY_ = 0;
  uint8_t placeTables_ = 255;
  OPDFCreatorSettings settings_;
};

}  // namespace ocr
