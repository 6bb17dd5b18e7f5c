// Page content on worksheets: a sheet per page (or one for all pages, or
// one per table), a row per paragraph with its text in the column under
// the paragraph's left edge, tables laid on a grid made from their own
// lines, and the cell anchors of drawings.
#include <algorithm>
#include <cstring>

#include "excel_bytes.h"
#include "writers/excel_writer.h"

void ExcelWriter::ClientAnchor::Bytes(std::uint8_t out[18]) const {
  const std::uint16_t v[9] = {flags, colL, dxL, rwT, dyT, colR, dxR, rwB, dyB};
  for (int i = 0; i < 9; ++i) excel_bytes::Put16(out + 2 * i, v[i]);
}

// Replaces sheet_ outright, so an open sheet has to go through CloseSheet first or its content is
// lost.
void ExcelWriter::NewSheet() {
  sheet_ =
      std::make_unique<ExcelWorksheet>(pageWidth_, pageHeight_, leftMargin_, topMargin_, rightMargin_, bottomMargin_);
}

void ExcelWriter::CloseSheet() {
  if (sheet_) sheets_.push_back(std::move(sheet_));
}

// The size and margins are stored first because NewSheet reads them. A sheet still open from the
// page before, as with one sheet for all pages, is carried on.
void ExcelWriter::BeginPage(int width, int height, int leftMargin, int topMargin, int rightMargin, int bottomMargin) {
  pageWidth_ = width, pageHeight_ = height;
  leftMargin_ = leftMargin, topMargin_ = topMargin, rightMargin_ = rightMargin, bottomMargin_ = bottomMargin;
  if (open_) ++page_;
  if (open_ && !sheet_) NewSheet();
}

void ExcelWriter::EndPage(bool /*isLast*/) {
  // Only the height between the margins is added, so pages join without a gap: with height 15840
  // and margins of 1440, page two starts 12960 lower, directly under page one's text area.
  if (oneSheet_)
    yOffset_ += pageHeight_ - bottomMargin_ - topMargin_;
  else if (!sheetPerTable_)
    CloseSheet();
}

// False means the row was dropped, so callers must not go on to fill it. tooManyRows_ keeps the
// notice to a single one.
bool ExcelWriter::AddSheetRow(ExcelWorksheet& sheet, std::unique_ptr<ExcelWorksheetRow> row) {
  if (sheet.AddRow(std::move(row))) return true;
  // Row numbers are 16 bits: the document does not fit a worksheet.
  if (!tooManyRows_) notices_.push_back({page_, "this page's text goes past the 65536 rows a worksheet holds"});
  tooManyRows_ = true;
  return false;
}

// Prepares one of three targets for the WriteText calls that follow: the open table cell, the open
// text box, or a new worksheet row. indent_ is set to the gap that WriteText fills with spaces
// ahead of the first text.
bool ExcelWriter::BeginParagraph(const MSWordParagraphFormat* format) {
  paragraph_.reset();
  spaceWidth_ = indent_ = 0;
  if (!sheet_ || !format) return false;
  const int top = format->top + yOffset_, bottom = format->bottom + yOffset_;
  if (inTable_) {
    // -1 means no paragraph seen yet and -2 means mixed alignments; -2 sticks, since no later
    // alignment equals it.
    if (format->alignment >= 0 && format->alignment <= 3)
      cellAlignment_ = cellAlignment_ == -1 || cellAlignment_ == format->alignment ? format->alignment : -2;
    if (cellText_ && cellText_->GetCount() > 0) cellText_->Append(u"\n", font_);
    if (cellAlignment_ == 0) indent_ = format->leftIndent + format->firstIndent;
    return true;
  }
  if (textBox_) {
    indent_ = std::max(0, format->left - textBox_->GetBox().innerLeft);
    // A line feed breaks the lines of a text box: spreadsheet programs show
    // the text after a carriage return in their own default font, larger
    // than the box was made for, so that the box overflows onto the next.
    if (textBox_->GetTextLength() > 0) textBox_->AppendText(u"\n", font_);
    return true;
  }
  auto row = std::make_unique<ExcelWorksheetRow>();
  row->SetHeight(format->lineSpacing + format->spaceAfter);
  // The row has to exist first: the filler cells below and the text cell from EndParagraph go to
  // the last row.
  if (!AddSheetRow(*sheet_, std::move(row))) return false;
  ClientAnchor anchor;
  if (!ComputeAnchor(*sheet_, format->left, top, format->right, bottom, &anchor)) anchor = ClientAnchor();
  // dxL counts 1024ths of a column, so 512 turns into an indent of half a default column.
  indent_ = anchor.dxL * ExcelWorksheet::kDefaultColumnWidth / 1024;
  // Empty cells fill the columns left of the text: with colL 3 the text becomes the fourth cell.
  for (int i = 0; i < anchor.colL; ++i) sheet_->AppendCellToLastRow(ExcelWorksheetCell());
  return true;
}

