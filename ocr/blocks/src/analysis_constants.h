// Values the block analyses share.
#pragma once

#include <cstddef>

namespace ocr {

// Start of a running minimum: no bound yet.
constexpr double kUnbounded = 1.7e308;
// No value yet (no previous centre, no left edge seen).
constexpr double kNone = -1.7e308;
// The glyph match distance up to which a reading counts as a fair one.
constexpr double kFairMatchDistance = 0.1377;
// Readings kept for an element that did not settle on a later one.
constexpr std::size_t kKeptHypotheses = 6;

}  // namespace ocr
