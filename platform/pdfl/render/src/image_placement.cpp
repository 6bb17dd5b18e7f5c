/*
 * Turns an image's device matrix into the whole device pixels it covers, the first step in
 * planning an enlargement or a reduction.
 */
#include "pdfl/render/image_placement.h"

#include <cmath>

namespace pdfl::render {

std::optional<ImagePlacement> UprightPlacement(const std::array<double, 6>& ctm, int width, int height) {
  if (ctm[1] != 0 || ctm[2] != 0 || ctm[0] <= 0 || ctm[3] >= 0 || width < 1 || height < 1) return std::nullopt;
  ImagePlacement plan;
  plan.origin_x = ctm[4];
  // The image's top edge is y = 1 of the unit square; ctm[3] is negative here.
  plan.origin_y = ctm[5] + ctm[3];
  if (!(std::fabs(plan.origin_x) < 1e8 && std::fabs(plan.origin_y) < 1e8)) return std::nullopt;  // also NaN
  plan.left = static_cast<int>(std::lround(plan.origin_x));
  plan.top = static_cast<int>(std::lround(plan.origin_y));
  // Edges are rounded, not the size: 10.4 to 15.6 becomes 10 to 16, six pixels for a width of 5.2.
  const double right = std::round(ctm[4] + ctm[0]), bottom = std::round(ctm[5]);
  if (!(right - plan.left < 1e8 && bottom - plan.top < 1e8)) return std::nullopt;  // also NaN
  plan.width = static_cast<int>(right) - plan.left;
  plan.height = static_cast<int>(bottom) - plan.top;
  if (plan.width < 1 || plan.height < 1) return std::nullopt;
  plan.scale_x = ctm[0] / width;
  plan.scale_y = -ctm[3] / height;
  return plan;
}

}  // namespace pdfl::render
