// The one interface every paginated output format is written through. The
// conversion driver calls, for one document:
//   BeginDocument; SetTitle/SetSubject/SetAuthor/SetKeywords when known;
//   SetCreator; per page BeginPage ... EndPage; IsWithinLimits; EndDocument.
// EndDocument may come without a final EndPage (a stop request) and a second
// time right after the first; the second call does nothing.
// Text is NUL-terminated UTF-16, link targets narrow NUL-terminated strings
// (null = none). Nothing is thrown across the interface.
#pragma once

#include <string>
#include <vector>

#include "sink/msword_records.h"

// Option bits of BeginDocument.
enum MSWordWriterOption : int {
  kOptionNoPictures = 0x2,
  kOptionNoHyperlinks = 0x4,
  kOptionNoFormatting = 0x8,
  kOptionGreyscale = 0x10,  // acted on by the emitter before pictures arrive
};

// Line dash (0 solid, 1..4 system dash/dot/dash-dot/dash-dot-dot, 5..10 dot,
// dash, long dash, dash-dot, long dash-dot, long dash-dot-dot), join (0 bevel,
// 1 miter, 2 round) and end cap (0 round, 1 square, 2 flat) follow the Office
// drawing format.
class MSWordWriter {
 public:
  virtual ~MSWordWriter() = default;

  virtual bool BeginDocument(const char16_t* outputPath, int optionBits) = 0;
  virtual bool EndDocument() = 0;
  virtual void SetCreator(const char16_t* creator) = 0;
  virtual void SetKeywords(const char16_t* keywords) = 0;
  virtual void SetAuthor(const char16_t* author) = 0;
  virtual void SetSubject(const char16_t* subject) = 0;
  virtual void SetTitle(const char16_t* title) = 0;
  // False when the document no longer fits the format's limits.
  virtual bool IsWithinLimits() = 0;
  // The most pages a document of the format holds, known before the first
  // page so that a larger one is refused at once; 0 when there is no such
  // limit.
  virtual int GetMostPages() const { return 0; }
  // What the writer left out because the format could not hold it, for the
  // user: `page` is the writer's own count of BeginPage calls (1 for the
  // first page it was given), 0 for the whole document. The driver takes
  // them after every page and after EndDocument; each is given once.
  struct Notice {
    int page = 0;
    std::string what;
  };
  virtual std::vector<Notice> TakeNotices() { return {}; }

  virtual void BeginPage(int width, int height, int leftMargin, int topMargin, int rightMargin, int bottomMargin) = 0;
  virtual void EndPage(bool isLast) = 0;

  // One free-form drawing: BeginPath, segments, EndPath.
  virtual void BeginPath() = 0;
  virtual void EndPath(bool behindText, const char* link) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  virtual void CurveTo(int x1, int y1, int x2, int y2, int x3, int y3) = 0;
  virtual void ClosePath() = 0;

  virtual void SetCharFormat(const MSWordCharFormat* format) = 0;
  // False refuses the paragraph; the caller then drops the line.
  virtual bool BeginParagraph(const MSWordParagraphFormat* format) = 0;
  virtual void WriteText(const char16_t* text) = 0;
  virtual void EndParagraph(bool noBreak) = 0;

  // Returns the text box's id.
  virtual int BeginTextBox(const MSWordTextBox* box) = 0;
  virtual void EndTextBox() = 0;

  virtual int InsertPicture(const MSWordPicture* picture, const char* link) = 0;
  // Text laid out as a drawing; rotation in 16.16 degrees.
  virtual void InsertTextShape(int left, int top, int right, int bottom, const MSWordCharFormat* format, int rotation,
                               int zOrder, const char16_t* text, const char* link) = 0;

  // width in EMU, miter limit and opacity in 16.16.
  virtual void SetLineStyle(int width, int dashStyle, int joinStyle, int endCapStyle, int miterLimit, bool lineOn,
                            COLORREF color, int opacity) = 0;
  // pictureFormat: MSWordPictureFormat; pictureBytes null = plain colour.
  virtual void SetFillStyle(bool fillOn, COLORREF color, int opacity, int pictureWidth, int pictureHeight,
                            int pictureFormat, const void* pictureBytes, int byteCount) = 0;

  virtual void BeginTable(int left, int top) = 0;
  virtual void EndTable() = 0;
  virtual void BeginRow() = 0;
  // rowHeight: the tallest cell of the row.
  virtual void EndRow(int rowHeight, bool isLastRow) = 0;
  virtual void BeginCell() = 0;
  // Geometry, borders and spans of the cell just written.
  virtual void EndCell(const MSWordTableCell* cell) = 0;
  virtual void SetCellPadding(int left, int top, int right, int bottom) = 0;

  // Groups the drawing objects that follow.
  virtual void BeginGroup(int left, int top, int right, int bottom) = 0;
  virtual void EndGroup() = 0;
};
