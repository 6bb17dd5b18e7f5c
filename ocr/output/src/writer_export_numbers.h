// Conversion of the writer export's measures to whole numbers.
#pragma once

#include <cstdint>

namespace ocr {
namespace output_internal {

inline int32_t Trunc(double v) { return static_cast<int32_t>(v); }

}  // namespace output_internal
}  // namespace ocr
