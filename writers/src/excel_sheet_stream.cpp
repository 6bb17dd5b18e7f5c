// One worksheet substream: settings, column widths, rows of cells in blocks
// of 32 with their DBCELL index, drawings, merged ranges and the window.
#include <algorithm>
#include <cmath>

#include "excel_bytes.h"
#include "writers/excel_writer.h"
#include "writers/paper_size.h"

using namespace excel_bytes;

// Rounds to the nearest unit: 1440 twips give 3314.2, stored as 3314. Both ends are clamped before
// the cast, since converting an out-of-range double to a 16-bit integer is undefined.
std::uint16_t ExcelWriter::ColumnWidthUnits(int twips) {
  const double units = std::floor(twips * 524288.0 / 227800.0 + 0.5);
  if (units >= 65535) return 65535;
  return units <= 0 ? 0 : static_cast<std::uint16_t>(units);
}

// Called twice per sheet, first as a placeholder and then with real offsets. The body length
// depends on rowCount alone: 70 rows make 3 blocks and 16 + 3 * 4 = 28 bytes both times, which is
// what lets the second copy overwrite the first.
void ExcelWriter::WriteIndex(ExcelWorksheet& sheet, int rowCount) {
  std::vector<std::uint8_t> body;
  Add32(body, 0), Add32(body, 0), Add32(body, static_cast<std::uint32_t>(rowCount));
  Add32(body, sheet.defColWidthOffset);
  const int blocks = (rowCount + 31) / 32;
  for (int b = 0; b < blocks; ++b)
    Add32(body,
          b < static_cast<int>(sheet.dbCellOffsets.size()) ? sheet.dbCellOffsets[static_cast<std::size_t>(b)] : 0);
  WriteRecord(0x020B, body);
}

