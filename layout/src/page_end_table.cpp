// What a page hands the next one of the table it ends with.
#include <algorithm>
#include <climits>

#include "layout/continued_tables.h"
#include "pagemodel/table.h"
#include "pass_util.h"
#include "ruling/text_columns.h"

namespace layout {

using namespace pagemodel;

namespace {

// Below the table only a running foot: one line at most.
constexpr int kMostFootLines = 1;

int Centre(const RuleSegment& r, bool vertical) { return vertical ? r.x + r.width / 2 : r.y + r.height / 2; }

}  // namespace

// Picks the table whose borders reach lowest, then gives up unless little text follows it and the
// cells of its fullest row have both side borders. A table of n columns yields n + 1 edges.
std::optional<PageEndTable> SummariseLastTable(const PDFObjectDomain& page) {
  const PDFTable* last = nullptr;
  int lastBottom = INT_MIN;
  for (int i = 0; i < page.GetCount(); ++i) {
    const PDFObject* o = page.GetAt(i);
    if (!o || o->deleted || o->GetType() != kTypeTable) continue;
    const auto* table = static_cast<const PDFTable*>(o);
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    // Tables without border bounds are passed over; of two with equal bottoms the earlier one
    // stays.
    if (table->GetBorderBounds(&left, &top, &right, &bottom) && bottom > lastBottom) {
      last = table;
      lastBottom = bottom;
    }
  }
  if (!last) return std::nullopt;
  const std::vector<ruling::TextLine> lines = ruling::LinesOver(internal::WordBoxes(page), INT_MIN, INT_MAX, true);
  int below = 0;
  // A line starting exactly at the table's bottom counts as below; one starting higher does not,
  // even if it ends lower.
  for (const ruling::TextLine& l : lines) below += l.box.top >= lastBottom;
  if (below > kMostFootLines) return std::nullopt;
  // The columns of its fullest row, from the cells' side borders.
  int fullest = -1, most = 0;
  for (int row = 0; row < last->GetRowCount(); ++row)
    if (last->GetCellCountInRow(row) > most) {
      most = last->GetCellCountInRow(row);
      fullest = row;
    }
  // One column gives no inner edge; a table without cells also leaves here, before fullest, still
  // -1, is used.
  if (most < 2) return std::nullopt;
  PageEndTable summary;
  for (int column = 0; column < most; ++column) {
    const CTableCell* cell = last->GetCell(last->FindCell(fullest, column));
    if (!cell || !cell->HasLeftBorder() || !cell->HasRightBorder()) return std::nullopt;
    if (column == 0) summary.edges.push_back(Centre(cell->LeftBorder(), true));
    summary.edges.push_back(Centre(cell->RightBorder(), true));
  }
  // Edges must strictly increase: 100, 300, 300 is refused.
  if (std::adjacent_find(summary.edges.begin(), summary.edges.end(), [](int a, int b) { return b <= a; }) !=
      summary.edges.end())
    return std::nullopt;
  return summary;
}

}  // namespace layout
