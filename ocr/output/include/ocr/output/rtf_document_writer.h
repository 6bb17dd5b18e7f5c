// The low-level RTF writer of the plug-in's RTF output: the current document,
// section, paragraph and character formats, the font and colour tables, and
// RTF control words appended to in-memory 8-bit streams. The header (with the
// tables) is produced last, so every font and colour the body used is listed.
// Lengths are twips, font sizes half-points; byte flags are 255 for on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ocr {

class OImage;
class OImageSource;

struct ORTFDocumentFormat {
  int32_t viewKind = 1;
  int32_t viewScale = 100;
  int32_t paperWidth = 12240;
  int32_t paperHeight = 15840;
  int32_t marginLeft = 1440;
  int32_t marginRight = 1440;
  int32_t marginTop = 1440;
  int32_t marginBottom = 1440;
  int32_t gutter = 0;
  uint8_t facingPages = 0;
  uint8_t annotationProtection = 0;
  uint8_t expandShortenedLines = 255;
};

enum RtfSectionBreak : int32_t { kBreakNone = 0, kBreakColumn = 1, kBreakPage = 2, kBreakEven = 3, kBreakOdd = 4 };

struct ORTFSectionFormat {
  int32_t breakKind = kBreakNone;
  uint8_t newSection = 0;
  uint8_t resetSection = 255;
  uint8_t lineBetweenColumns = 0;
  uint8_t columnsOn = 0;
  uint8_t landscape = 0;
  int32_t pageWidth = 12240;
  int32_t pageHeight = 15840;
  int32_t marginLeft = 1440;
  int32_t marginRight = 1440;
  int32_t marginTop = 1440;
  int32_t marginBottom = 1440;
  int32_t gutter = 0;
  int32_t headerDistance = 720;
  int32_t footerDistance = 720;
  uint8_t pageNumberPositionOn = 0;
  int32_t pageNumberX = 720;
  int32_t pageNumberY = 720;
  int32_t columnCount = 1;
  int32_t columnSpacing = 720;
};

enum RtfListKind : int32_t { kListBullet = 0, kListNumbered = 1 };

// Number styles of a numbered list.
enum RtfNumberStyle : int32_t {
  kNumberCardinalText = 0,
  kNumberDecimal = 1,
  kNumberUpperLetter = 2,
  kNumberUpperRoman = 3,
  kNumberLowerLetter = 4,
  kNumberLowerRoman = 5,
  kNumberOrdinal = 6,
  kNumberOrdinalText = 7,
};

struct ORTFListFormat {
  int32_t kind = kListBullet;
  int32_t numberIndent = 0;
  std::string numberText;    // after the number, or the bullet glyph
  std::string fallbackText;  // for readers without list support
  int32_t fontIndex = 0;
  int32_t numberStyle = kNumberDecimal;
  int32_t startNumber = 1;
};

// Alignment: 0 or 1 left, 2 right, 3 centred, 4 justified.
struct ORTFParagraphFormat {
  uint8_t resetParagraph = 255;
  int32_t alignment = 1;
  int32_t firstIndent = 0;
  int32_t leftIndent = 0;
  int32_t rightIndent = 0;
  int32_t spaceBefore = 0;
  int32_t spaceAfter = 0;
  int32_t lineSpacingRule = 1;
  int32_t lineSpacing = 0;
  uint8_t inTable = 0;
  uint8_t listOn = 0;
  ORTFListFormat list;
};

struct ORTFCharFormat {
  uint8_t bold = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t allCaps = 0;
  uint8_t emboss = 0;
  uint8_t imprint = 0;
  uint8_t outline = 0;
  uint8_t shadow = 0;
  uint8_t smallCaps = 0;
  int32_t underlineKind = 0;
  int32_t strikeKind = 0;        // 0 none, 1 single, 2 double
  int32_t verticalPosition = 0;  // 0 normal, 1 subscript, 2 superscript
  int32_t backgroundIndex = 0;
  int32_t colorIndex = 0;
  int32_t horizontalScale = 100;
  int32_t expansion = 0;
  int32_t fontIndex = 0;
  int32_t fontSize = 24;
  int32_t kerning = 0;

  bool operator==(const ORTFCharFormat& o) const;
  bool operator!=(const ORTFCharFormat& o) const { return !(*this == o); }
};

enum RtfFontFamily : int32_t {
  kFamilyNil = 0,
  kFamilyRoman = 1,
  kFamilySwiss = 2,
  kFamilyModern = 3,
  kFamilyScript = 4,
  kFamilyDecorative = 5,
  kFamilyTechnical = 6,
  kFamilyBidi = 7,
};

struct ORTFFontEntry {
  int32_t index = 0;
  int32_t family = kFamilyNil;
  int32_t charset = 0;
  std::string name;
};

struct ORTFColorEntry {
  int32_t index = 0;  // 1-based; 0 is the automatic colour
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
};

enum RtfShapeType : int32_t { kShapePictureFrame = 75, kShapeTextEffect = 136, kShapeTextBox = 202 };

