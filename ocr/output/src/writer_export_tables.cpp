// Pictures and tables in the writer export: pictures cut from the page
// image, tables written cell by cell (tables with merged cells first laid on
// the regular grid of their cell edges).
#include <algorithm>
#include <memory>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_encoding.h"
#include "ocr/model/page.h"
#include "ocr/model/page_result_cache.h"
#include "ocr/model/reading_order.h"
#include "ocr/model/region_table.h"
#include "ocr/output/writer_export.h"
#include "writer_export_numbers.h"

namespace ocr {

namespace {

using output_internal::Trunc;

// The image coding of a settings image format and the writers' code for it.
struct PictureCoding {
  int32_t encoding;
  int32_t writerFormat;
};

// On false, coding is left as it was and ExportPicture gives up with -1.
bool CodingFor(int32_t imageFormat, PictureCoding& coding) {
  switch (imageFormat) {
    case 0:
      coding = {kEncodePng, kPicturePng};
      return true;
    case 1:
      coding = {kEncodeJpeg, kPictureJpeg};
      return true;
    case 2:
      coding = {kEncodeGif, kPictureGif};
      return true;
    case 4:
      coding = {kEncodeBmp, kPictureDib};
      return true;
    default:
      // TIFF (3) has no picture code in the writers, so no writer could
      // show it.
      return false;
  }
}

}  // namespace

// Cuts the region out of the page image, encodes it and places it at the region's box. Every
// failure returns before the writer is touched, so no half-made picture reaches the output.
int32_t OEXCELCreator::ExportPicture(PageRegion* region, OPage* page) {
  if (region == nullptr || page == nullptr || !writerHolder.writer) return -1;
  OImage* image = page->image;
  if (image == nullptr) return -1;
  // A swapped image has to be loaded through the document's cache before its pixels are copied;
  // without a document, a cache or a successful load there is no picture.
  if (image->swapped) {
    PageResultCache* cache = page->document ? page->document->pageResultCache.get() : nullptr;
    if (cache == nullptr || !cache->LoadPage(image)) return -1;
  }
  PictureCoding coding{};
  if (!CodingFor(settings.value1, coding)) return -1;
  const ORectD& box = region->box;
  const double dpiX = page->GetDpiX();
  const double dpiY = page->GetDpiY();
  ORect rect;
  // Inches become pixel positions, rounded and then counted from zero: 1.0 inch at 300 dpi gives
  // 299. An edge at 0 gives -1, which the cut below brings back to 0.
  rect.left = Trunc(box.left * dpiX + 0.5) - 1;
  rect.top = Trunc(dpiY * box.top + 0.5) - 1;
  rect.right = Trunc(box.right * dpiX + 0.5) - 1;
  rect.bottom = Trunc(box.bottom * dpiY + 0.5) - 1;
  // A region reaching past the image is cut at its edges; one with nothing
  // of the image inside gives no picture.
  ORect bounds;
  bounds.top = 0;
  bounds.left = 0;
  // Right and bottom are inclusive, so the last column is width - 1.
  bounds.right = image->width - 1;
  bounds.bottom = image->height - 1;
  ORect::Intersect(rect, bounds);
  if (!ORect::IsValid(rect)) return -1;
  OWinImage part(page->document);
  if (!part.CopyRect(rect, *image)) return -1;
  std::vector<uint8_t> bytes;
  ImageEncodeParams params;
  // A quality outside 1 to 100 counts as 100.
  params.jpegQuality = settings.imageQuality >= 1 && settings.imageQuality <= 100 ? settings.imageQuality : 100;
  OWinImageSource source;
  if (source.EncodeImage(&part, bytes, coding.encoding, &params) != 0 || bytes.empty()) return -1;
  size_t skip = 0;
  if (coding.writerFormat == kPictureDib) {
    // The writers take a bitmap as its information block and pixels, without
    // the file header.
    if (bytes.size() <= 14) return -1;
    // The check above leaves at least one byte after the skipped header, so dataLength stays
    // positive.
    skip = 14;
  }
  MSWordPicture picture;
  // The place on the page is in twips (1440 to the inch) and comes from the uncut box, not from
  // the pixel rectangle.
  picture.left = Trunc(box.left * 1440.0);
  picture.top = Trunc(box.top * 1440.0);
  picture.right = Trunc(box.right * 1440.0);
  picture.bottom = Trunc(box.bottom * 1440.0);
  picture.pixelWidth = part.width / 2;
  picture.pixelHeight = part.height / 2;
  picture.format = coding.writerFormat;
  // Points into bytes, which must stay alive and unchanged until InsertPicture returns. The skip
  // is taken off the length as well.
  picture.data = bytes.data() + skip;
  picture.dataLength = static_cast<int>(bytes.size() - skip);
  picture.transparentColor = kNoColor;
  picture.zOrder = 1;
  writerHolder.writer->SetLineStyle(0, 0, 0, 0, 0, false, 0, 0x10000);
  writerHolder.writer->InsertPicture(&picture, nullptr);
  return 0;
}

// Decides in ExportTable whether the table is laid on a regular grid first; spans of 1 don't count
// as merged.
bool HasMergedCells(const RegionTable& table) {
  for (const RegionTableRow& row : table.rows)
    for (const RegionTableCell& cell : row.cells)
      if (cell.columnSpan > 1 || cell.rowSpan > 1) return true;
  return false;
}

// Gathers the left and top of all cells, the right end of each row and the bottoms of the last
// row; inner right edges are taken to be the next cell's left. Rows split at 0, 1, 3 and 0, 1, 2,
// 3 give xEdges 0, 1, 2, 3, so three columns.
void CollectGridLines(const RegionTable& table, std::vector<double>& xEdges, std::vector<double>& yEdges) {
  xEdges.clear();
  yEdges.clear();
  for (const RegionTableRow& row : table.rows) {
    for (const RegionTableCell& cell : row.cells) {
      xEdges.push_back(cell.thirdBox.left);
      yEdges.push_back(cell.thirdBox.top);
    }
    if (!row.cells.empty()) xEdges.push_back(row.cells.back().thirdBox.right);
  }
  if (!table.rows.empty())
    for (const RegionTableCell& cell : table.rows.back().cells) yEdges.push_back(cell.thirdBox.bottom);
  for (std::vector<double>* edges : {&xEdges, &yEdges}) {
    // std::unique removes only neighbours that are equal, so the edges must be sorted first. The
    // comparison is exact: edges that differ slightly remain two grid lines.
    std::sort(edges->begin(), edges->end());
    edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
  }
}

// Builds one cell for each pair of neighbouring edges: four xEdges and three yEdges give two rows
// of three cells. Entries are appended to the creator's cellRegionIndex, so the caller must have
// emptied it.
void RebuildTableOnGrid(const std::vector<double>& xEdges, const std::vector<double>& yEdges, OEXCELCreator& creator,
                        RegionTable& grid, const RegionTable& source) {
  grid.firstBox = source.firstBox;
  grid.secondBox = source.secondBox;
  grid.background = source.background;
  grid.widestRow = source.widestRow;
  grid.gridHeight = source.gridHeight;
  grid.skewAngle = source.skewAngle;
  grid.defaultVerticalInset = source.defaultVerticalInset;
  grid.defaultHorizontalInset = source.defaultHorizontalInset;
  grid.columnPositions = source.columnPositions;
  grid.rowPositions = source.rowPositions;
  grid.cellRects = source.cellRects;
  grid.rows.clear();
  // Written as r + 1 < size so that an empty edge list gives no rows instead of wrapping below
  // zero.
  for (size_t r = 0; r + 1 < yEdges.size(); ++r) {
    RegionTableRow row;
    for (size_t c = 0; c + 1 < xEdges.size(); ++c) {
      RegionTableCell cell;
      // The values go in as top, left, right, bottom.
      cell.thirdBox = ORectD{yEdges[r], xEdges[c], xEdges[c + 1], yEdges[r + 1]};
      cell.columnSpan = 1;
      cell.rowSpan = 1;
      cell.leftInset = cell.rightInset = source.defaultHorizontalInset;
      cell.topInset = cell.bottomInset = source.defaultVerticalInset;
      cell.gridRow = static_cast<int32_t>(r);
      cell.gridColumn = static_cast<int32_t>(c);
      row.cells.push_back(std::move(cell));
    }
    grid.rows.push_back(std::move(row));
  }
  // ExportTable takes row heights from these boxes. Grid rows beyond the detected ones keep the
  // box a new row starts with.
  for (size_t i = 0; i < source.rows.size() && i < grid.rows.size(); ++i) {
    const RegionTableRow& from = source.rows[i];
    RegionTableRow& to = grid.rows[i];
    to.box = from.box;
    std::copy(std::begin(from.flags), std::end(from.flags), std::begin(to.flags));
    to.fullRow = from.fullRow;
  }
  // The grid's cells carry the detected cells' formats; their content stays
  // with the detected cells and is found through the creator's index.
  for (const RegionTableRow& row : source.rows) {
    for (const RegionTableCell& cell : row.cells) {
      // A cell whose grid position lies outside the grid is dropped, with its content. The sign is
      // tested before the cast, which would turn a negative number into a huge one.
      if (cell.gridRow < 0 || static_cast<size_t>(cell.gridRow) >= grid.rows.size()) continue;
      RegionTableRow& target = grid.rows[cell.gridRow];
      if (cell.gridColumn < 0 || static_cast<size_t>(cell.gridColumn) >= target.cells.size()) continue;
      RegionTableCell& to = target.cells[cell.gridColumn];
      // The detected cell's spans go to the slot it starts in; slots without a detected cell keep
      // spans of 1.
      to.columnSpan = cell.columnSpan;
      to.rowSpan = cell.rowSpan;
      to.verticalPlacement = cell.verticalPlacement;
      to.alignmentCode = cell.alignmentCode;
      to.leftInset = cell.leftInset;
      to.rightInset = cell.rightInset;
      to.topInset = cell.topInset;
      to.bottomInset = cell.bottomInset;
      creator.cellRegionIndex.push_back({cell.gridRow, cell.gridColumn, cell.region});
    }
  }
}

// Null for a grid slot no detected cell starts in; ExportTable then writes an empty cell.
PageRegion* FindCellRegion(const OEXCELCreator& creator, int32_t row, int32_t column) {
  for (const CellRegionEntry& entry : creator.cellRegionIndex)
    if (entry.row == row && entry.column == column) return entry.region;
  return nullptr;
}

// Writes the table row by row and the pictures of its cells afterwards. Tables with merged cells
// are written from a rebuilt grid, others straight from the detected cells.
int32_t OEXCELCreator::ExportTable(PageRegion* tableRegion, int32_t regionIndex, OPage* page) {
  // Both lists are members that outlive one table: leftover entries would give this table's cells
  // the content of an earlier one.
  cellRegionIndex.clear();
  deferredPictures.clear();
  if (tableRegion == nullptr || page == nullptr || !tableRegion->table || !writerHolder.writer) return -1;
  MSWordWriter& writer = *writerHolder.writer;
  const RegionTable* table = tableRegion->table.get();
  std::unique_ptr<RegionTable> rebuilt;
  if (HasMergedCells(*table)) {
    std::vector<double> xs;
    std::vector<double> ys;
    CollectGridLines(*table, xs, ys);
    rebuilt = std::make_unique<RegionTable>();
    RebuildTableOnGrid(xs, ys, *this, *rebuilt, *table);
    // From here table points into rebuilt, which must live until the last row is written. A
    // non-null rebuilt also tells writeCell to look up content through cellRegionIndex.
    table = rebuilt.get();
  }
  const int32_t left = Trunc(table->secondBox.left * 1440.0);
  writer.BeginTable(left, Trunc(table->secondBox.top * 1440.0));
  const int32_t dpiX = page->GetDpiX();
  const int32_t dpiY = page->GetDpiY();
  // `only`: the one line of the cell's region to write (-2 all of them, -1
  // none).
  auto writeCell = [&](const RegionTableCell& cell, int32_t only) {
    // Insets are in pixels and become twips: 10 at 300 dpi gives 48. Multiplying first matters, as
    // 1440 / 300 alone would be cut to 4.
    const int32_t li = cell.leftInset * 1440 / dpiX;
    const int32_t ri = cell.rightInset * 1440 / dpiX;
    const int32_t ti = cell.topInset * 1440 / dpiY;
    const int32_t bi = cell.bottomInset * 1440 / dpiY;
    const double boxLeft = cell.thirdBox.left * 1440.0;
    const double boxRight = cell.thirdBox.right * 1440.0;
    MSWordTableCell record;
    // Both edges move inwards by half the inset and are counted from the table's left. A cell from
    // 1 to 2 inches with insets of 48, in a table starting at 1 inch, gets left 24 and right 1416.
    record.left = Trunc(boxLeft + li * 0.5) - left;
    record.right = Trunc((boxRight - ri) + ri * 0.5) - left;
    record.backgroundColor = kNoColor;
    // Border order is left, top, right, bottom, with the insets as widths.
    const int32_t widths[4] = {li, ti, ri, bi};
    for (int k = 0; k < 4; ++k) {
      record.borderPresent[k] = true;
      record.borderWidth[k] = widths[k];
      record.borderColor[k] = 0;
    }
    record.rowSpan = cell.rowSpan;
    record.colSpan = cell.columnSpan;
    record.continuesMerge = false;
    writer.BeginCell();
    PageRegion* content = rebuilt ? FindCellRegion(*this, cell.gridRow, cell.gridColumn) : cell.region;
    if (content != nullptr && content->kind == kRegionText && only != -1) {
      PageRegion line;
      if (only >= 0) {
        // The single line is put into a copy of the region, so the detected region keeps its other
        // lines, and fitting shrinks the copy's styles alone. The index must lie within
        // content->lines; it is not checked here.
        line = *content;
        line.lines = {content->lines[static_cast<size_t>(only)]};
        content = &line;
      }
      FitTextToWidth(*content);
      // ExportPage registers styles for text regions on the page itself, not for text inside
      // cells, so it is done here, after fitting and before ExportTextRegion looks up names.
      RegisterRegionStyles(*content, *page, regionIndex);
      // A code outside 1 to 4 counts as 3, centred.
      const int32_t code = cell.alignmentCode >= 1 && cell.alignmentCode <= 4 ? cell.alignmentCode : 3;
      ExportTextRegion(*content, *page, regionIndex, true, code);
    } else if (content != nullptr && content->kind == kRegionPicture && only < 0) {
      // Pictures are placed by page position rather than in the cell, so they wait until the table
      // has been closed.
      deferredPictures.push_back(content);
    }
    writer.EndCell(&record);
  };
  for (size_t r = 0; r < table->rows.size(); ++r) {
    const RegionTableRow& row = table->rows[r];
    const bool lastRow = r + 1 == table->rows.size();
    const int32_t height = Trunc((row.box.bottom - row.box.top) * 1440.0);
    // Lines of several cells side by side, with no ruling between them, are
    // rows of their own: written as one row, each cell's lines would read
    // before the next cell's.
    const std::vector<std::vector<int32_t>> lineRows = rebuilt ? std::vector<std::vector<int32_t>>() : LineRowsOf(row);
    // No line rows means an ordinary row, with every cell written whole; this is also the way for
    // a rebuilt table.
    if (lineRows.empty()) {
      writer.BeginRow();
      for (const RegionTableCell& cell : row.cells) writeCell(cell, -2);
      writer.EndRow(height, lastRow);
      continue;
    }
    for (size_t j = 0; j < lineRows.size(); ++j) {
      writer.BeginRow();
      // lineRows[j] holds one line index per cell, so it must be as long as row.cells.
      for (size_t c = 0; c < row.cells.size(); ++c) writeCell(row.cells[c], lineRows[j][c]);
      // The height is shared out evenly: 1000 twips over three line rows gives 333 each. Just the
      // final line row of the last row is marked as last.
      writer.EndRow(height / static_cast<int32_t>(lineRows.size()), lastRow && j + 1 == lineRows.size());
    }
  }
  writer.EndTable();
  // table may dangle after this. The deferred pictures belong to the detected cells, not to the
  // grid, and remain valid.
  rebuilt.reset();
  for (PageRegion* picture : deferredPictures) ExportPicture(picture, page);
  return 0;
}

}  // namespace ocr
