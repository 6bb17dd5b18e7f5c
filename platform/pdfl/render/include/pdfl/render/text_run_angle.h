// How a run of text stands on the page, from its text matrix under the
// device's y-up axes (a, b, c, d): a plain turn is upright when it turns by
// less than about one degree; a matrix whose axes are not perpendicular (an
// oblique, italic-like placement, or a degenerate one) is skewed.
#pragma once

namespace pdfl::render {

enum class TextRunAngle { kUpright, kTurned, kSkewed };

TextRunAngle ClassifyTextRunAngle(double a, double b, double c, double d);

}  // namespace pdfl::render
