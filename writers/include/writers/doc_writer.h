// Writes Word 97 binary documents through the writer interface: eight
// stories of text with their property runs, fields, bookmarks, drawings,
// text boxes and tables, kept in memory and written by EndDocument into a
// compound file (WordDocument, 1Table, Data, CompObj and the two summary
// property sets).
//
// Outside a group every paragraph is an absolutely positioned frame on its
// page; inside a group paragraphs flow and drawings are anchored to the
// current paragraph. A text box opens a group of its own and sends its text
// to the text-box story.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "sink/msword_writer.h"
#include "writers/doc_writer_text.h"
#include "writers/office_drawing.h"

class DocWriter : public MSWordWriter {
 public:
  // Stories, in file order.
  enum Story : int {
    kMainStory = 0,
    kFootnoteStory,
    kHeaderStory,
    kAnnotationStory,
    kEndnoteStory,
    kTextBoxStory,
    kHeaderTextBoxStory,
    kFinalMarkStory,
    kStoryCount
  };
  static constexpr int kFibBlockSize = 1024;

  DocWriter();
  ~DocWriter() override;
  DocWriter(const DocWriter&) = delete;
  DocWriter& operator=(const DocWriter&) = delete;
  // Dates the document from `clock` (null: the process-wide clock).
  void SetClock(const platform::Clock* clock) { clock_ = clock; }

  bool BeginDocument(const char16_t* outputPath, int optionBits) override;
  // Writes the file when a document is open; false when any part of it
  // could not be made or written (nothing is then left at the path).
  bool EndDocument() override;
  void SetCreator(const char16_t* creator) override;
  void SetKeywords(const char16_t* keywords) override;
  void SetAuthor(const char16_t* author) override;
  void SetSubject(const char16_t* subject) override;
  void SetTitle(const char16_t* title) override;
  bool IsWithinLimits() override;
  // Each page has a bookmark, and the bookmarks are counted in 16 bits.
  int GetMostPages() const override { return 0xFFFF; }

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

  // Called by the stories while their section records are written.
  void AddSectionEntry(std::int32_t first, std::int32_t limit);

  // Read by tests: the stories and the state of the open document.
  const DocWriterText& StoryText(int story) const { return stories_[static_cast<std::size_t>(story)]; }
  const OfficeDrawing& Drawing() const { return drawing_; }

  // A font table entry (FFN).
  struct Font {
    std::uint8_t flags = 0;  // prq bits 0-1, fTrueType bit 2, ff bits 4-6
    std::int16_t weight = 0;
    std::uint8_t charset = 0;
    std::uint8_t panose[10] = {};
    std::uint32_t usb[4] = {};
    std::uint32_t csb[2] = {};
    std::u16string name;
  };
  const std::vector<Font>& Fonts() const { return fonts_; }

 private:
  struct BinEntry {
    std::int32_t first, last;
    std::uint32_t page;
  };
  struct SectionEntry {
    std::int32_t first, limit;
    std::uint32_t fcSepx;
  };
  struct FieldChar {
    std::int32_t cp;
    std::uint8_t ch, flt;
  };
  struct Bookmark {
    std::int32_t first = 0, limit = -1;
    std::u16string name;
    std::int32_t ibkl = -1;
  };
  struct Anchor {
    std::int32_t cp;
    SpaRecord spa;
  };
  struct TextBoxEntry {
    std::int32_t first = 0, limit = -1;
    std::int32_t cTxbx = 1, cReusable = 0;
    std::int16_t fReusable = 0;
    std::int32_t reserved = -1, lid = 0, txidUndo = 0;
  };

