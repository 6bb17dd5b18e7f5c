#include "pdfl/render/image_reduction.h"

#include <gtest/gtest.h>

namespace pdfl::render {
namespace {

TEST(ImageReductionTest, OnlyUprightReductionsByMoreThanAPixelAreAveraged) {
  // A 400 x 200 image; matrices are y down, the image's top edge at
  // ctm[5] + ctm[3].
  struct Case {
    const char* name;
    std::array<double, 6> ctm;
    bool planned;
    int left = 0, top = 0, width = 0, height = 0;
  } cases[] = {
      {"400 to 300 dpi", {300, 0, 0, -150, 10, 160}, true, 10, 10, 300, 150},
      {"at a fraction of a pixel", {300.4, 0, 0, -150.4, 10.3, 160.6}, true, 10, 10, 301, 151},
      {"a thumbnail", {40, 0, 0, -20, 0, 20}, true, 0, 0, 40, 20},
      {"own size", {400, 0, 0, -200, 0, 200}, false},
      {"one pixel smaller", {399, 0, 0, -199, 0, 199}, false},
      {"smaller across only", {300, 0, 0, -200, 0, 200}, false},
      {"larger", {800, 0, 0, -400, 0, 400}, false},
      {"mirrored", {-300, 0, 0, -150, 310, 160}, false},
      {"upside down", {300, 0, 0, 150, 10, 10}, false},
      {"turned", {0, 300, -150, 0, 160, 10}, false},
      {"under a pixel", {0.4, 0, 0, -0.4, 0, 0.4}, false},
      {"absurdly far", {300, 0, 0, -150, 1e300, 160}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ImagePlacement> plan = PlanReduction(c.ctm, 400, 200);
    ASSERT_EQ(plan.has_value(), c.planned);
    if (!plan) continue;
    EXPECT_EQ(plan->left, c.left);
    EXPECT_EQ(plan->top, c.top);
    EXPECT_EQ(plan->width, c.width);
    EXPECT_EQ(plan->height, c.height);
  }
}

TEST(ImageReductionTest, RowsAreReadToTheEndOfTheDataAndMissingOnesArePaper) {
  // Ten rows declared, halved: the reduction asks for every row while
  // there is data (an inline image's data must be read to its end); rows
  // past the data's end are paper white, and the data averages to its grey.
  constexpr int kWidth = 6, kHeight = 10;
  const std::optional<ImagePlacement> plan = PlanReduction({3, 0, 0, -5, 0, 5}, kWidth, kHeight);
  ASSERT_TRUE(plan.has_value());
  struct Case {
    int data_rows;
    int asked;
    int paper_from;  // the first device row that is all paper
  } cases[] = {{10, 10, 5}, {4, 5, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data_rows);
    int asked = 0;
    const std::vector<std::uint8_t> out = ReduceRows(kWidth, kHeight, 1, *plan, [&](std::uint8_t* row) {
      if (++asked > c.data_rows) return false;
      for (int x = 0; x < kWidth; ++x) row[x] = x % 2 ? 0 : 100;
      return true;
    });
    EXPECT_EQ(asked, c.asked);
    ASSERT_EQ(out.size(), 15u);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(out[y * 3 + x], y < c.paper_from ? 50 : 255) << x << ", " << y;
  }
}

}  // namespace
}  // namespace pdfl::render
