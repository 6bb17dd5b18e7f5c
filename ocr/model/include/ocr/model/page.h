// What the plug-in knows about a page: the page with its image, its regions
// (text, picture, table; boxes in inches), the text lines of a region and
// their characters (in page pixels), styles and list numbering.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ocr/model/char_hypothesis.h"
#include "ocr/model/geometry.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/region_table.h"

namespace ocr {

struct FontModel;
class ODocument;
class OPage;
class OProgressHandler;
class ORecognitionTask;
class OTask;
struct GlyphSample;

enum RegionKind : int32_t { kRegionUnset = 0, kRegionPicture = 1, kRegionText = 2, kRegionTable = 3 };

enum CharKind : int32_t {
  kCharUnrecognised = 1,
  kCharRecognised = 2,
  kCharSpace = 3,
  kCharTab = 4,
  kCharLineBreak = 5,
  kCharExtraSpace = 6,  // the second and later blanks of a widened gap
  kCharUnresolved = 7,
};

enum PageStatus : int32_t {
  kPageNew = 0,
  kPageImagePresent = 1,
  kPageAutorotating = 2,
  kPageAutorotated = 3,
  kPageLocalizing = 4,
  kPageLocalized = 5,
  kPageRecognizing = 6,
  kPageRecognized = 7,
};

struct ListNumbering {
  int32_t kind = 0;              // 0 none, 1 bullet, 2 arabic, 3 roman, 4 letters
  std::vector<int32_t> numbers;  // outermost first
  char16_t delimiter = 0;        // the bullet's code, or the separator '.' or ')'
  uint8_t upperCase = 0;
  uint8_t flag2 = 0;  // 255: a level was one letter that is also a roman numeral
  uint8_t flag3 = 0;
  int32_t romanValue = 0;  // that letter's value as a numeral

  // A bullet whose mark was read as a full stop (the pack has no bullet
  // class): every writer shows that first '.' of the line as U+2022.
  bool IsDotBullet() const { return kind == 1 && delimiter == u'.'; }

  // Whether item b continues the list of item a.
  static bool IsNextSibling(const ListNumbering& a, const ListNumbering& b);
  static bool IsFirstChild(const ListNumbering& a, const ListNumbering& b);
  static bool IsNextAfterChild(const ListNumbering& a, const ListNumbering& b);
};

struct TextStyle {
  uint8_t bold = 0;
  uint8_t italic = 0;
  OColor textColour = OColor::Grey(0);
  OColor backgroundColour = OColor::Grey(255);
  uint8_t underline = 0;
  int32_t verticalPosition = 0;  // 0 normal, 1 subscript, 2 superscript
  double size = 12.0;
  int32_t family = 1;  // 1 Times New Roman, 2 Arial, 3 Courier New
  double scale = 1.0;
  const char16_t* fontName = nullptr;

  static bool Equals(const TextStyle& a, const TextStyle& b);
};

struct CharRecord {
  CharRecord() = default;
  explicit CharRecord(int32_t k) : kind(k) {}
  void InitWithKind(int32_t k) { *this = CharRecord(k); }
  void ClearHypotheses() { hypotheses.clear(); }

  // The coarse ink picture the page glyph cache knows this glyph by; shared
  // with the cache entry made from it.
  std::shared_ptr<GlyphSample> glyphSample;
  std::vector<CharHypothesis> hypotheses;  // best first
  int32_t chosen = 0;
  int32_t styleIndex = 0;
  int32_t kind = kCharSpace;
  int32_t source = 0;
  ORectD box;
  char16_t code = 0;
  uint8_t flagA = 0;
  int32_t counter = 0;
  uint8_t flagB = 0;
  uint8_t validated = 0;
  int32_t lastInteger = -1;
};

struct TextLine {
  double baseLine = -1.0;
  std::vector<CharRecord> characters;
  ORectD box;
  // The line's own pixels as the first pass read them (the ink of the
  // neighbouring lines, specks and underline bars erased); the second pass
  // re-reads the line's glyphs there. No image when the line has none.
  ImageView view;
  ListNumbering numbering;
  int32_t numberingValue = 0;
  int32_t paragraphIndex = 0;
  int32_t leftLimit = -1;
  int32_t rightLimit = -1;