  void ResetState();
  DocWriterText& Current() { return stories_[static_cast<std::size_t>(story_)]; }
  // Formatting (doc_writer_format.cpp).
  void AppendCharacterProperties(std::vector<std::uint8_t>& out, const MSWordCharFormat& f, int ftc) const;
  int FindOrAddFont(const MSWordCharFormat& f);
  void WriteCharacterPages();
  void WriteParagraphPages();
  void AddBinEntry(std::vector<BinEntry>& table, std::int32_t first, std::int32_t last);
  void WriteBinTable(const std::vector<BinEntry>& table);
  void WriteSectionTable();
  void WriteFontTable();
  // Text flow (doc_writer_flow.cpp).
  bool IsVisible(int left, int top, int right, int bottom, int angle) const;
  void AddRun(std::int32_t c0, std::int32_t c1, const std::vector<std::uint8_t>& sprms, bool mark = false);
  void AddRunWithFormat(std::int32_t c0, std::int32_t c1, bool mark = false);
  void AppendRaw(const char16_t* text);
  void UpdateHyperlink(const char* link);
  void CloseHyperlink();
  void FieldBegin(std::uint8_t flt);
  void FieldSeparator();
  void FieldEnd();
  void AppendFieldChar(char16_t ch, std::uint8_t flt);
  void PageEnd(bool isLast);
  void StartBookmark(const std::u16string& name);
  void EndBookmark(const std::u16string& name);
  void WriteFieldTable(const std::vector<FieldChar>& list);
  void WriteBookmarkTables();
  // Drawings, text boxes and tables (doc_writer_drawing.cpp).
  void InsertDrawingAnchor(const SpaRecord& spa);
  std::array<std::uint8_t, 4> NextAnchorIndex() const;
  void TextBoxEndMark();
  // Sends the text that follows into the text-box story, as the text of box `lid`.
  void OpenBoxText(std::int32_t lid, int left, int top, int right, int bottom, int alignment);
  void CloseTextBoxStory();
  void TableMark(bool rowEnd, int height);
  void AppendTableProperties(std::vector<std::uint8_t>& out, int height) const;
  void WriteDrawingTables();
  // The document (doc_writer.cpp).
  void WriteStories();
  void WriteTableStream();
  void WriteFib();
  bool WriteFile();
  void SetFibPair(int k, std::size_t fc, std::size_t lcb);
  void SetFib32(std::size_t offset, std::uint32_t value);
  // Marks the document as too large for a field of the format.
  void Overflow() { tooLarge_ = true; }

  const platform::Clock* clock_ = nullptr;
  bool open_ = false;
  std::string path_;
  std::vector<std::uint8_t> wordDocument_, table_, data_;
  std::vector<std::uint8_t> fib_;
  std::vector<Font> fonts_;
  int currentFont_ = 0;
  MSWordCharFormat format_;
  std::string formatLink_;
  bool hasFormatLink_ = false;
  bool formatSet_ = false;
  std::vector<BinEntry> chpBins_, papBins_;
  std::vector<SectionEntry> sections_;
  std::vector<Anchor> anchors_;
  std::vector<TextBoxEntry> textBoxes_;
  std::vector<FieldChar> mainFields_, textBoxFields_;
  std::vector<Bookmark> bookmarks_;
  std::vector<std::int32_t> bookmarkEnds_;
  std::unordered_map<std::u16string, std::size_t> bookmarkIndex_;
  int pageWidth_ = 0, pageHeight_ = 0;
  // Group state. Groups nest (a table's cells inside the page's flow, a
  // text box's own group): ending one returns to the group around it, so the
  // flow that goes on after a table still flows.
  struct GroupState {
    bool in = false, firstParagraphDone = false;
    int left = 0, top = 0, right = 0, bottom = 0, baseY = 0;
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
  // Hyperlink state.
  std::u16string openLink_;
  bool linkOpen_ = false, fieldOpen_ = false, fieldSeparated_ = false;
  // Text-box state.
  bool inTextBox_ = false;
  int nestedBoxes_ = 0;
  // The box last drawn in a group, whose text has not begun.
  struct PendingBox {
    bool open = false;
    std::int32_t lid = 0;
    int left = 0, top = 0, right = 0, bottom = 0, alignment = -1;
    std::size_t anchors = 0;
    std::int32_t mainCount = 0;
  };
  PendingBox pendingBox_;
  TextBoxEntry boxEntry_;
  std::int32_t boxStartCount_ = 0;
  // Table state.
  bool inTable_ = false, rowOpen_ = false, cellOpen_ = false;
  int tableLeft_ = 0, tableTop_ = 0, cellCount_ = 0, rowCount_ = 0;
  // A table begun in the flow of a group (not in a text box) stands in that
  // flow; the page's left margin places it there.
  bool tableInFlow_ = false;
  // A table in a text box stands in the box's text, from its left edge.
  bool tableInBox_ = false;
  int boxTextLeft_ = 0;
  int pageLeftMargin_ = 0;
  std::vector<MSWordTableCell> rowCells_;
  // The story and its length where the last paragraph in a table ended: a
  // cell ending right there ends that paragraph with its own mark.
  int cellParagraphStory_ = -1;
  std::int32_t cellParagraphEnd_ = -1;
  int story_ = kMainStory;
  std::int32_t textStartFc_ = 0;
  std::int32_t totalCp_ = 0;
  std::u16string title_, subject_, keywords_, author_, creator_;
  bool hasTitle_ = false, hasSubject_ = false, hasKeywords_ = false, hasAuthor_ = false, hasCreator_ = false;
  std::uint64_t created_ = 0;
  std::uint64_t fibTime_ = 0;
  int pageCounter_ = 0;
  bool tooLarge_ = false;
  std::array<DocWriterText, kStoryCount> stories_;
  OfficeDrawing drawing_;
};
