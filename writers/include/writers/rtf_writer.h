// Writes Rich Text Format through the writer interface: one RTF section per
// page, paragraphs as absolutely positioned frames (or as ordinary
// paragraphs inside a group or text box), positioned tables, and drawings,
// pictures, rotated text and text boxes as RTF shape groups. The body is
// kept in memory; EndDocument writes the header tables and the body.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "sink/msword_writer.h"

// The bytes of a DIB (header, palette, pixel rows) that a picture consists
// of: an image size of 0 in the header is worked out from the dimensions,
// and the result never exceeds `length`. 0 for less than a header.
std::size_t DibPictureLength(const std::uint8_t* bytes, std::size_t length);

// One entry of the font table.
struct RTFFont {
  char name[128] = {};
  std::uint8_t panose[10] = {};
  int family = 1;  // MSWordCharFormat::family
  std::uint8_t fixedPitch = 0;
};

class RTFWriter : public MSWordWriter {
 public:
  RTFWriter();
  ~RTFWriter() override;
  RTFWriter(const RTFWriter&) = delete;
  RTFWriter& operator=(const RTFWriter&) = delete;

  // Dates the document from `clock` instead of the process-wide clock (null:
  // that one again); the caller keeps it alive while the writer writes.
  void SetClock(const platform::Clock* clock) { clock_ = clock; }

  bool BeginDocument(const char16_t* outputPath, int optionBits) override;
  // False when the file could not be written completely or text was lost.
  bool EndDocument() override;
  void SetCreator(const char16_t* creator) override;
  void SetKeywords(const char16_t* keywords) override;
  void SetAuthor(const char16_t* author) override;
  void SetSubject(const char16_t* subject) override;
  void SetTitle(const char16_t* title) override;
  bool IsWithinLimits() override { return true; }

  void BeginPage(int width, int height, int leftMargin, int topMargin, int rightMargin, int bottomMargin) override;
  void EndPage(bool isLast) override;

  void BeginPath() override;
  void EndPath(bool behindText, const char* link) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void CurveTo(int x1, int y1, int x2, int y2, int x3, int y3) override;
  void ClosePath() override;

  void SetCharFormat(const MSWordCharFormat* format) override;
  bool BeginParagraph(const MSWordParagraphFormat* format) override;
  void WriteText(const char16_t* text) override;
  void EndParagraph(bool noBreak) override;

  int BeginTextBox(const MSWordTextBox* box) override;
  void EndTextBox() override;

  int InsertPicture(const MSWordPicture* picture, const char* link) override;
  void InsertTextShape(int left, int top, int right, int bottom, const MSWordCharFormat* format, int rotation,
                       int zOrder, const char16_t* text, const char* link) override;
  void SetLineStyle(int width, int dashStyle, int joinStyle, int endCapStyle, int miterLimit, bool lineOn,
                    COLORREF color, int opacity) override;
  void SetFillStyle(bool fillOn, COLORREF color, int opacity, int pictureWidth, int pictureHeight, int pictureFormat,
                    const void* pictureBytes, int byteCount) override;

  void BeginTable(int left, int top) override;
  void EndTable() override;
  void BeginRow() override;
  void EndRow(int rowHeight, bool isLastRow) override;
  void BeginCell() override;
  void EndCell(const MSWordTableCell* cell) override;
  void SetCellPadding(int left, int top, int right, int bottom) override;
  void BeginGroup(int left, int top, int right, int bottom) override;
  void EndGroup() override;

  // The page test of frames and shapes: false when the rectangle lies off
  // the current page (only rotations of 0, 90 and 270 degrees are tested).
  bool IsOnPage(int left, int top, int right, int bottom, int rotationDegrees) const;

 private:
  struct PathEntry {
    int x, y;
    std::uint16_t info;  // kind in the top three bits, count below
  };
  struct LineStyle {
    int width = 0, dash = 0, join = 2, endCap = 2, miterLimit = 0x80000;
    bool on = true;
    COLORREF color = 0;
    int opacity = 0x10000;
  };
  struct FillStyle {
    bool on = true;
    COLORREF color = 0;
    int opacity = 0x10000;
    int pictureWidth = 0, pictureHeight = 0, pictureFormat = kPicturePng;
    std::vector<std::uint8_t> picture;  // a copy: the caller's bytes may go
  };
  struct CharState {
    int font = -1, size = 0, color = 0;
    int bold = 0, italic = 0, underline = 0, strike = 0, smallCaps = 0, allCaps = 0, shadow = 0;
    int superscript = 0, subscript = 0, raise = 0, lower = 0, scale = 100;
  };