// Renders indents and gaps as whole spaces in the current font: an indent of 720 with a space
// width of 120 gives 6. The remainder is dropped, and a width of 0 gives none instead of dividing
// by it.
void ExcelWriter::AppendRichText(ExcelWorksheetRichTextString& target, const char16_t* text) {
  const int lead = spaceWidth_ > 0 ? indent_ / spaceWidth_ : 0;
  const int trail = spaceWidth_ > 0 ? spacing_ / spaceWidth_ : 0;
  if (lead > 0) target.Append(std::u16string(static_cast<std::size_t>(std::min(lead, 65535)), u' ').c_str(), font_);
  if (!target.Append(text, font_)) {
    // The text the page lost, not the spaces standing for its gaps.
    int lost = 0;
    for (const char16_t* c = text; *c; ++c) ++lost;
    leftOut_[page_].characters += lost;
  }
  if (trail > 0) target.Append(std::u16string(static_cast<std::size_t>(std::min(trail, 65535)), u' ').c_str(), font_);
}

void ExcelWriter::WriteText(const char16_t* text) {
  if (!sheet_ || !text) return;
  if (inTable_) {
    if (cellText_) AppendRichText(*cellText_, text);
  } else if (textBox_) {
    AppendRichText(textBox_->Text(), text);
  } else {
    if (!paragraph_) paragraph_ = std::make_unique<ExcelWorksheetRichTextString>();
    AppendRichText(*paragraph_, text);
  }
  // Clearing both keeps the indent to the first text of the paragraph and lets the next
  // SetCharFormat supply a new space width.
  indent_ = spaceWidth_ = 0;
}

void ExcelWriter::EndParagraph(bool /*noBreak*/) {
  if (sheet_ && !textBox_ && !cellText_ && paragraph_ && paragraph_->GetCount() > 0) {
    ExcelWorksheetCell cell;
    cell.content = AddSharedString(std::move(paragraph_));
    sheet_->AppendCellToLastRow(cell);
  }
  paragraph_.reset();
}

// The table is only collected here and placed later by PlaceTables, so it stores its page and its
// shifted top; page_ and yOffset_ may have moved on by then.
void ExcelWriter::BeginTable(int left, int top) {
  if (!sheet_) return;
  inTable_ = true;
  table_ = std::make_unique<ExcelWorksheetTable>();
  table_->left = left, table_->top = top + yOffset_;
  table_->page = page_;
}

void ExcelWriter::BeginRow() {
  if (!sheet_ || !table_) return;
  table_->open = std::make_unique<ExcelWorksheetTableRow>();
  ++table_->rowsBegun;
}

void ExcelWriter::BeginCell() {
  cellText_ = std::make_unique<ExcelWorksheetRichTextString>();
  cellAlignment_ = -1;
}

// The entry takes the text over, and the cell state is reset even if no table is open.
// firstRowWidth grows only until a second row begins.
void ExcelWriter::EndCell(const MSWordTableCell* cell) {
  if (sheet_ && table_ && cell) {
    if (table_->open) {
      TableCellEntry entry;
      entry.cell = *cell;
      entry.text = std::move(cellText_);
      entry.alignment = cellAlignment_;
      table_->open->cells.push_back(std::move(entry));
    }
    if (table_->rowsBegun == 1) ++table_->firstRowWidth;
  }
  cellText_.reset();
  cellAlignment_ = -1;
}

