// Lines that are rows of a table set without rules: each stands alone
// however it would fit with the next, since a row does not wrap into the
// next row.
#pragma once

#include <vector>

#include "pagemodel/domain.h"
#include "pagemodel/line_desc.h"

namespace layout {
namespace internal {

// A block's lines that are rows of a table: their baselines.
struct RowLines {
  const pagemodel::PDFObjectDomain* block;
  std::vector<int> baselines;
};

// The page's blocks with lines that are the rows of a table: beside the
// block, in the same column of the page, stands another whose lines, in
// the rows the two share, stand on the same baselines as the block's, one
// to one (a name and its description side by side, read a column at a
// time); a line beside an empty line of the other (a heading across the
// table) is a row of its own. The lines of one of the two all lie in those
// rows, and they are more than half of the other's.
std::vector<RowLines> RowBlocks(const pagemodel::PDFObjectDomain& page);

// Whether line j of the lines starts a row of its own: it and the line
// before it each hold a column, white a few ems wide across, and the text
// after it starts at the same place in both (a name and its description
// read across).
bool StartsRow(const std::vector<pagemodel::FLOWING_LINE_DESC*>& lines, std::size_t j);

}  // namespace internal
}  // namespace layout
