// Grouping the line domains of a region into text blocks: lines that
// continue one another under one left edge, columns of lines, and blocks
// side by side. A block is kept only while its lines stay on separate lines.
#pragma once

#include <vector>

#include "pagemodel/domain.h"

namespace layout {

// One candidate block of a sweep.
struct BlockItem {
  pagemodel::RECT box{};
  double score = 0;  // plain-text characters
  pagemodel::PDFObjectDomain* domain = nullptr;
  bool stacked = false;
  bool candidate = false;
  // The domain's GetTextRunBounds while the grouping knows them: merges that
  // leave the runs as they are join them instead of walking the block again.
  pagemodel::RECT runBounds{};
  bool runBoundsKnown = false;
  // The domain's ChainsMeasurable once asked (-1 before): it holds while
  // the block's runs stay as they are, that is until the block merges.
  int chainsMeasurable = -1;
};

struct BlockOverlap {
  bool overlaps = false;
  double area = 0;
};

// The nested domains that are not deleted, initial pieces or text boxes,
// higher score first, then smaller top, then smaller left.
std::vector<BlockItem> BuildBlockList(pagemodel::PDFObjectDomain& domain);
// Each live item's overlap with rect and the area they share.
std::vector<BlockOverlap> ComputeBlockOverlaps(const std::vector<BlockItem>& items,
                                               const pagemodel::RECT& rect);
// The largest run size of the domain's last chain; 200 when there is none
// or it is not horizontal.
int GetLastLineSize(const pagemodel::PDFObjectDomain& domain);

// Merges the nested line domains of the domain into blocks (six sweeps of
// widening rules); does not descend into them.
void GroupLinesIntoBlocks(pagemodel::PDFObjectDomain& domain);

}  // namespace layout