struct ORTFShape {
  int32_t type = kShapeTextBox;
  int32_t wrapKind = 1;  // 1..6
  int32_t wrapSide = 1;  // 1..4
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;
  int32_t insetLeft = 0;
  int32_t insetRight = 0;
  int32_t insetTop = 0;
  int32_t insetBottom = 0;
  uint8_t belowText = 0;
  uint8_t line = 0;
  uint8_t behindDocument = 0;
  uint8_t filled = 0;
  int32_t autofit = 3;  // 2 fit shape to text, 3 fit text to shape
};

struct ORTFRowFormat {
  int32_t gapHalfWidth = 0;
  int32_t leftEdge = 0;
  int32_t height = 0;  // negative: exact height
};

struct ORTFCellFormat {
  int32_t horizontalMerge = 0;    // 0 none, 1 first, other merged
  int32_t verticalMerge = 0;      // 0 none, 1 first, other merged
  int32_t verticalAlignment = 0;  // 1 top, 2 centre, 3 bottom
  int32_t rightEdge = 0;
  int32_t borderTop = 0;
  int32_t borderLeft = 0;
  int32_t borderBottom = 0;
  int32_t borderRight = 0;
  uint8_t borderTopOn = 0;
  uint8_t borderLeftOn = 0;
  uint8_t borderBottomOn = 0;
  uint8_t borderRightOn = 0;
};

struct ORTFDropCap {
  int32_t fontSize = 0;  // half-points
  int32_t lines = 0;
  int32_t kind = 0;
};

enum RtfPictureFormat : int32_t { kPicturePng = 0, kPictureMetafile = 1 };

class ORTFDocumentWriter {
 public:
  ORTFDocumentWriter();
  virtual ~ORTFDocumentWriter();
  ORTFDocumentWriter(const ORTFDocumentWriter&) = delete;
  ORTFDocumentWriter& operator=(const ORTFDocumentWriter&) = delete;

  void InitDefaultFonts();
  void InitDefaultColors();
  void WriteDocumentFormat();
  void WriteSectionFormat();
  void BeginParagraph();
  void WriteParagraphFormat(std::string& stream);
  void WriteDefaultCharFormat(std::string& stream);
  // Text already encoded as RTF (see EncodeRtfText).
  void WriteText(const std::string& text);
  void WriteFormattedText(const ORTFCharFormat& format, const std::string& text);
  void WriteCharFormatDelta(const ORTFCharFormat& format);
  void WriteDropCap(const ORTFDropCap& dropCap, const std::string& text);
  void SetListFont(const std::string& name);
  int32_t GetFontIndex(const std::string& name);
  // The colour as blue, green, red bytes; its 1-based index, added when new.
  int32_t GetColorIndex(uint8_t blue, uint8_t green, uint8_t red);
  // -1 (nothing written) for no image or when it cannot be encoded.
  int32_t WritePicture(const OImage* image);
  void BeginTextBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void BeginPictureFrame(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // -1 without an open shape.
  int32_t EndShape();
  void BeginTable(int32_t top, int32_t left);
  void BeginRow(const ORTFRowFormat& row);
  void WriteCellDefinition(const ORTFCellFormat& cell);
  void EndRow(bool isLast);
  void EndTable();
  void FinishHeader();
  void FinishBody();
  // 0 and the whole document once it is finished; -1 before (the RTF is then
  // not usable, `out` says so).
  int32_t GetText(std::string& out) const;
  void Reset();

  // The stream text goes to: the row-cell stream inside a table, else the body.
  std::string& CurrentStream() { return inTable_ ? rowCellStream_ : bodyStream_; }
  const std::string& BodyStream() const { return bodyStream_; }
  const std::vector<ORTFFontEntry>& Fonts() const { return fonts_; }
  const std::vector<ORTFColorEntry>& Colors() const { return colors_; }

  ORTFDocumentFormat documentFormat;
  ORTFSectionFormat sectionFormat;
  ORTFParagraphFormat paragraphFormat;
  ORTFCharFormat charFormat;
  uint8_t ready = 0;
  int32_t codePage = 1252;
  int32_t pictureFormat = kPicturePng;
  // Replaces the encoder (tests force failures with it).
  void SetImageSource(std::unique_ptr<OImageSource> source);

 protected:
  void BeginShape(const ORTFShape& shape);

 private:
  std::string headerStream_;
  std::string bodyStream_;
  std::string rowDefinitionStream_;
  std::string rowCellStream_;
  std::vector<ORTFFontEntry> fonts_;
  std::vector<ORTFColorEntry> colors_;
  std::string headerText_;
  std::string bodyText_;
  std::unique_ptr<OImageSource> imageSource_;
  int32_t shapeDepth_ = 0;
  std::vector<int32_t> closingBraces_;
  int32_t rowLeft_ = 0;
  uint8_t inTable_ = 0;
  int32_t tableX_ = 0;
  int32_t tableY_ = 0;
};

// RTF text for recognised UTF-16 text: "\", "{", "}" escaped, Windows-1252
// characters above ASCII as hexadecimal escapes of their byte, the left and right single quotes as \lquote and
// \rquote, and anything else as a Unicode control word with "?" for readers
// that do not know it.
std::string EncodeRtfText(std::u16string_view text);

}  // namespace ocr
