// Values of the glyph distance that the recognition steps share.
#pragma once

#include <cstdint>

namespace ocr {

constexpr double kRejected = 9999999.0;
constexpr double kNone = 1.7e308;

namespace recognize_internal {

// A ratio below 1 turned into its inverse, so that both directions of a
// difference weigh the same.
inline double Fold(double r) { return r < 1 && r > 0 ? 1 / r : r; }

}  // namespace recognize_internal
}  // namespace ocr
