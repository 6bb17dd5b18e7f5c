#include "pdfl/render/image_enlargement.h"

#include <gtest/gtest.h>

namespace pdfl::render {
namespace {

TEST(ImageEnlargementTest, OnlyUprightEnlargementsUnderFourTimesAreResampled) {
  // A 200 x 100 image in a square bitmap; matrices are y down, the image's
  // top edge at ctm[5] + ctm[3].
  struct Case {
    const char* name;
    std::array<double, 6> ctm;
    bool planned;
    int left = 0, top = 0, width = 0, height = 0;
    int bitmap = 2000;
  } cases[] = {
      {"200 to 300 dpi", {300, 0, 0, -150, 10, 160}, true, 10, 10, 300, 150},
      {"at a fraction of a pixel", {300.4, 0, 0, -150.4, 10.3, 160.6}, true, 10, 10, 301, 151},
      {"own size", {200, 0, 0, -100, 10, 110}, false},
      {"one pixel larger", {201, 0, 0, -101, 10, 110}, false},
      {"smaller", {150, 0, 0, -75, 0, 75}, false},
      {"larger across only", {400, 0, 0, -100, 0, 100}, false},
      {"four times", {800, 0, 0, -400, 0, 400}, false},
      {"mirrored", {-300, 0, 0, -150, 310, 160}, false},
      {"upside down", {300, 0, 0, 150, 10, 10}, false},
      {"turned", {0, 300, -150, 0, 160, 10}, false},
      {"far beyond the bitmap", {300, 0, 0, -150, 10, 160}, false, 0, 0, 0, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Enlargement> plan = PlanEnlargement(c.ctm, 200, 100, c.bitmap, c.bitmap);
    ASSERT_EQ(plan.has_value(), c.planned);
    if (!plan) continue;
    EXPECT_EQ(plan->left, c.left);
    EXPECT_EQ(plan->top, c.top);
    EXPECT_EQ(plan->width, c.width);
    EXPECT_EQ(plan->height, c.height);
  }
}

}  // namespace
}  // namespace pdfl::render
