/*
 * Keeps a worksheet in memory as owned rows of cells, with column widths and merged ranges beside
 * them, until the writer turns it into records. Rows and cells have no gaps: setting a distant
 * cell or row height first creates the missing ones. Positions outside the sheet are ignored or
 * reported as failure, not treated as errors.
 */
#include "writers/excel_worksheet.h"

#include <algorithm>

void ExcelWorksheetRow::ReplaceCell(int column, const ExcelWorksheetCell& cell) {
  if (column >= 0 && column < GetCellCount()) cells_[static_cast<std::size_t>(column)] = cell;
}

bool ExcelWorksheetRow::GetCell(int column, ExcelWorksheetCell* cell) const {
  // The false past the last cell is what ends the cell loop in WriteWorksheet.
  if (column < 0 || column >= GetCellCount()) return false;
  if (cell) *cell = cells_[static_cast<std::size_t>(column)];
  return true;
}

void ExcelWorksheetRow::SetHeight(int twips) { height_ = std::clamp(twips, 0, kMaxHeight); }

bool ExcelWorksheetTable::IsRegular() const {
  // A table counts as regular only once it is closed, the rows begun match the rows stored, and
  // each row has as many cells as the first.
  if (open || rowsBegun != static_cast<int>(rows.size())) return false;
  for (const auto& row : rows)
    if (static_cast<int>(row->cells.size()) != firstRowWidth) return false;
  return true;
}

int ExcelWorksheetTable::Height() const {
  int height = 0;
  for (const auto& row : rows) height += row->height;
  return height;
}

bool ExcelWorksheet::AddRow(std::unique_ptr<ExcelWorksheetRow> row) {
  // The sheet takes ownership of the row; one refused at the limit is destroyed with the argument.
  if (GetRowCount() >= kMaxRows) return false;
  rows_.push_back(std::move(row));
  return true;
}

ExcelWorksheetRow* ExcelWorksheet::GetRow(int index) const {
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return rows_[static_cast<std::size_t>(index)].get();
}

void ExcelWorksheet::AppendCellToLastRow(const ExcelWorksheetCell& cell) {
  if (!rows_.empty()) rows_.back()->AddCell(cell);
}

bool ExcelWorksheet::SetCell(int row, int column, const ExcelWorksheetCell& cell) {
  // On an empty sheet, setting row 2, column 3 creates rows 0 to 2 and puts three default cells in
  // row 2 before the new one.
  if (row < 0 || row >= kMaxRows || column < 0) return false;
  while (GetRowCount() <= row) rows_.push_back(std::make_unique<ExcelWorksheetRow>());
  ExcelWorksheetRow& r = *rows_[static_cast<std::size_t>(row)];
  if (column < r.GetCellCount()) {
    r.ReplaceCell(column, cell);
    return true;
  }
  while (r.GetCellCount() < column && r.GetCellCount() < ExcelWorksheetRow::kMaxCells) r.AddCell(ExcelWorksheetCell());
  r.AddCell(cell);
  return true;
}

bool ExcelWorksheet::GetCell(int row, int column, ExcelWorksheetCell* cell) const {
  const ExcelWorksheetRow* r = GetRow(row);
  return r && r->GetCell(column, cell);
}

bool ExcelWorksheet::SetRowHeight(int row, int twips) {
  if (row < 0 || row >= kMaxRows) return false;
  while (GetRowCount() <= row) rows_.push_back(std::make_unique<ExcelWorksheetRow>());
  rows_[static_cast<std::size_t>(row)]->SetHeight(twips);
  return true;
}

int ExcelWorksheet::GetColumnWidth(int column) const {
  if (column < 0 || column > 255) return 0;
  // A negative entry means no width was set and yields the default, whereas a stored 0 is returned
  // as it is.
  const int w = widths_[static_cast<std::size_t>(column)];
  return w >= 0 ? w : kDefaultColumnWidth;
}

void ExcelWorksheet::WidenColumn(int column, int twips) {
  if (column < 0 || column > 255) return;
  int& w = widths_[static_cast<std::size_t>(column)];
  // Widths only grow, but the first one set is taken even if it is below the default.
  if (w < 0 || w < twips) w = twips;
}

void ExcelWorksheet::AddMergedRange(int firstRow, int lastRow, int firstColumn, int lastColumn) {
  if (lastRow < firstRow || lastColumn < firstColumn || firstColumn < 0 || firstRow < 0 || lastColumn >= 256 ||
      firstColumn >= 256 || lastRow >= kMaxRows)
    return;
  // A range lying inside a recorded one is dropped: after rows 0 to 3 and columns 0 to 3, the
  // range 1 to 2 by 1 to 2 adds nothing. A larger range does not remove the smaller ones it
  // covers.
  for (auto it = merged_.rbegin(); it != merged_.rend(); ++it) {
    const auto& m = *it;
    if (m[0] <= firstRow && m[1] >= lastRow && m[2] <= firstColumn && m[3] >= lastColumn) return;
  }
  merged_.push_back({static_cast<std::uint16_t>(firstRow), static_cast<std::uint16_t>(lastRow),
                     static_cast<std::uint16_t>(firstColumn), static_cast<std::uint16_t>(lastColumn)});
}