void ExcelWriter::EndRow(int rowHeight, bool /*isLastRow*/) {
  if (!sheet_ || !table_ || !table_->open) return;
  table_->open->height = rowHeight;
  table_->rows.push_back(std::move(table_->open));
}

void ExcelWriter::EndTable() {
  if (sheet_ && table_) {
    if (!table_->IsRegular()) {
      // Rows of different lengths cannot take the spans of the first row;
      // they are placed as they are so that their text is kept.
      if (table_->open && !table_->open->cells.empty()) table_->rows.push_back(std::move(table_->open));
      table_->open.reset();
      for (auto& row : table_->rows)
        for (TableCellEntry& entry : row->cells) entry.cell.rowSpan = entry.cell.colSpan = 1;
      table_->irregular = true;
    }
    if (!table_->rows.empty()) sheet_->AddTable(std::move(table_));
  }
  table_.reset();
  cellText_.reset();
  inTable_ = false;
  // The next table needs a sheet at once, so one is opened here rather than at the next page. The
  // + 1 counts the open sheet: with 9999 closed, the open one is the 10000th and stays in use.
  if (sheetPerTable_ && sheet_) {
    // Past the worksheets a workbook holds, the tables share the last one.
    if (static_cast<int>(sheets_.size()) + 1 < kMostWorksheets) {
      CloseSheet();
      NewSheet();
    } else if (!sheetsShared_) {
      sheetsShared_ = true;
      notices_.push_back({page_,
                          "a workbook holds at most 10000 worksheets, one for each table: "
                          "the tables from here on share the last one"});
    }
  }
}

// Converts a rectangle in page coordinates to cells: columns with offsets in 1024ths of their
// width, rows with offsets in 256ths of their height. Returns false, leaving out untouched, when
// an edge lies below row index 65535. Widths and heights are read from the sheet as it is now, so
// later changes to them make the result stale.
bool ExcelWriter::ComputeAnchor(const ExcelWorksheet& sheet, int left, int top, int right, int bottom,
                                ClientAnchor* out) const {
  ClientAnchor a;
  long long x1 = static_cast<long long>(left) - leftMargin_, x2 = static_cast<long long>(right) - leftMargin_;
  long long y1 = static_cast<long long>(top) - topMargin_, y2 = static_cast<long long>(bottom) - topMargin_;
  // A rectangle starting before the margin is pushed right with its width kept: -100 to 500
  // becomes 0 to 600. x2 has to be changed before x1 is cleared.
  if (x1 < 0) x2 -= x1, x1 = 0;
  if (y1 < 0) y2 -= y1, y1 = 0;
  if (x2 < 0) x2 = 0;
  if (y2 < 0) y2 = 0;
  const int rows = sheet.GetRowCount();
  // Below the existing rows a height of 300 is assumed: 450 past the end is one row further, at
  // offset 150 * 256 / 300 = 128.
  const auto placeY = [&](long long y, long long* row, long long* offset) {
    long long start = 0;
    for (int r = 0; r < rows; ++r) {
      const int h = sheet.GetRow(r)->GetHeight();
      // A row of height 0 cannot pass this test, so the division by h is not reached for it.
      if (y >= start && y < start + h) {
        *row = r, *offset = (y - start) * 256 / h;
        return;
      }
      start += h;
    }
    *row = rows + (y - start) / 300, *offset = ((y - start) % 300) * 256 / 300;
  };
  long long rwT, dyT, rwB, dyB;
  placeY(y1, &rwT, &dyT);
  placeY(y2, &rwB, &dyB);
  const auto placeX = [&](long long x, int* column, int* offset) {
    long long start = 0;
    for (int c = 0; c < 256; ++c) {
      int w = sheet.GetColumnWidth(c);
      if (w <= 0) w = ExcelWorksheet::kDefaultColumnWidth;
      if (x >= start && x < start + w) {
        *column = c, *offset = static_cast<int>((x - start) * 1024 / w);
        return true;
      }
      start += w;
    }
    return false;
  };
  int colL = 0, dxL = 0, colR = 0, dxR = 0;
  // If either edge lies past the 256 columns, the anchor becomes the full width of the last
  // column.
  if (!placeX(x1, &colL, &dxL) || !placeX(x2, &colR, &dxR)) colL = colR = 255, dxL = 0, dxR = 1023;
  if (rwT > 65535 || rwB > 65535) return false;
  a.flags = 0x0003;
  a.colL = static_cast<std::uint16_t>(colL), a.dxL = static_cast<std::uint16_t>(dxL);
  a.colR = static_cast<std::uint16_t>(colR), a.dxR = static_cast<std::uint16_t>(dxR);
  a.rwT = static_cast<std::uint16_t>(rwT), a.dyT = static_cast<std::uint16_t>(dyT);
  a.rwB = static_cast<std::uint16_t>(rwB), a.dyB = static_cast<std::uint16_t>(dyB);
  if (out) *out = a;
  return true;
}