void ExcelWriter::WriteWorksheet(ExcelWorksheet& sheet, bool selected) {
  const int rowCount = sheet.GetRowCount();
  // BuildWorkbookStream later copies this offset into the sheet's entry in the globals. Clearing
  // the block offsets makes the first WriteIndex write zeros for them.
  sheet.bofOffset = GetStreamSize();
  sheet.defColWidthOffset = 0;
  sheet.dbCellOffsets.clear();
  WriteBof(0x0010);
  sheet.indexOffset = GetStreamSize();
  WriteIndex(sheet, rowCount);
  WriteShortRecord(0x000D, 1);
  WriteShortRecord(0x000C, 100);
  WriteShortRecord(0x000F, 1);
  WriteShortRecord(0x0011, 0);
  std::vector<std::uint8_t> delta;
  AddDouble(delta, 0.001);
  WriteRecord(0x0010, delta);
  WriteShortRecord(0x005F, 1);
  WriteShortRecord(0x002A, 0);
  WriteShortRecord(0x002B, 0);
  WriteShortRecord(0x0082, 1);
  WriteRecord(0x0080, std::vector<std::uint8_t>(8, 0));
  WriteRecord(0x0225, std::vector<std::uint8_t>{0x01, 0x00, 0x2C, 0x01});
  WriteShortRecord(0x0081, 0x04C1);
  WriteEmptyRecord(0x0014);
  WriteEmptyRecord(0x0015);
  WriteShortRecord(0x0083, 0);
  WriteShortRecord(0x0084, 0);
  const int margins[4] = {leftMargin_, rightMargin_, topMargin_, bottomMargin_};
  for (int i = 0; i < 4; ++i) {
    std::vector<std::uint8_t> m;
    // Margins are kept in twips and stored in inches, so 1440 becomes 1.0. The array order left,
    // right, top, bottom matches the consecutive record ids.
    AddDouble(m, margins[i] / 1440.0);
    WriteRecord(static_cast<std::uint16_t>(0x0026 + i), m);
  }
  bool landscape = false;
  const int paper = LookupPaperSize(pageWidth_, pageHeight_, &landscape);
  std::vector<std::uint8_t> setup;
  Add16(setup, paper > 0 ? static_cast<unsigned>(paper) : 0), Add16(setup, paper > 0 ? 100 : 0);
  Add16(setup, 0), Add16(setup, 1), Add16(setup, 1);
  Add16(setup, paper > 0 ? (landscape ? 0x0000 : 0x0002) : 0x0006);
  Add16(setup, 600), Add16(setup, 600);
  AddDouble(setup, 0.0), AddDouble(setup, 0.0);
  Add16(setup, 1);
  WriteRecord(0x00A1, setup);
  // Taken just before the record is written, so that the second WriteIndex can point at it.
  sheet.defColWidthOffset = GetStreamSize();
  WriteShortRecord(0x0055, 8);

  // Column widths in runs of equal width.
  int runStart = -1;
  unsigned runUnits = 0;
  // Writes the open run as columns runStart to last, inclusive, and marks it closed; with no run
  // open it does nothing.
  const auto endRun = [&](int last) {
    if (runStart < 0) return;
    std::vector<std::uint8_t> body;
    Add16(body, static_cast<unsigned>(runStart)), Add16(body, static_cast<unsigned>(last));
    Add16(body, runUnits), Add16(body, 15), Add16(body, 0x0002), Add16(body, 0);
    WriteRecord(0x007D, body);
    runStart = -1;
  };
  for (int c = 0; c < 256; ++c) {
    const int width = sheet.GetColumnWidth(c);
    // A column without a width ends the run and gets no record, so it is not covered by its
    // neighbours' width.
    if (width <= 0) {
      endRun(c - 1);
      continue;
    }
    const unsigned units = ColumnWidthUnits(width);
    // Units are compared, not twips, so widths that round to the same unit share a record. With
    // columns 0 to 2 at 1440 twips and column 3 at 2880, the run 0 to 2 is written when c is 3.
    if (runStart >= 0 && units != runUnits) endRun(c - 1);
    if (runStart < 0) runStart = c, runUnits = units;
  }
  endRun(255);

  for (int first = 0; first < rowCount; first += 32) {
    const int last = std::min(rowCount, first + 32);
    // The row records of a block all come before its first cell; the offset arithmetic below
    // relies on this layout.
    for (int r = first; r < last; ++r) {
      ExcelWorksheetRow& row = *sheet.GetRow(r);
      row.rowOffset = GetStreamSize();
      std::vector<std::uint8_t> body;
      Add16(body, static_cast<unsigned>(r)), Add16(body, 0), Add16(body, static_cast<unsigned>(row.GetCellCount()));
      Add16(body, static_cast<unsigned>(row.GetHeight())), Add16(body, 0), Add16(body, 0);
      Add16(body, 0x0140), Add16(body, 0x000F);
      WriteRecord(0x0208, body);
    }
    for (int r = first; r < last; ++r) {
      ExcelWorksheetRow& row = *sheet.GetRow(r);
      row.firstCellOffset = GetStreamSize();
      ExcelWorksheetCell cell;
      for (int c = 0; row.GetCell(c, &cell); ++c) {
        std::vector<std::uint8_t> body;
        Add16(body, static_cast<unsigned>(r)), Add16(body, static_cast<unsigned>(c)), Add16(body, cell.xf);
        // Content -1 is a cell without a value, written only if it has a format of its own; -2 is
        // a number; other values are shared string indexes from AddSharedString.
        if (cell.content == -1) {
          if (cell.xf != 0) WriteRecord(0x0201, body);
        } else if (cell.content == -2) {
          AddDouble(body, cell.number);
          WriteRecord(0x0203, body);
        } else {
          Add32(body, static_cast<std::uint32_t>(cell.content));
          WriteRecord(0x00FD, body);
        }
      }
    }
    sheet.dbCellOffsets.push_back(GetStreamSize());
    std::vector<std::uint8_t> body;
    // Distance back from this DBCELL record to the block's first row record.
    Add32(body, GetStreamSize() - sheet.GetRow(first)->rowOffset);
    // A row record takes 4 header and 16 body bytes, so the reference starts just behind the first
    // one. Each entry is then the distance from the previous row's first cell. In a block of two
    // rows the first entry is 20, the size of the second row record, and the second is the size of
    // row one's cells.
    std::uint32_t reference = sheet.GetRow(first)->rowOffset + 20;
    for (int r = first; r < last; ++r) {
      const std::uint32_t offset = sheet.GetRow(r)->firstCellOffset;
      Add16(body, offset - reference);
      reference = offset;
    }
    WriteRecord(0x00D7, body);
  }

  WriteDrawings(sheet);
  // The INDEX record again, now with the offsets it points to; it has the
  // length of its placeholder.
  const std::size_t end = stream_.size();
  WriteIndex(sheet, rowCount);
  // The new INDEX was appended at the end; it is copied over the placeholder and the tail is cut
  // off, so offsets recorded earlier stay valid.
  std::copy(stream_.begin() + static_cast<std::ptrdiff_t>(end), stream_.end(),
            stream_.begin() + static_cast<std::ptrdiff_t>(sheet.indexOffset));
  stream_.resize(end);

  const int ranges = sheet.GetMergedRangeCount();
  // Each record carries its own count: 2000 ranges become records of 1026 and 974. A full one has
  // 2 + 1026 * 8 = 8210 bytes.
  for (int start = 0; start < ranges; start += 1026) {
    const int count = std::min(1026, ranges - start);
    std::vector<std::uint8_t> body;
    Add16(body, static_cast<unsigned>(count));
    for (int i = start; i < start + count; ++i)
      for (std::uint16_t v : sheet.GetMergedRange(i)) Add16(body, v);
    WriteRecord(0x00E5, body);
  }
  std::vector<std::uint8_t> window;
  Add16(window, selected ? 0x06B6 : 0x00B6), Add16(window, 0), Add16(window, 0), Add16(window, 64);
  window.resize(18, 0);
  WriteRecord(0x023E, window);
  WriteRecord(0x001D, std::vector<std::uint8_t>{3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
  WriteEmptyRecord(0x000A);
}
