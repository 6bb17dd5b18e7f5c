// One axis-parallel rule made from a path shape: the record that the rule
// passes collect and that table cells keep as their borders.
#pragma once

#include <cstdint>
#include <vector>

#include "pagemodel/geometry.h"

namespace pagemodel {

struct PathSegment;

struct RuleSegment {
  int index = -1;
  int zOrder = 0;
  COLORREF colour = 0;
  int x = 0, y = 0;           // top-left corner, twips
  int width = 1, height = 1;  // twips, at least 1
  std::uint8_t removed = 0;
  RuleSegment* prev = nullptr;
  RuleSegment* next = nullptr;
  std::vector<const PathSegment*> sources;  // the shape segments it came from
  RuleSegment* neighbours[4] = {nullptr, nullptr, nullptr, nullptr};
  std::uint8_t visited = 0, tableCandidate = 0, usedByTable = 0;
};

}  // namespace pagemodel
