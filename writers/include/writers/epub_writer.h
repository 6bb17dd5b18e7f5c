// The EPUB 2 writer: XHTML 1.1 chapters, one stylesheet, an OPF 2.0 package
// document and an NCX table of contents, built in a private work folder and
// packed into one ZIP archive at the output path by EndDocument.
//
// The work folder's name, the book identifier and the archive's time stamps
// come from platform's clock, GUID source and temporary folder, so tests that
// set those get byte-identical books.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/guid.h"
#include "sink/msword_writer.h"

// The converter writes the full book; the OCR plug-in's build has no drop
// caps, page joins, dot-leader tables, first-line indents or wide spaces.
enum class EpubProfile { kConverter, kOcrPlugin };

class EpubWriter : public MSWordWriter {
 public:
  explicit EpubWriter(EpubProfile profile = EpubProfile::kConverter);
  ~EpubWriter() override;
  EpubWriter(const EpubWriter&) = delete;
  EpubWriter& operator=(const EpubWriter&) = delete;

  // Where the book's identifier and its archive's date come from (null or
  // empty: the process-wide ones); the caller keeps the clock alive while
  // the writer writes.
  void SetClock(const platform::Clock* clock) { clock_ = clock; }
  void SetGuidSource(std::function<platform::Guid()> source) { newGuid_ = std::move(source); }

  bool BeginDocument(const char16_t* outputPath, int optionBits) override;
  // Packs the book; false when any step (chapter, package files, archive,
  // clean-up) failed. A failed book leaves nothing at the output path (an
  // existing file there stays as it was) and never leaves the work folder.
  bool EndDocument() override;
  void SetCreator(const char16_t* creator) override;
  void SetKeywords(const char16_t* keywords) override;
  void SetAuthor(const char16_t* author) override;
  void SetSubject(const char16_t* subject) override;
  void SetTitle(const char16_t* title) override;
  bool IsWithinLimits() override;

  void BeginPage(int width, int height, int leftMargin, int topMargin,
                 int rightMargin, int bottomMargin) override;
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
  void InsertTextShape(int left, int top, int right, int bottom,
                       const MSWordCharFormat* format, int rotation, int zOrder,
                       const char16_t* text, const char* link) override;
  void SetLineStyle(int width, int dashStyle, int joinStyle, int endCapStyle,
                    int miterLimit, bool lineOn, COLORREF color,
                    int opacity) override;
  void SetFillStyle(bool fillOn, COLORREF color, int opacity, int pictureWidth,
                    int pictureHeight, int pictureFormat,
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

  // Read-only views of the book being built, for inspection.
  const std::vector<std::string>& BodyLines() const { return body_; }
  const std::vector<std::string>& StylesheetLines() const { return stylesheet_; }
  // The private folder of the open book; empty when none.
  const std::string& WorkFolder() const;
  const std::string& Identifier() const { return identifier_; }

 private:
  const platform::Clock* clock_ = nullptr;
  std::function<platform::Guid()> newGuid_;

  struct Picture {
    std::string name;
    std::string type;
    std::vector<std::uint8_t> bytes;
  };
  struct StyleEntry {
    double points;
    COLORREF color;
    std::string fontName;
  };
  struct ParagraphRecord {
    std::size_t lineIndex;  // body line right after the opening line
    int top;
    int lineSpacing;
  };
  struct TableState {
    bool opened = false;      // "<table>" written (on its first cell)
    bool rowPending = false;  // BeginRow seen, "<tr>" not yet written
    bool rowOpen = false;
    bool splitParagraph = false;  // a paragraph was closed for the table
    MSWordParagraphFormat paragraphFormat;
  };

  bool IsConverter() const { return profile_ == EpubProfile::kConverter; }

  // Book and package (epub_writer.cpp).
  void ResetBook();
  bool CreateWorkFolder();
  bool WriteWorkFile(const std::string& relativePath, const std::string& text);
  void AppendToBody(std::string line);
  void RemoveBodyLine(std::size_t index);
  void InsertBodyLine(std::size_t index, std::string line);
  bool FlushChapter();
  bool PackArchive();
  void DiscardWorkFolder();

  // Paragraphs and text (epub_text.cpp).
  bool FormatDiffers(const MSWordCharFormat& format) const;
  bool JoinsPreviousParagraph() const;
  // `next`: the first character written on the new page.
  void ApplyPageJoin(char16_t next);
  void ApplyLeaderRule(std::u16string& text);
  bool CanCompleteLeader() const;
  void CompleteLeader();
  std::string OpenInlineElements(std::string& escaped);
  int StyleIndex(double points, COLORREF color, const std::string& fontName);

  // Pictures, tables and drop caps (epub_pictures.cpp).
  void ApplyDropCap();
  void OpenPendingRow();

  const EpubProfile profile_;

  // Book.
  bool bookOpen_ = false;
  std::string outputPath_;
  std::optional<platform::TempFolder> workFolder_;
  std::vector<std::string> chapters_;  // file names, in order
  std::vector<Picture> pictures_;
  std::vector<std::string> body_;
  std::size_t bodySize_ = 0;
  bool chapterFull_ = false;
  std::vector<std::string> stylesheet_;
  std::vector<StyleEntry> styleTable_;
  std::string title_, author_, subject_;
  std::string version_ = "Unknown";
  std::string identifier_;
  int pageWidth_ = 0;
  int pageHeight_ = 0;
  double pageScale_ = 1.0;
  bool picturesOff_ = false;
  bool hyperlinksOff_ = false;
  bool formattingOff_ = false;

  // Body builder.
  MSWordCharFormat currentFormat_;
  std::string currentLink_;  // owned copy of currentFormat_.link
  bool formatChanged_ = false;
  bool paragraphOpen_ = false;
  std::size_t openingLine_ = 0;  // body index of the open paragraph's opening line
  bool nothingWritten_ = false;
  std::string closingTags_;
  std::string openingTags_;
  std::string leaderEnd_;
  int leaderCount_ = 0;
  std::size_t leaderStart_ = 0;
  int closedParagraphs_ = 0;
  bool newPage_ = false;
  bool firstParagraphOfPage_ = false;
  bool endedWithPeriod_ = false;
  char16_t lastChar_ = 0;  // the last character written
  bool lastClosedInTextBox_ = false;  // the paragraph a page join would continue
  MSWordParagraphFormat savedParagraphFormat_;

  // Pictures, tables, text boxes.
  bool inTextBox_ = false;
  int boxTextLength_ = 0;
  int boxTop_ = 0;
  int boxLineSpacing_ = 0;
  std::vector<ParagraphRecord> paragraphRecords_;
  bool reopened_ = false;
  std::vector<TableState> tables_;
};