  CharRecord& CharAt(size_t index) { return characters.at(index); }
};

enum FontClass : int32_t { kFontUndecided = 0, kFontSerif = 1, kFontSans = 2, kFontMono = 3 };

enum Alignment : int32_t {
  kAlignLeft = 1,  // 0 also reads as left
  kAlignRight = 2,
  kAlignCentre = 3,
  kAlignJustified = 4,
};

// One paragraph of a text region. Lengths are in pixels while the block is
// analysed and in points afterwards; horizontal ones are measured from the
// left edge of the region's text box.
struct TextParagraph {
  double lineSpacing = 1.0;
  double linePitch = -1.0;
  int32_t alignment = 0;
  double leftIndent = 0;       // left edge of the body lines
  double rightEdge = 0;
  double spaceAfter = -1.0;    // gap to the next paragraph
  double firstLineIndent = 0;  // relative to leftIndent
  double indentUnit = 0;
  int32_t indentLevel = 0;
  int32_t initialElements = 0;  // leading elements that form a large initial glyph
  int32_t initialLines = 0;     // lines that stand beside that glyph
};

// The six counts of a text region that the page statistics sum.
struct TextStatistics {
  int32_t elements = 0;    // every character record
  int32_t recognised = 0;  // records of kind 2
  int32_t validated = 0;   // recognised and validated
  int32_t suspicious = 0;  // recognised punctuation that is often misread
  int32_t words = 0;       // maximal runs of recognised records in a line
  int32_t wordLength = 0;  // the summed length of those runs
};

class PageRegion {
 public:
  explicit PageRegion(OPage* owner = nullptr) : page(owner) {}
  // A copy of the box, second box, kind, lines, analysis count and pair and
  // page; every other field (the whole block analysis among them) takes its
  // default.
  static PageRegion* CopyConstruct(const PageRegion& source);

  TextStatistics CountTextStatistics() const;

  ORectD box;        // inches: the region's place on the page
  ORectD secondBox;  // inches: where the output puts the region
  ORectD thirdBox;   // page pixels: the box of the block's text
  int32_t kind = kRegionUnset;
  OwnedRegionTable table;  // the cells of a table region; copied deeply with the region
  std::vector<TextLine> lines;
  std::vector<TextStyle> styles;
  std::vector<TextParagraph> paragraphs;  // a line's paragraphIndex points here
  int32_t analysisCount = 0;
  // The block analysis: font, size and spacing of the text in pixels until
  // the block is converted to points.
  double glyphScale = 0;  // mean width scale of the glyphs against their models
  std::vector<double> lineGlyphScales;
  int32_t fontClass = kFontUndecided;
  int32_t alignment = 0;
  double analysisPair[2] = {0.0, 0.0};
  const FontModel* fontModel = nullptr;  // not owned
  double fontSize = 0;
  uint8_t bold = 0;
  uint8_t italic = 0;
  double lineSpacing = 1.0;
  double linePitch = 0;
  double paragraphSpacing = 5.0;
  double spaceWidthFactor = 0;  // a space's width as a fraction of the font size
  double firstLineOffset = 0;
  double indentUnit = -1.0;
  double indentOrigin = 0;
  double tracking = 0;  // letter spacing, pixels
  double trackingRatio = 0;
  OPage* page = nullptr;
  std::u16string label;
  std::u16string text;
  ORecognitionTask* task = nullptr;  // the task analysing the region, not owned
  ImageView view;
  std::vector<ORect> excludedRects;
  std::vector<double> lineRights;
  std::vector<double> lineLefts;
  // A large initial glyph: the line that holds it (-1 none, -2 its reading
  // failed), the element at which that line's text starts and the number of
  // lines beside it.
  int32_t dropCapFlag = 0;
  int32_t dropCapLineCount = 0;
  int32_t firstLineIndex = -1;
  uint8_t usedAsInitialGlyph = 0;  // a picture region read as a large initial glyph
  uint8_t tableCellFlag = 0;
};

class OPage {
 public:
  // A page with a new, empty image that it holds one reference to.
  explicit OPage(ODocument* document);
  // The cache forgets the image, the reference is released, the regions go.
  virtual ~OPage();
  OPage(const OPage&) = delete;
  OPage& operator=(const OPage&) = delete;

  void ClearRegions();
  // Appends `region` (the page owns it), or a new empty region when null.
  PageRegion* AddRegion(PageRegion* region = nullptr);
  // Deletes the 1-based region `number`; false outside 1..count.
  bool RemoveRegionAt(int32_t number);
  int32_t GetDpiY() const { return dpiY > 0 ? dpiY : 72; }
  int32_t GetDpiX() const { return dpiX > 0 ? dpiX : 72; }

  // Create and start the page's tasks; `out` receives the task, which the
  // caller waits for and deletes. Autorotation returns 1, localisation 0;
  // recognition 0, -6 for a page without image, -5 while another task works
  // on the page. A missing step gives no task.
  int32_t StartAutorotation(OProgressHandler* listener, OTask** out);
  int32_t StartLocalization(OProgressHandler* listener, OTask** out);
  // `ahead`: the page is read before its turn and takes only idle workers.
  int32_t StartRecognition(OProgressHandler* listener, OTask** out, bool ahead = false);

  OWinImage* image = nullptr;
  std::u16string name;
  std::vector<PageRegion*> regions;
  OColor background;
  double contrastThreshold = 0;
  int32_t dpiY = 0;
  int32_t dpiX = 0;
  ODocument* document = nullptr;
  int32_t status = kPageNew;
  uint8_t pageFlag = 0;
  double rotation = 0;  // degrees, the skew that autorotation corrected
  uint8_t analysisFlag = 0;
};

}  // namespace ocr
