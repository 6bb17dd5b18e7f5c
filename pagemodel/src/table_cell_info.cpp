/*
 * Flattens a table cell into the plain record a caller passes in: horizontal extent, background,
 * borders, spans and merge state. The table method applies this to its current cell and returns
 * false if there is none.
 */
#include "pagemodel/table.h"

namespace pagemodel {

void CTableCell::GetCellInfo(MSWordTableCell* out) const {
  if (!out) return;
  *out = MSWordTableCell{};
  RECT centre;
  if (GetCentreRect(&centre)) {
    out->left = centre.left;
    out->right = centre.right;
  }
  out->backgroundColor = content_.backgroundColour;
  // The order left, top, right, bottom fixes the meaning of each index in the border arrays.
  const struct {
    bool present;
    const RuleSegment* rule;
    bool horizontal;
  } sides[4] = {{leftPresent_ != 0, &left_, false},
                {topPresent_ != 0, &top_, true},
                {rightPresent_ != 0, &right_, false},
                {bottomPresent_ != 0, &bottom_, true}};
  for (int i = 0; i < 4; ++i) {
    out->borderPresent[i] = sides[i].present;
    if (!sides[i].present) {
      out->borderColor[i] = kNoColor;
      continue;
    }
    // A rule's thickness is its short side: height for a horizontal rule, width for a vertical
    // one.
    out->borderWidth[i] = sides[i].horizontal ? sides[i].rule->height : sides[i].rule->width;
    out->borderColor[i] = sides[i].rule->colour;
  }
  out->rowSpan = rowSpan_;
  out->colSpan = colSpan_;
  out->continuesMerge = covered_ != 0;
}

bool PDFTable::GetCellInfo(MSWordTableCell* out) const {
  const CTableCell* c = GetCurrentCell();
  if (!c) return false;
  c->GetCellInfo(out);
  return true;
}

}  // namespace pagemodel
