// Writes Excel 97 workbooks (BIFF8 in a compound file) through the writer
// interface. The document is collected in memory, page by page, as
// worksheets of rows and cells, tables waiting to be laid on a grid, and
// drawings; EndDocument writes the "Workbook" stream (globals substream,
// then one substream per worksheet) and the summary properties in one go.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "sink/msword_writer.h"
#include "writers/excel_rich_text.h"
#include "writers/excel_worksheet.h"
#include "writers/office_drawing.h"

class ExcelWorksheetTextBox {
 public:
  explicit ExcelWorksheetTextBox(const MSWordTextBox& box) : box_(box) {}
  virtual ~ExcelWorksheetTextBox() = default;
  bool AppendText(const char16_t* text, std::uint16_t font) { return text_.Append(text, font); }
  int GetTextLength() const { return text_.GetCount(); }
  std::vector<std::uint8_t> GetTextBytes() const { return text_.GetTextBytes(); }
  std::vector<std::uint8_t> GetTextRuns() const { return text_.GetTextRuns(); }
  const MSWordTextBox& GetBox() const { return box_; }
  ExcelWorksheetRichTextString& Text() { return text_; }

 private:
  MSWordTextBox box_;
  ExcelWorksheetRichTextString text_;
};

// Option bits of BeginDocument beyond the converter's own.
enum ExcelWriterOption : int {
  kExcelOneSheet = 0x1,
  kExcelNoGridFromTables = 0x200,
  kExcelSheetPerTable = 0x400,
  kExcelNoShapes = 0x800,
};

class ExcelWriter : public MSWordWriter {
 public:
  static constexpr int kMaxRecordBody = 8224;
  // Every page gets a worksheet of its own, and LibreOffice reads no more
  // than 10,000 worksheets of a workbook: it drops the rest without a word,
  // and the pages past them would cost memory for nothing.
  static constexpr int kMostWorksheets = 10000;

  ExcelWriter();
  ~ExcelWriter() override;
  ExcelWriter(const ExcelWriter&) = delete;
  ExcelWriter& operator=(const ExcelWriter&) = delete;
  void SetClock(const platform::Clock* clock) { clock_ = clock; }

  bool BeginDocument(const char16_t* outputPath, int optionBits) override;
  // Writes the workbook when a document is open; false when it could not
  // be written or went past the format's limits (then no file is left).
  bool EndDocument() override;
  void SetCreator(const char16_t* text) override { Keep(creator_, text); }
  void SetKeywords(const char16_t* text) override { Keep(keywords_, text); }
  void SetAuthor(const char16_t* text) override { Keep(author_, text); }
  void SetSubject(const char16_t* text) override { Keep(subject_, text); }
  void SetTitle(const char16_t* text) override { Keep(title_, text); }
  // False once a paragraph or table needed a row past the last one.
  bool IsWithinLimits() override { return !tooManyRows_; }
  int GetMostPages() const override { return kMostWorksheets; }
  // Table cells, shapes and text past the format's limits, by page.
  std::vector<Notice> TakeNotices() override;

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
  void InsertTextShape(int, int, int, int, const MSWordCharFormat*, int, int, const char16_t*, const char*) override {}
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
  void SetCellPadding(int, int, int, int) override {}
  void BeginGroup(int, int, int, int) override {}
  void EndGroup() override {}

  // Shared strings: the index of an equal string already held, else of the
  // new one; -1 for an empty string.
  int AddSharedString(std::unique_ptr<ExcelWorksheetRichTextString> text);
  int SharedStringCount() const { return static_cast<int>(strings_.size()); }
  std::uint16_t AddNumberFormat(const std::u16string& format);
  // A FONT record body followed by zero bytes up to a fixed size.
  using FontEntry = std::vector<std::uint8_t>;
  std::uint16_t AddFont(const FontEntry& entry);
  int MakeXf(std::uint16_t font, std::uint16_t format, int alignment, bool styleXf, const TableCellEntry* cell);
  int AddXf(const std::array<std::uint8_t, 20>& xf);
  int FontCount() const { return static_cast<int>(fonts_.size()); }
  int XfCount() const { return static_cast<int>(xfs_.size()); }
  const std::array<std::uint8_t, 20>& Xf(int i) const { return xfs_[static_cast<std::size_t>(i)]; }
  std::uint16_t CurrentFont() const { return font_; }
  static int NearestPaletteIndex(COLORREF color);
  static int BorderStyleForWidth(int twips);
  static std::uint16_t ColumnWidthUnits(int twips);

  // The 18-byte client anchor of a twip rectangle on the sheet.
  struct ClientAnchor {
    std::uint16_t flags = 0, colL = 0, dxL = 0, rwT = 0, dyT = 0, colR = 0, dxR = 0, rwB = 0, dyB = 0;
    void Bytes(std::uint8_t out[18]) const;
  };
  bool ComputeAnchor(const ExcelWorksheet& sheet, int left, int top, int right, int bottom, ClientAnchor* out) const;
  int NearestColumn(const ExcelWorksheet& sheet, int x) const;
  int NearestRow(const ExcelWorksheet& sheet, int y) const;
  void BuildGrid(ExcelWorksheet& sheet);
  void PlaceTables(ExcelWorksheet& sheet);