// Returns the column whose left edge is closest to x; on a tie the left one wins. With edges at 0,
// 1000 and 2500, a target of 1800 gives column 2. For a cell's right edge the result is the first
// column after the cell.
int ExcelWriter::NearestColumn(const ExcelWorksheet& sheet, int x) const {
  const long long target = std::max(0LL, static_cast<long long>(x) - leftMargin_);
  long long edge = 0, bestDistance = -1;
  int best = 0;
  for (int c = 0; c < 256; ++c) {
    const long long d = std::llabs(edge - target);
    if (bestDistance < 0 || d < bestDistance) best = c, bestDistance = d;
    int w = sheet.GetColumnWidth(c);
    edge += w > 0 ? w : ExcelWorksheet::kDefaultColumnWidth;
  }
  return best;
}

// The same search over row tops. Positions at or past the end of the last row are counted on in
// rows of 300: four rows totalling 1200 and a target of 1900 give 4 + 700 / 300 = 6. The cap keeps
// the result inside an int.
int ExcelWriter::NearestRow(const ExcelWorksheet& sheet, int y) const {
  const long long target = std::max(0LL, static_cast<long long>(y) - topMargin_);
  long long total = 0;
  for (int r = 0; r < sheet.GetRowCount(); ++r) total += sheet.GetRow(r)->GetHeight();
  if (target >= total)
    return static_cast<int>(std::min<long long>(sheet.GetRowCount() + (target - total) / 300, 1 << 30));
  long long edge = 0, bestDistance = -1;
  int best = 0;
  for (int r = 0; r < sheet.GetRowCount(); ++r) {
    const long long d = std::llabs(edge - target);
    if (bestDistance < 0 || d < bestDistance) best = r, bestDistance = d;
    edge += sheet.GetRow(r)->GetHeight();
  }
  return best;
}

