/*
 * Sorts the objects gathered in a table into its cells, then lays each cell out as a small page of
 * its own. DistributeContentToCells has to come first: LayoutCells works on the content domains it
 * filled, and looks for row fills among what is left at table level. Both walk the cells with the
 * cell at hand made current, because the table's bounds queries take no cell argument. After
 * layout the objects that are not text go back to the table, while nested tables stay in their
 * cell.
 */
#include "layout/table_cells.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "layout/frames_and_fills.h"
#include "layout/main_flow.h"
#include "layout/page_passes.h"
#include "layout/run_cleanup.h"
#include "layout/runs_into_lines.h"
#include "layout/text_box_style.h"

namespace layout {

using namespace pagemodel;

namespace {

void MakePlainTextBox(PDFObjectDomain& d) {
  SetTextBoxStyle(d, false, kNoColour, 0, false, kNoColour, false, kNoColour, 0, 0);
}

// Runs fn on every cell with the cell current, then makes the cell that was
// current before current again.
template <typename Fn>
void ForEachCell(PDFTable& table, Fn fn) {
  const CTableCell* before = table.GetCurrentCell();
  for (int k = 0; k < table.GetCellCount(); ++k) {
    CTableCell* cell = table.GetCell(k);
    // A cell that cannot be selected is skipped, as fn would otherwise get the bounds of whichever
    // cell was current last.
    if (cell && table.SelectCell(cell->GetRow(), cell->GetColumn()) >= 0) fn(*cell);
  }
  if (before) table.SelectCell(before->GetRow(), before->GetColumn());
}

}  // namespace

void DistributeContentToCells(PDFTable& table) {
  CheckShapeRectangles(table);
  // The first pass asks with wholeOnly set, the second with textOnly. Finishing the first for the
  // whole table lets a later cell take what fits it before an earlier cell asks for loose text.
  for (int pass = 0; pass < 2; ++pass)
    ForEachCell(table, [&](CTableCell& cell) {
      MakePlainTextBox(*cell.GetContentDomain());
      RECT rect;
      if (!table.GetCellBoundsMerged(&rect)) return;
      GatherStats stats;
      stats.textOnly = pass == 1;
      stats.wholeOnly = pass == 0;
      stats.zThreshold = -1;
      GatherRequest request;
      request.target = cell.GetContentDomain();
      request.rect = rect;
      request.stats = &stats;
      table.GatherObjectsInRect(request);
    });
  table.Compact();
}

void LayoutCells(PDFTable& table, bool chainShapes) {
  PageModelDocument* doc = table.GetDocument();
  for (int row = 0; row < table.GetRowCount(); ++row) {
    const int count = table.GetCellCountInRow(row);
    const int firstIndex = table.FindCell(row, 0), lastIndex = table.FindCell(row, count - 1);
    RECT first, last;
    if (firstIndex < 0 || lastIndex < 0 || !table.GetCell(firstIndex)->GetBounds(&first) ||
        !table.GetCell(lastIndex)->GetBounds(&last))
      continue;
    // With a first cell spanning 100 to 300 and ending at 500, and a last cell reaching 900 but
    // ending at 450, the strip runs from 100 to 900 and down to 500.
    const RECT rect{first.left, first.top, std::max(first.right, last.right), std::max(first.bottom, last.bottom)};
    auto temp = std::unique_ptr<PDFObjectDomain>(new (std::nothrow) PDFObjectDomain);
    if (!temp) continue;
    temp->SetDocument(doc);
    MakePlainTextBox(*temp);
    GatherRequest request;
    request.target = temp.get();
    request.rect = rect;
    table.GatherObjectsInRect(request);
    table.Compact();
    temp->SetLayoutFlags(false, chainShapes);
    temp->SetRootDomain(temp.get());
    temp->SetOwners();
    DetectDomainFill(*temp, rect);
    // The objects must leave temp before it is destroyed at the end of the iteration. Only the
    // colour found for the row outlives it.
    temp->MoveObjectsTo(&table, -1);
    if (temp->backgroundColour != kNoColour)
      for (int c = 0; c < count; ++c) {
        const int index = table.FindCell(row, c);
        if (index >= 0) table.GetCell(index)->GetContentDomain()->backgroundColour = temp->backgroundColour;
      }
  }
  table.SetOwners();

  ForEachCell(table, [&](CTableCell& cell) {
    PDFObjectDomain& d = *cell.GetContentDomain();
    d.SetDocument(doc);
    d.pageWidth = table.pageWidth;
    d.pageHeight = table.pageHeight;
    d.SetLayoutFlags(false, chainShapes);
    // With the cell as its own root and its links to other domains cut, the passes below deal with
    // this cell's text alone.
    d.SetRootDomain(&d);
    d.SetOwners();
    d.CutCrossDomainLinks();
    RECT content;
    if (table.GetCellContentRect(&content)) DetectDomainFill(d, content);
    ProcessTextRecursive(d, true);
    RemoveWhiteSpaceChains(d, false);
    d.UpdateBounds(false);
    UnifyLineFormats(d);
    d.mainFlow = 1;
    CollapseSpaceRunsRecursive(d);
    TrimTrailingGaps(d);
    d.UpdateBounds(true);
    MarkUnmappedChains(d);
    RetryUnicodeMapping(d);
    RemoveWhiteSpaceChains(d, true);
    RemoveWhiteRectangles(d);
    RemoveLeadingSpaces(d);
    MarkBackgroundImages(d);
    d.SortObjects();
    // A table drawn inside the cell stays there: it is the cell's content.
    std::vector<PDFObject*> nested;
    // Tables are lifted out of their slots so that MoveNonTextTo cannot carry them off with the
    // shapes. Until the second loop only the vector holds them, and one the cell will not take
    // back goes to the outer table.
    for (int i = 0; i < d.GetCount(); ++i)
      if (d.GetAt(i) && d.GetAt(i)->GetType() == kTypeTable) {
        nested.push_back(d.GetAt(i));
        d.SetAt(i, nullptr);
      }
    d.MoveNonTextTo(&table);
    for (PDFObject* t : nested)
      if (!d.Add(t)) table.Add(t);
  });
  table.SetOwners();
}

}  // namespace layout
