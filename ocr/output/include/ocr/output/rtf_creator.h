// The plug-in's RTF output: a recognised document as one RTF document. Every
// recognised page is a section sized from its page image; picture regions
// become picture frames cut from the page image, text regions positioned text
// boxes or (the page's main region) flowing text, table regions RTF tables.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "ocr/model/geometry.h"
#include "ocr/model/output_settings.h"
#include "ocr/model/page.h"
#include "ocr/output/rtf_document_writer.h"

namespace ocr {

class ODocument;
class OPage;
class PageRegion;
struct ListNumbering;
struct TextParagraph;
struct TextStyle;
struct ExportHolder;

struct RtfRect {
  int32_t top = 0;
  int32_t left = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct RtfMargins {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Not a table cell: the alignment of a text region comes from its paragraphs.
constexpr int32_t kNoCell = -1;

class ORTFCreator : public ORTFDocumentWriter {
 public:
  ORTFCreator();
  ~ORTFCreator() override;

  void ApplySettings(const ORTFCreatorSettings& settings);
  // 0 when the RTF text is complete (ready); -1 otherwise.
  int32_t BuildDocument(ODocument* document);

  // Text regions: -1 (nothing written) without styles or paragraphs.
  // `cellAlignment` is a table cell's alignment code, or kNoCell.
  int32_t WriteTextRegion(PageRegion& region, bool asTextBox, bool allowLists, int32_t cellAlignment);

 private:
  int32_t WritePage(OPage& page);
  void PageSizeFromImage(const OPage& page, bool intoDocument);
  void ComputeMargins(const OPage& page, bool sectionOnly);
  void ComputeContentShift(const OPage& page);
  RtfRect RegionRectTwips(const ORectD& box);
  int32_t ChooseMainRegion(const OPage& page) const;
  int32_t WriteImageRegion(PageRegion& region, OPage& page);
  // Tables: -1 (nothing written) without a cell structure or cell text.
  int32_t WriteTable(OPage& page, PageRegion& region);
  void ApplyMarginRules(RtfMargins& m) const;
  void ShrinkForTables(const OPage& page, int32_t width, int32_t height, RtfMargins& m);

  void ParagraphFromRecord(const TextParagraph& record, const PageRegion& region, ORTFParagraphFormat& format) const;
  void ListFromNumbering(const ListNumbering& numbering, ORTFParagraphFormat& format) const;
  void CharFormatFromStyle(const TextStyle& style, ORTFCharFormat& format);
  void FitRegionFontSizes(ORTFCharFormat& baseFormat, PageRegion& region);
  void StartParagraph(PageRegion& region, size_t lineIndex, bool allowLists, int32_t cellAlignment, bool first,
                      bool asTextBox);
  void FlushText();
  void FlushFormattedText(const ORTFCharFormat& format);

  int32_t mainRegion_ = -1;
  int32_t widthExcess_ = 0;
  int32_t heightExcess_ = 0;
  int32_t xShift_ = 0;
  int32_t yShift_ = 0;
  uint8_t contentShift_ = 0;
  uint8_t oneFlowingRegion_ = 0;
  uint8_t listMarker_ = 0;
  ORTFCreatorSettings settings_;

  // One region walk.
  TextStyle baseStyle_;
  std::u16string collected_;
  std::set<int32_t> paragraphsMet_;
  int32_t dropCapChars_ = 0;
  int32_t dropCapLines_ = 0;
  int32_t baseExpansion_ = 0;
};

// Builds the RTF of `holder`'s document and writes it to `path` (UTF-8 when
// narrowed) under a temporary name moved into place. 0 when written; -1 and
// no file when the build failed or the file could not be written.
int32_t ExportRTF(ExportHolder& holder, const std::u16string& path, const ORTFCreatorSettings* settings);

}  // namespace ocr