// Gives the sheet column widths and row heights that make its grid lines coincide with the tables'
// lines. It has to run before PlaceTableInGrid, which finds cells by the nearest edge in those
// widths and heights.
void ExcelWriter::BuildGrid(ExcelWorksheet& sheet) {
  if (!gridFromTables_ || sheet.GetTableCount() == 0) return;
  struct Extent {
    long long start, end;
  };
  std::vector<Extent> extents;
  long long bottomLimit = topMargin_;
  for (int t = 0; t < sheet.GetTableCount(); ++t) {
    const ExcelWorksheetTable& table = *sheet.GetTable(t);
    extents.push_back({table.top, static_cast<long long>(table.top) + table.Height()});
    bottomLimit = std::max(bottomLimit, extents.back().end);
  }
  for (std::size_t i = 0; i < extents.size(); ++i) {
    if (extents[i].end <= extents[i].start) continue;
    for (std::size_t j = i + 1; j < extents.size(); ++j) {
      if (extents[j].end <= extents[j].start) continue;
      // Tables that overlap or touch vertically become one extent; the absorbed one is set to 0,
      // 0, which the end <= start tests skip.
      if (std::max(extents[i].start, extents[j].start) <= std::min(extents[i].end, extents[j].end)) {
        extents[i] = {std::min(extents[i].start, extents[j].start), std::max(extents[i].end, extents[j].end)};
        extents[j] = {0, 0};
      }
    }
  }
  std::vector<long long> rows, columns;
  // Lines every 300 keep ordinary rows between the tables. Those inside a table or closer than 150
  // to it are left out to avoid thin rows: for a table from 1000 to 2000, 900 and 2100 go while
  // 600 and 2400 stay.
  for (long long y = static_cast<long long>(topMargin_) + 300; y < bottomLimit; y += 300) {
    bool keep = true;
    for (const Extent& e : extents) {
      if (e.end <= e.start) continue;
      if ((y > e.start - 150 && y < e.end) || (y > e.end && y < e.end + 150)) keep = false;
    }
    if (keep) rows.push_back(y);
  }
  for (int t = 0; t < sheet.GetTableCount(); ++t) {
    const ExcelWorksheetTable& table = *sheet.GetTable(t);
    long long y = table.top;
    for (const auto& row : table.rows) {
      rows.push_back(y);
      y += row->height;
    }
    rows.push_back(y);
    if (table.rows.empty() || table.rows[0]->cells.empty()) continue;
    // Every cell's left and right: cells set apart (a table whose columns of
    // text have unruled gaps between them) need their own left edges, or a
    // cell would reach from one boundary to the same and lose its text.
    for (const TableCellEntry& entry : table.rows[0]->cells) {
      columns.push_back(static_cast<long long>(table.left) + entry.cell.left);
      columns.push_back(static_cast<long long>(table.left) + entry.cell.right);
    }
  }
  for (auto* list : {&rows, &columns}) {
    std::sort(list->begin(), list->end());
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
  // With too many lines for a worksheet the sheet keeps the widths and heights it has, and cells
  // settle on the nearest of those.
  if (columns.size() >= 256 || rows.size() >= 65536) return;
  long long previous = leftMargin_;
  int column = 0;
  for (long long b : columns) {
    // Boundaries left of the margin collapse onto it and give no column. With the margin at 1000
    // and lines at 1400 and 2900, column 0 is the 400 gap and column 1 is 1500 wide.
    b = std::max(b, previous);
    const long long d = b - previous;
    if (d > 0) sheet.WidenColumn(column++, static_cast<int>(std::min<long long>(d, 1 << 30)));
    previous = b;
  }
  previous = topMargin_;
  int row = 0;
  for (long long b : rows) {
    b = std::max(b, previous);
    const long long d = b - previous;
    if (d > 0) sheet.SetRowHeight(row++, static_cast<int>(std::min<long long>(d, 1 << 30)));
    previous = b;
  }
}

// Takes the text out of entry, so it can serve a cell only once. content becomes a shared string
// index for text or -2 for a value held in number, and otherwise keeps its default.
ExcelWorksheetCell ExcelWriter::MakeTableCellContent(TableCellEntry& entry) {
  static const int kAlignment[4] = {1, 2, 3, 5};
  const int code = entry.alignment >= 0 && entry.alignment <= 3 ? kAlignment[entry.alignment] : 0;
  ExcelWorksheetCell cell;
  std::uint16_t font = 0;
  if (entry.text && entry.text->GetCount() > 0) {
    std::u16string format;
    double value = 0;
    std::int32_t rk = 0;
    if (entry.text->RecognizeNumber(&font, &format, &rk, &value)) {
      cell.content = -2;
      cell.number = value;
      cell.format = AddNumberFormat(format);
      entry.text.reset();
    } else {
      font = entry.text->GetFirstFont();
      cell.content = AddSharedString(std::move(entry.text));
    }
  }
  cell.xf = static_cast<std::uint16_t>(MakeXf(font, cell.format, code, false, &entry));
  return cell;
}

// Places a cell on the grid rectangle nearest to its edges, rows r1 up to but not including r2 and
// columns c1 up to but not including c2. Cells that do not fit are counted in leftOut for the
// table's page.
void ExcelWriter::PlaceTableInGrid(ExcelWorksheet& sheet, ExcelWorksheetTable& table) {
  int& leftOut = leftOut_[table.page].cells;
  if (NearestColumn(sheet, table.left) > 255 || NearestRow(sheet, table.top) > 65535) {
    for (const auto& row : table.rows) leftOut += static_cast<int>(row->cells.size());
    return;
  }
  long long y = table.top;
  const int rowCount = static_cast<int>(table.rows.size());
  for (int r = 0; r < rowCount; ++r) {
    ExcelWorksheetTableRow& row = *table.rows[static_cast<std::size_t>(r)];
    const long long y2 = y + row.height;
    const int cellCount = static_cast<int>(row.cells.size());
    int lastColumn = -1;
    for (int k = 0; k < cellCount; ++k) {
      TableCellEntry& entry = row.cells[static_cast<std::size_t>(k)];
      int c1 = NearestColumn(sheet, table.left + entry.cell.left);
      const int r1 = NearestRow(sheet, static_cast<int>(y));
      int c2 = NearestColumn(sheet, table.left + entry.cell.right);
      int r2 = NearestRow(sheet, static_cast<int>(y2));
      if (table.irregular) {
        // One cell per column, left to right, so that no text is lost.
        c1 = std::max(c1, lastColumn + 1);
        c2 = c1 + 1, r2 = std::max(r2, r1 + 1);
        r2 = r1 + 1;
        lastColumn = c1;
      }
      if (c1 > 255 || c2 > 256 || r1 > 65535 || r2 > 65536) {
        leftOut += cellCount - k;
        break;
      }
      int rowSpan = std::max(1, entry.cell.rowSpan), colSpan = std::max(1, entry.cell.colSpan);
      // A span that runs past the table is treated as a single cell.
      if (r + rowSpan > rowCount || k + colSpan > cellCount) rowSpan = colSpan = 1;
      if (rowSpan > 1 || colSpan > 1) {
        // The far corner cell of the span supplies the right edge, and the heights of the further
        // rows are added for the bottom: rowSpan 2 at row 1 adds the height of row 2.
        const int rr = r + rowSpan - 1, kk = k + colSpan - 1;
        const ExcelWorksheetTableRow& far = *table.rows[static_cast<std::size_t>(rr)];
        if (kk < static_cast<int>(far.cells.size())) {
          c2 = NearestColumn(sheet, table.left + far.cells[static_cast<std::size_t>(kk)].cell.right);
          long long bottom = y2;
          for (int i = r + 1; i <= rr; ++i) bottom += table.rows[static_cast<std::size_t>(i)]->height;
          r2 = NearestRow(sheet, static_cast<int>(bottom));
          if (c2 > 256 || r2 > 65536) {
            ++leftOut;
            continue;
          }
        }
      }
      if (c1 >= c2 || r1 >= r2) {
        // Squeezed between two grid lines: only a cell with text is a loss.
        if (entry.text && entry.text->GetCount() > 0) ++leftOut;
        continue;
      }
      // Called only after the checks above, since it takes the text. cover has the same XF without
      // content, so borders and fill reach over the whole merged area.
      const ExcelWorksheetCell content = MakeTableCellContent(entry);
      ExcelWorksheetCell cover = content;
      cover.content = -1, cover.number = 0;
      for (int i = r1; i < r2; ++i)
        for (int j = c1; j < c2 && j < 256; ++j) {
          ExcelWorksheetCell existing;
          if (sheet.GetCell(i, j, &existing) && !existing.IsEmpty()) continue;
          sheet.SetCell(i, j, i == r1 && j == c1 ? content : cover);
        }
      if (c2 - c1 > 1 || r2 - r1 > 1) sheet.AddMergedRange(r1, r2 - 1, c1, std::min(c2, 256) - 1);
    }
    y = y2;
  }
}

// Appends the table below the rows present, for sheets whose grid is not made from the tables.
// Blank rows first bring the row count up to the anchor's row, so that the table keeps its
// distance from the text above; on a sheet that is already longer it follows the last row.
void ExcelWriter::PlaceTableInFlow(ExcelWorksheet& sheet, ExcelWorksheetTable& table) {
  ClientAnchor anchor;
  if (!ComputeAnchor(sheet, table.left, table.top, table.left, table.top, &anchor)) return;
  // A refused row has to end the method, as the count would no longer grow and the loop would not
  // finish.
  while (sheet.GetRowCount() < anchor.rwT)
    if (!AddSheetRow(sheet, std::make_unique<ExcelWorksheetRow>())) return;
  // Half a row or more of remaining offset becomes a spacer row: 192 of 256 gives 300 * 192 / 256
  // = 225.
  if (anchor.dyT >= 128) {
    auto row = std::make_unique<ExcelWorksheetRow>();
    row->SetHeight(300 * anchor.dyT / 256);
    if (!AddSheetRow(sheet, std::move(row))) return;
  }
  for (auto& tableRow : table.rows) {
    if (!AddSheetRow(sheet, std::make_unique<ExcelWorksheetRow>())) return;
    ExcelWorksheetRow& row = *sheet.GetRow(sheet.GetRowCount() - 1);
    // Worked out again for each row, because the WidenColumn calls below can move the columns.
    ComputeAnchor(sheet, table.left, table.top, table.left, table.top, &anchor);
    for (int i = 0; i < anchor.colL; ++i) row.AddCell(ExcelWorksheetCell());
    int w = sheet.GetColumnWidth(anchor.colL);
    if (w <= 0) w = ExcelWorksheet::kDefaultColumnWidth;
    // 40960 is 40 * 1024, so the test asks for a gap of at least 40: for w 1280 the limit is 32,
    // and 32 * 1280 / 1024 = 40. Such a gap gets a column of its own in front of the table.
    if (anchor.dxL >= 40960 / w) {
      row.AddCell(ExcelWorksheetCell());
      sheet.WidenColumn(anchor.colL, anchor.dxL * w / 1024);
    }
    row.SetHeight(tableRow->height);
    const int r = sheet.GetRowCount() - 1;
    for (TableCellEntry& entry : tableRow->cells) {
      const int column = row.GetCellCount();
      ExcelWorksheetCell cell = MakeTableCellContent(entry);
      if (cell.content >= 0) {
        cell.format = 0;
        // A text cell covered by an earlier merged range takes the number format of that range's
        // top left cell; other text cells keep 0.
        for (int m = 0; m < sheet.GetMergedRangeCount(); ++m) {
          const auto& range = sheet.GetMergedRange(m);
          if (range[0] <= r && r <= range[1] && range[2] <= column && column <= range[3] &&
              !(range[0] == r && range[2] == column)) {
            ExcelWorksheetCell topLeft;
            if (sheet.GetCell(range[0], range[2], &topLeft)) cell.format = topLeft.format;
            break;
          }
        }
      }
      sheet.WidenColumn(column, entry.cell.right - entry.cell.left);
      if (entry.cell.rowSpan > 1 || entry.cell.colSpan > 1)
        sheet.AddMergedRange(r, r + std::max(1, entry.cell.rowSpan) - 1, column,
                             column + std::max(1, entry.cell.colSpan) - 1);
      if (!row.AddCell(cell)) ++leftOut_[table.page].cells;
    }
  }
}

void ExcelWriter::PlaceTables(ExcelWorksheet& sheet) {
  if (gridFromTables_) {
    for (int t = 0; t < sheet.GetTableCount(); ++t) PlaceTableInGrid(sheet, *sheet.GetTable(t));
    return;
  }
  const int savedLeft = leftMargin_, savedTop = topMargin_;
  for (int t = 0; t < sheet.GetTableCount(); ++t) {
    ExcelWorksheetTable& table = *sheet.GetTable(t);
    // The table's own corner serves as the margin, so ComputeAnchor anchors it at the first row
    // and column. The page margins are restored after the loop for later anchors.
    if (sheetPerTable_) leftMargin_ = table.left, topMargin_ = table.top;
    PlaceTableInFlow(sheet, table);
  }
  leftMargin_ = savedLeft, topMargin_ = savedTop;
}
