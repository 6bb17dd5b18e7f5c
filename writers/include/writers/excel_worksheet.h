// The in-memory model of a worksheet: rows of cells, column widths, merged
// ranges, the tables waiting to be laid on the grid and the drawing
// objects. The Excel writer turns each one into a worksheet substream.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sink/msword_records.h"
#include "writers/excel_rich_text.h"

struct ExcelWorksheetCell {
  virtual ~ExcelWorksheetCell() = default;
  int content = -1;  // -1 nothing, -2 a number, else a shared-string index
  double number = 0;
  std::uint16_t format = 0;
  std::uint16_t xf = 0;
  bool IsEmpty() const { return content == -1 && format == 0 && xf == 0; }
};

class ExcelWorksheetRow {
 public:
  static constexpr int kMaxCells = 256;
  static constexpr int kMaxHeight = 8190;  // the largest row height spreadsheet programs take

  // False (and nothing added) once the row has kMaxCells cells.
  bool AddCell(const ExcelWorksheetCell& cell) {
    if (cells_.size() >= kMaxCells) return false;
    cells_.push_back(cell);
    return true;
  }
  void ReplaceCell(int column, const ExcelWorksheetCell& cell);
  bool GetCell(int column, ExcelWorksheetCell* cell) const;
  int GetCellCount() const { return static_cast<int>(cells_.size()); }
  int GetHeight() const { return height_; }
  // Clamped to 0..kMaxHeight: the ROW record has 15 bits for it.
  void SetHeight(int twips);

  std::uint32_t rowOffset = 0, firstCellOffset = 0;

 private:
  int height_ = 300;
  std::vector<ExcelWorksheetCell> cells_;
};

// One cell of a table as the writer interface delivered it.
struct TableCellEntry {
  MSWordTableCell cell;
  std::unique_ptr<ExcelWorksheetRichTextString> text;
  int alignment = -1;  // -1 none, -2 mixed, 0..3
};

struct ExcelWorksheetTableRow {
  int height = 300;
  std::vector<TableCellEntry> cells;
};

struct ExcelWorksheetTable {
  int left = 0, top = 0;
  int page = 0;  // the writer's page the table came from
  std::vector<std::unique_ptr<ExcelWorksheetTableRow>> rows;
  std::unique_ptr<ExcelWorksheetTableRow> open;
  int rowsBegun = 0;
  int firstRowWidth = 0;
  // Rows of different lengths: placed row by row, without spans.
  bool irregular = false;
  // Every begun row finished, all with the first row's cell count.
  bool IsRegular() const;
  int Height() const;
};

class ExcelWorksheetTextBox;

struct ExcelOfficeDrawingObject {
  int left = 0, top = 0, right = 0, bottom = 0;
  int shapeId = 0;
  int kind = 0;  // 1 drawn path, 2 picture, 4 text box
  int page = 0;  // the writer's page the shape came from
  std::shared_ptr<ExcelWorksheetTextBox> textBox;
};

class ExcelWorksheet {
 public:
  static constexpr int kMaxRows = 65536;
  static constexpr int kDefaultColumnWidth = 969;

  ExcelWorksheet(int width, int height, int left, int top, int right, int bottom)
      : pageWidth(width), pageHeight(height), margins{left, top, right, bottom} {
    widths_.fill(-1);
  }

  // False (and nothing added) once the sheet has kMaxRows rows.
  bool AddRow(std::unique_ptr<ExcelWorksheetRow> row);
  int GetRowCount() const { return static_cast<int>(rows_.size()); }
  ExcelWorksheetRow* GetRow(int index) const;
  void AppendCellToLastRow(const ExcelWorksheetCell& cell);
  // Rows up to `row` are made as needed; false past the row limit.
  bool SetCell(int row, int column, const ExcelWorksheetCell& cell);
  bool GetCell(int row, int column, ExcelWorksheetCell* cell) const;
  bool SetRowHeight(int row, int twips);
  int GetColumnWidth(int column) const;
  void WidenColumn(int column, int twips);
  void AddMergedRange(int firstRow, int lastRow, int firstColumn, int lastColumn);
  int GetMergedRangeCount() const { return static_cast<int>(merged_.size()); }
  const std::array<std::uint16_t, 4>& GetMergedRange(int i) const { return merged_[static_cast<std::size_t>(i)]; }

  void AddDrawingObject(ExcelOfficeDrawingObject object) { drawings_.push_back(std::move(object)); }
  int GetDrawingObjectCount() const { return static_cast<int>(drawings_.size()); }
  const ExcelOfficeDrawingObject& GetDrawingObject(int i) const { return drawings_[static_cast<std::size_t>(i)]; }
  void AddTable(std::unique_ptr<ExcelWorksheetTable> table) { tables_.push_back(std::move(table)); }
  int GetTableCount() const { return static_cast<int>(tables_.size()); }
  ExcelWorksheetTable* GetTable(int i) const { return tables_[static_cast<std::size_t>(i)].get(); }

  // Stream offsets recorded while the substream is written.
  std::uint32_t boundSheetOffset = 0, bofOffset = 0, indexOffset = 0, defColWidthOffset = 0;
  std::vector<std::uint32_t> dbCellOffsets;

  int pageWidth, pageHeight;
  std::array<int, 4> margins;

 private:
  std::array<int, 256> widths_;
  std::vector<std::unique_ptr<ExcelWorksheetRow>> rows_;
  std::vector<ExcelOfficeDrawingObject> drawings_;
  std::vector<std::array<std::uint16_t, 4>> merged_;  // first row, last row, first column, last column
  std::vector<std::unique_ptr<ExcelWorksheetTable>> tables_;
};
