// Values the block analyses share.
#pragma once

namespace ocr {

// Start of a running minimum: no bound yet.
constexpr double kUnbounded = 1.7e308;
// No value yet (no previous centre, no left edge seen).
constexpr double kNone = -1.7e308;
// The glyph match distance up to which a reading counts as a fair one.
constexpr double kFairMatchDistance = 0.1377;

}  // namespace ocr