  // Output: to the file while direct writing is on, else to the body.
  void Put(std::string_view s);
  void Putf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void EscapeChar(char c);
  void PutEscapedNarrow(std::string_view s);
  void WriteEscaped(std::u16string_view text, bool forShape);
  void ResetCharState();  // "\plain"
  int FontIndex(const MSWordCharFormat& format);
  int ColorIndex(COLORREF color);
  void WriteFontTable();
  void WriteColorTable();
  void WriteInfo();
  void ResetDocument();
  void CloseParagraphGroup();

  // Shapes.
  void WriteIntProperty(const char* name, int value);
  void WriteTextProperty(const char* name, std::string_view text);
  void WriteLinkProperty(const char* link);
  // Writes the next z-order: `z` when it stacks above every shape written
  // before, else one above the last (z < 0: none given).
  void WriteZOrder(int z);
  void WriteHex(const std::uint8_t* bytes, std::size_t n);
  void WriteFillProperties();
  void WriteLineProperties();
  void AppendPathEntry(int x, int y, std::uint16_t info);
  void AnchorAtPageStart(std::size_t shapeStart, bool behindText = false);

  const platform::Clock* clock_ = nullptr;
  std::FILE* file_ = nullptr;
  bool direct_ = false;
  std::string body_;
  bool contentLost_ = false;  // the body could not grow: EndDocument fails
  std::vector<RTFFont> fonts_;
  std::vector<COLORREF> colors_;
  int pageTestWidth_ = 23820, pageTestHeight_ = 23820;
  bool firstPage_ = true;
  int pageCounter_ = 0;
  // Where the current page's first paragraph begins in the body: the shapes
  // of the page are anchored there (npos before the first page).
  std::size_t pageAnchor_ = std::string::npos;
  // Where the page's drawings behind the text end, ahead of its other shapes.
  std::size_t behindAnchor_ = std::string::npos;
  // Per open text box, innermost last: where it begins in the body, or npos
  // for a box inside another, which stays where it is written.
  std::vector<std::size_t> textBoxStarts_;
  // The z-order of the last shape written (text boxes have none).
  int lastZ_ = 0;

  LineStyle line_;
  FillStyle fill_;
  CharState state_;
  int spacing_ = 0;        // the character spacing of the current format
  int lastExpansion_ = 0;  // the last "\expndtw" written

  bool inTable_ = false, inRow_ = false, inCell_ = false;
  bool inTextBox_ = false, textBoxEmpty_ = false;
  bool paragraphGroupOpen_ = false;  // a table paragraph's own "{" is open
  // Groups nest (a table's cells inside the page's flow, a text box's own
  // group): ending one returns to the group around it, so the flow that goes
  // on after a table still flows.
  struct GroupState {
    bool in = false;
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  GroupState group_;
  std::vector<GroupState> outerGroups_;
  // Per open cell, the group around its table and how deep the groups were:
  // a cell starts outside any group and gives the flow back when it ends.
  struct CellGroups {
    GroupState group;
    std::size_t depth;
  };
  std::vector<CellGroups> cellGroups_;
  int tableLeft_ = 0, tableTop_ = 0, tableCells_ = 0, rowIndex_ = 0;
  // Where the last paragraph mark of a table paragraph begins in the body
  // and where that paragraph's text ends: a cell ending right there takes
  // the mark back (npos: none).
  std::size_t cellParagraphMark_ = std::string::npos, cellParagraphEnd_ = std::string::npos;
  std::vector<MSWordTableCell> rowCells_;

  bool recording_ = false;
  std::vector<PathEntry> path_;
  int currentX_ = 0, currentY_ = 0;

  std::u16string title_, subject_, author_, keywords_, creator_;
  bool hasTitle_ = false, hasSubject_ = false, hasAuthor_ = false, hasKeywords_ = false;
};