  // Record output, exposed for tests: a record split into CONTINUE pieces.
  void WriteRecord(std::uint16_t id, const std::uint8_t* data, std::size_t length);
  const std::vector<std::uint8_t>& Stream() const { return stream_; }
  // The worksheets finished so far (tests).
  int WorksheetCount() const { return static_cast<int>(sheets_.size()); }
  ExcelWorksheet* Worksheet(int i) const { return sheets_[static_cast<std::size_t>(i)].get(); }
  ExcelWorksheet* OpenWorksheet() const { return sheet_.get(); }
  // Builds the "Workbook" stream without writing the file (tests).
  void BuildWorkbookStream();

 private:
  struct SstPosition {
    std::uint32_t recordOffset = 0;
    std::uint16_t inRecord = 0;
  };

  static void Keep(std::u16string& slot, const char16_t* text) { slot = text ? text : u""; }
  void ResetState();
  std::uint32_t GetStreamSize() const { return static_cast<std::uint32_t>(stream_.size()); }
  void WriteRecord(std::uint16_t id, const std::vector<std::uint8_t>& body) {
    WriteRecord(id, body.data(), body.size());
  }
  void WriteShortRecord(std::uint16_t id, std::uint16_t value);
  void WriteEmptyRecord(std::uint16_t id);
  void WriteBof(std::uint16_t type);
  void WriteGlobals();
  void WriteFonts();
  void WriteFormats();
  void WriteXfs();
  void WriteSst();
  void WriteExtSst();
  void WriteDrawingGroup();
  void WriteWorksheet(ExcelWorksheet& sheet, bool selected);
  void WriteIndex(ExcelWorksheet& sheet, int rowCount);
  void WriteDrawings(ExcelWorksheet& sheet);
  bool WriteFile();
  void AddDefaultFormats();
  void CloseSheet();
  void NewSheet();
  void AddDrawingObject(int left, int top, int right, int bottom, std::uint32_t shapeId, int kind,
                        std::shared_ptr<ExcelWorksheetTextBox> box);
  ExcelWorksheetCell MakeTableCellContent(TableCellEntry& entry);
  void AppendRichText(ExcelWorksheetRichTextString& target, const char16_t* text);
  void PlaceTableInGrid(ExcelWorksheet& sheet, ExcelWorksheetTable& table);
  void PlaceTableInFlow(ExcelWorksheet& sheet, ExcelWorksheetTable& table);
  bool AddSheetRow(ExcelWorksheet& sheet, std::unique_ptr<ExcelWorksheetRow> row);
  // Makes the sheet's own page geometry the writer's for the placing and
  // writing of that sheet.
  void UseSheetGeometry(const ExcelWorksheet& sheet);
  // What was left out so far becomes notices, a page at a time.
  void TellLeftOut();

  const platform::Clock* clock_ = nullptr;
  bool open_ = false;
  std::string path_;
  std::vector<std::uint8_t> stream_;
  std::u16string title_, subject_, keywords_, author_, creator_;
  std::uint64_t created_ = 0;

  // Page geometry from the last BeginPage.
  int pageWidth_ = 11520, pageHeight_ = 15840;
  int leftMargin_ = 1440, topMargin_ = 1440, rightMargin_ = 1440, bottomMargin_ = 1440;

  std::unique_ptr<ExcelWorksheetRichTextString> paragraph_;
  std::shared_ptr<ExcelWorksheetTextBox> textBox_;
  std::uint16_t font_ = 0;
  OfficeDrawing drawing_;
  std::vector<FontEntry> fonts_;
  std::vector<std::unique_ptr<ExcelWorksheet>> sheets_;
  std::vector<std::unique_ptr<ExcelWorksheetRichTextString>> strings_;
  std::vector<SstPosition> sstPositions_;
  std::unordered_map<std::u16string, int> stringIndex_;
  std::vector<std::array<std::uint8_t, 20>> xfs_;
  std::vector<std::u16string> formats_;
  std::uint32_t stringReferences_ = 0;

  bool inTable_ = false;
  std::unique_ptr<ExcelWorksheetRichTextString> cellText_;
  int cellAlignment_ = -1;
  int spaceWidth_ = 0, indent_ = 0, spacing_ = 0;
  std::unique_ptr<ExcelWorksheetTable> table_;

  std::unique_ptr<ExcelWorksheet> sheet_;
  int yOffset_ = 0;
  bool tooManyRows_ = false;

  // BeginPage calls so far; notices name their page by it.
  int page_ = 0;
  struct LeftOut {
    int cells = 0, shapes = 0, characters = 0, shapeIds = 0;
  };
  std::map<int, LeftOut> leftOut_;
  bool sheetsShared_ = false;
  // Kept through EndDocument until taken.
  std::vector<Notice> notices_;

  bool oneSheet_ = false, gridFromTables_ = true, sheetPerTable_ = false, noShapes_ = false, writePictures_ = true;
};
