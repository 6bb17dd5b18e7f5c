// What a segment search returns when the conversion is cancelled.
#pragma once

#include <cstdint>

namespace ocr {

constexpr int32_t kCancelled = -5;

}  // namespace ocr
