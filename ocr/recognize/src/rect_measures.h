// Sizes of a rectangle of pixels, both edges included.
#pragma once

#include <cstdint>

#include "ocr/model/geometry.h"

namespace ocr {
namespace recognize_internal {

inline int32_t Width(const ORect& r) { return r.right - r.left + 1; }
inline int32_t Height(const ORect& r) { return r.bottom - r.top + 1; }
inline bool IsEmpty(const ORect& r) { return !ORect::IsValid(r); }

}  // namespace recognize_internal
}  // namespace ocr
