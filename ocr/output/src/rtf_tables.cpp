// Table regions of the RTF output: the rows of the region's cell structure as
// RTF table rows. A cell spanning rows is the first of vertically merged
// cells, with empty continuation cells in the rows below; cell text is
// written without text boxes and without lists.
#include <algorithm>
#include <limits>
#include <vector>

#include "creator_numbers.h"
#include "ocr/model/page.h"
#include "ocr/model/region_table.h"
#include "ocr/output/rtf_creator.h"

namespace ocr {
namespace {

using output_internal::Nearest;

// Continuation cells drawn with thin borders on every side.
constexpr int32_t kContinuationBorder = 15;

struct MergeRange {
  int32_t startRow = 0;
  int32_t cellIndex = 0;
  int32_t endRow = 0;
  int32_t gridColumn = 0;
};

struct Continuation {
  int32_t row = 0;
  int32_t gridColumn = 0;
  int32_t rightEdge = 0;
  bool written = false;
};

bool RowHasText(const RegionTableRow& row) {
  return std::any_of(row.cells.begin(), row.cells.end(), [](const RegionTableCell& c) { return c.hasText != 0; });
}

bool TableHasText(const PageRegion& region) {
  const RegionTable* table = region.table.get();
  return table != nullptr && std::any_of(table->rows.begin(), table->rows.end(), RowHasText);
}

// A cell's grid column is its own first column: the cells of a row below a
// row-spanning cell do not count the spanned column among their indexes.
void CollectRowSpans(int32_t rowIndex, int32_t rowCount, const RegionTableRow& row, std::vector<MergeRange>& ranges,
                     std::vector<Continuation>& continuations) {
  for (size_t i = 0; i < row.cells.size(); ++i) {
    const RegionTableCell& cell = row.cells[i];
    const int32_t span = cell.rowSpan;
    if (span <= 1) continue;
    ranges.push_back({rowIndex, static_cast<int32_t>(i), rowIndex + span - 1, cell.firstColumn});
    for (int32_t k = 1; k < std::min(span, rowCount); ++k) {
      continuations.push_back({rowIndex + k, cell.firstColumn, Nearest(cell.firstBox.right * 1440), false});
    }
  }
}

// 1 when a range starts at this cell, 2 when one from an earlier row covers
// its grid column, else 0.
int32_t VerticalMerge(const std::vector<MergeRange>& ranges, int32_t row, int32_t cellIndex, int32_t gridColumn) {
  for (const MergeRange& r : ranges) {
    if (r.startRow == row && r.cellIndex == cellIndex) return 1;
  }
  for (const MergeRange& r : ranges) {
    if (r.startRow < row && row <= r.endRow && r.gridColumn == gridColumn) return 2;
  }
  return 0;
}

void AllBorders(ORTFCellFormat& cell) {
  cell.borderTopOn = cell.borderLeftOn = cell.borderBottomOn = cell.borderRightOn = 255;
}

}  // namespace

int32_t ORTFCreator::WriteTable(OPage& page, PageRegion& region) {
  if (!TableHasText(region)) return -1;
  RegionTable& table = *region.table;
  const int32_t rowCount = static_cast<int32_t>(table.rows.size());
  int32_t lastRow = -1;
  for (int32_t i = 0; i < rowCount; ++i) {
    if (RowHasText(table.rows[i])) lastRow = i;
  }
  // A list of the text before the table must not reach the cells.
  paragraphFormat.listOn = 0;
  BeginTable(Nearest(region.box.top * 1440), Nearest(region.box.left * 1440));
  std::vector<MergeRange> ranges;
  std::vector<Continuation> continuations;
  const double dpiX = page.GetDpiX();
  const double dpiY = page.GetDpiY();
  for (int32_t ri = 0; ri < rowCount; ++ri) {
    RegionTableRow& row = table.rows[ri];
    CollectRowSpans(ri, rowCount, row, ranges, continuations);
    if (!RowHasText(row)) continue;
    ORTFRowFormat format;
    format.gapHalfWidth = 0;
    format.leftEdge = Nearest(region.box.left * 1440);
    format.height = Nearest(row.box.top * 1440) - Nearest(row.box.bottom * 1440);
    BeginRow(format);
    // Continuations of cells from rows above go before the first cell to
    // their right, in grid order; those at the row's end after its last cell.
    auto writeContinuations = [&](int32_t beforeColumn) {
      for (;;) {
        Continuation* next = nullptr;
        for (Continuation& c : continuations) {
          if (c.written || c.row != ri || c.gridColumn >= beforeColumn) continue;
          if (next == nullptr || c.gridColumn < next->gridColumn) next = &c;
        }
        if (next == nullptr) return;
        ORTFCellFormat cell;
        cell.verticalAlignment = 2;
        AllBorders(cell);
        cell.borderTop = cell.borderLeft = cell.borderBottom = cell.borderRight = kContinuationBorder;
        cell.rightEdge = next->rightEdge;
        cell.verticalMerge = VerticalMerge(ranges, ri, -1, next->gridColumn);
        WriteCellDefinition(cell);
        CurrentStream() += "\\cell ";
        next->written = true;
      }
    };
    for (size_t ci = 0; ci < row.cells.size(); ++ci) {
      RegionTableCell& source = row.cells[ci];
      if (!source.hasText) continue;
      writeContinuations(source.firstColumn);
      ORTFCellFormat cell;
      cell.rightEdge = Nearest(source.firstBox.right * 1440);
      cell.verticalMerge = VerticalMerge(ranges, ri, static_cast<int32_t>(ci), source.firstColumn);
      const int32_t placement = source.verticalPlacement;
      cell.verticalAlignment = placement == 1 ? 1 : (placement == 2 || placement == 4) ? 3 : 2;
      AllBorders(cell);
      cell.borderTop = Nearest(source.topInset / dpiY * 1440);
      cell.borderLeft = Nearest(source.leftInset / dpiX * 1440);
      cell.borderBottom = Nearest(source.bottomInset / dpiY * 1440);
      cell.borderRight = Nearest(source.rightInset / dpiX * 1440);
      WriteCellDefinition(cell);
      if (source.region != nullptr) WriteTextRegion(*source.region, false, false, source.alignmentCode);
      CurrentStream() += "\\cell ";
    }
    writeContinuations(std::numeric_limits<int32_t>::max());
    EndRow(ri == lastRow);
  }
  EndTable();
  return 0;
}

}  // namespace ocr
