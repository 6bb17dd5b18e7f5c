// The order in which a page's blocks are read: a column whole, top to
// bottom, before the column to its right.
#pragma once

#include "pagemodel/domain.h"

namespace layout {

// Reorders the page root's blocks (nested domains and tables) among the
// places they hold in its list so that every writer reads them column by
// column: a block comes before the blocks under it that share some of its
// width, and before a block wholly to its right unless something that spans
// both stands between them (a heading across the columns ends them). Blocks
// that no such rule orders keep their order. Returns whether anything moved.
bool OrderBlocksForReading(pagemodel::PDFObjectDomain& page);

}  // namespace layout
