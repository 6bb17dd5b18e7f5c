// Visiting the cells of a table with their content rectangles, as the
// fitting and paragraph passes do for every table they meet.
#pragma once

#include "pagemodel/table.h"

namespace layout {
namespace internal {

// Calls fn(cell domain, content rectangle) for every cell that has a
// content domain and a content rectangle.
template <typename Fn>
void ForEachCellWithContent(pagemodel::PDFTable& table, Fn fn) {
  for (int i = 0; i < table.GetCellCount(); ++i) {
    pagemodel::CTableCell* cell = table.GetCell(i);
    if (!cell) continue;
    if (table.SelectCell(cell->GetRow(), cell->GetColumn()) < 0) continue;
    pagemodel::PDFObjectDomain* content = table.GetCurrentCellDomain();
    pagemodel::RECT rect;
    if (!content || !table.GetCellContentRect(&rect)) continue;
    fn(*content, rect);
  }
}

inline pagemodel::PDFTable* AsTable(pagemodel::PDFObject* o) {
  return o && o->GetType() == pagemodel::kTypeTable ? static_cast<pagemodel::PDFTable*>(o)
                                                    : nullptr;
}

}  // namespace internal
}  // namespace layout
