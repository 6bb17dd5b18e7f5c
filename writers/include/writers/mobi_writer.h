// Writes Mobipocket e-books through the writer interface: one HTML text with
// paragraphs, character formatting, links, pictures and tables (no
// positioning, no stylesheet), PalmDOC-compressed in records of 4096 bytes
// and written with the pictures as a Palm database by EndDocument.
#pragma once

#include "platform/clock.h"
#include "platform/win_rand.h"
#include "writers/mobi_book_file.h"
#include "writers/mobi_html_text.h"
#include "sink/msword_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// Which program drives the writer. The OCR plug-in writes no page links and
// so compresses every text record as soon as it is full.
enum class MobiProfile { kConverter, kOcrPlugin };

class MobiWriter : public MSWordWriter {
 public:
  // Seeds the generator of the book's unique id from the process-wide
  // clock, which also dates the book, so a test that sets the clock gets
  // the same file every time.
  explicit MobiWriter(MobiProfile profile = MobiProfile::kConverter);
  // Dates the book and seeds its unique id from `clock` instead (null: the
  // process-wide clock again); the caller keeps it alive while the writer
  // writes.
  void SetClock(const platform::Clock* clock);
  // A document still open is written first.
  ~MobiWriter() override;
  MobiWriter(const MobiWriter&) = delete;
  MobiWriter& operator=(const MobiWriter&) = delete;

  bool BeginDocument(const char16_t* outputPath, int optionBits) override;
  // Writes the book when a document is open. False when it could not be
  // written; nothing is then left at the output path that was not there before.
  bool EndDocument() override;
  void SetCreator(const char16_t* creator) override;
  void SetKeywords(const char16_t* keywords) override;
  void SetAuthor(const char16_t* author) override;
  void SetSubject(const char16_t* subject) override;
  void SetTitle(const char16_t* title) override;
  bool IsWithinLimits() override;

  void BeginPage(int width, int height, int leftMargin, int topMargin, int rightMargin,
                 int bottomMargin) override;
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
  void InsertTextShape(int left, int top, int right, int bottom, const MSWordCharFormat* format,
                       int rotation, int zOrder, const char16_t* text, const char* link) override;
  void SetLineStyle(int width, int dashStyle, int joinStyle, int endCapStyle, int miterLimit,
                    bool lineOn, COLORREF color, int opacity) override;
  void SetFillStyle(bool fillOn, COLORREF color, int opacity, int pictureWidth,
                    int pictureHeight, int pictureFormat, const void* pictureBytes,
                    int byteCount) override;

  void BeginTable(int left, int top) override;
  void EndTable() override;
  void BeginRow() override;
  void EndRow(int rowHeight, bool isLastRow) override;
  void BeginCell() override;
  void EndCell(const MSWordTableCell* cell) override;
  void SetCellPadding(int left, int top, int right, int bottom) override;
  void BeginGroup(int left, int top, int right, int bottom) override;
  void EndGroup() override;

 private:
  void AppendText(std::string_view s);
  void CompressFinishedRecords();
  bool WriteBookFile();
  // Opens the anchor for `link` when links are kept; returns whether it did.
  bool OpenAnchor(const char* link, std::string& tags);
  void FlushTags(std::string& tags);

  MobiProfile profile_;
  platform::WinRand random_;
  const platform::Clock* clock_ = nullptr;

  // Document information and options.
  std::u16string outputPath_;
  std::string title_;
  std::string author_;
  std::string subject_;
  std::string creator_ = "Unknown";
  bool noPictures_ = false;
  bool noHyperlinks_ = false;
  bool noFormatting_ = false;
  bool noPageLinks_ = false;
  bool documentOpen_ = false;

  // Book content.
  MobiHtmlText text_;
  std::vector<std::vector<std::uint8_t>> compressed_;  // one per finished record
  // Memory ran out for text, a picture or a compressed record: the book
  // would be incomplete, so EndDocument writes nothing and reports failure.
  bool contentLost_ = false;
  std::vector<std::vector<std::uint8_t>> pictures_;
  std::vector<std::size_t> pageStarts_;
  std::vector<MobiExthRecord> exth_;
  std::uint32_t creationTime_ = 0;
  std::uint32_t uniqueId_ = 0;

  // Formatting state.
  MSWordCharFormat format_{};
  std::string formatLink_;
  bool formatHasLink_ = false;
  bool formatChanged_ = false;
  std::string pendingCloseTags_;
  bool paragraphClosed_ = true;

  // Page geometry for pictures.
  int pageWidth_ = 0;
  double emScale_ = 2.0;
};
