// The plug-in's HTML output: a recognised document as HTML whose paragraphs
// and pictures keep their places on the page image, either one file per page
// linked by a navigation block or one page holding every page. Picture
// regions become img elements with files cut from the page image, text
// regions divs of spans with one CSS class per distinct text style; tables
// are not written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ocr/model/geometry.h"
#include "ocr/output/html_page_writer.h"
#include "ocr/output/html_settings.h"

namespace ocr {

class ODocument;
class OPage;
class PageRegion;
struct TextLine;
struct TextStyle;
struct ExportHolder;

struct OHTMLStyleKey {
  int32_t page = 0;
  int32_t region = 0;
  int32_t style = 0;
  bool operator==(const OHTMLStyleKey& o) const { return page == o.page && region == o.region && style == o.style; }
};

struct OHTMLStyleEntry {
  uint8_t bold = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  int32_t fontSize = 0;  // pixels
  double scale = 1.0;
  int32_t family = 1;
  std::string selector;  // ".ft" + index
  int32_t verticalPosition = 0;
  std::string colour;  // six lower-case hex digits; empty for black
  std::vector<OHTMLStyleKey> keys;
};

struct OHTMLParagraphInfo {
  double firstLineIndent = 0;  // points
  int32_t leftIndent = 0;
  int32_t rightEdge = 0;
  int32_t spaceAfter = 0;
  int32_t linePitch = 0;
  int32_t regionNumber = 0;
  int32_t paragraphIndex = 0;
  int32_t alignment = 0;
};

struct OHTMLSpanRecord {
  std::string text;  // escaped
  std::string selector;
  int32_t verticalPosition = 0;
};

class OHTMLCreator : public OHTMLCreatorSettings {
 public:
  OHTMLCreator() = default;
  static void CopySettings(const OHTMLCreatorSettings& from, OHTMLCreatorSettings& to) { to = from; }

  // -1 for no document; -1 too when a page file of the one-file-per-page form
  // could not be written. 0 otherwise.
  int32_t BuildDocument(ODocument* document);
  OHTMLPageWriter& PageWriter() { return writer_; }

 private:
  void SplitOutputPath();
  void WriteRegions(OPage& page, int32_t pageNumber);
  void WriteImageRegion(OPage& page, const PageRegion& region);
  void SaveRegionImage(OPage& page, const ORect& rect, const std::string& path);

  // Text regions and styles.
  void PrepareTextRegions(OPage& page, int32_t pageNumber);
  void FitRegionFonts(PageRegion& region);
  void RegisterRegionStyles(const PageRegion& region, int32_t regionNumber, int32_t pageNumber);
  void AddStyle(const OHTMLStyleKey& key, const OPage& page, const TextStyle& style);
  const OHTMLStyleEntry* FindStyleClass(const OHTMLStyleKey& key) const;
  void WriteStyles();
  void CollectParagraphInfo(const PageRegion& region, int32_t regionNumber);
  void WriteTextRegion(const PageRegion& region, int32_t pageNumber, int32_t regionNumber, const OPage& page);
  void BeginParagraphDiv(const PageRegion& region, int32_t regionNumber, const TextLine& line, const OPage& page);
  void WriteParagraphSpans(const TextLine& line, size_t characterIndex, const OPage& page, const PageRegion& region);
  void CloseSpan(std::string& collected, int32_t pageNumber, int32_t regionNumber, int32_t style);

  OHTMLNavigation navigation_;
  int32_t pictureCounter_ = 0;
  int32_t verticalOffset_ = 0;
  int32_t firstSpanPadding_ = 0;
  bool noDiv_ = false;
  bool justified_ = false;
  int32_t largestPageWidth_ = 0;
  std::string outputName_;  // the file name's bytes
  std::string folder_;
  std::string fileName_;
  std::vector<OHTMLStyleEntry> styles_;
  std::vector<OHTMLParagraphInfo> paragraphInfo_;
  std::vector<OHTMLSpanRecord> spans_;
  OHTMLPageWriter writer_;
  bool pageFileFailed_ = false;
};

// Writes `document` as HTML to `path`: in the one-page form the assembled
// page goes to `path`; in the one-file-per-page form the creator writes the
// page files itself. 0 when everything was written, -1 otherwise.
int32_t ExportHTML(OHTMLCreatorSettings* settings, ExportHolder& holder, const std::u16string& path);

}  // namespace ocr
