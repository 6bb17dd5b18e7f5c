// Sizes and sameness of rectangles of pixels, both edges included, shared by
// the files of the segmentation.
#pragma once

#include <cstdint>

#include "ocr/model/geometry.h"

namespace ocr {
namespace segment_internal {

inline int32_t Width(const ORect& r) { return r.right - r.left + 1; }
inline int32_t Height(const ORect& r) { return r.bottom - r.top + 1; }
inline bool Same(const ORect& a, const ORect& b) {
  return a.top == b.top && a.left == b.left && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace segment_internal
}  // namespace ocr
