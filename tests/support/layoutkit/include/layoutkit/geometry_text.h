// Geometry as short text ("left top right bottom", "x y") so tests compare
// and print it in one step.
#pragma once

#include <string>

#include "pagemodel/geometry.h"

namespace layoutkit {

inline std::string Text(const pagemodel::RECT& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
         " " + std::to_string(r.bottom);
}

inline std::string Text(const pagemodel::POINT& p) {
  return std::to_string(p.x) + " " + std::to_string(p.y);
}

}  // namespace layoutkit
