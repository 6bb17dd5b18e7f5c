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

TEST(ImageEnlargementTest, KernelsKeepPaperFlatAndStrokesDarkInPlace) {
  // Grey paper (200) with a stroke two pixels wide at columns 5 and 6,
  // enlarged half as much again: the stroke lands on device columns 7.5 to
  // 10.5. Neither kernel may change the paper's level away from the stroke
  // or move and grey the stroke; the soft one also keeps the light halo
  // beside it small, where compression noise would otherwise be amplified.
  constexpr int kWidth = 12, kHeight = 4;
  std::vector<std::uint8_t> samples(kWidth * kHeight, 200);
  for (int y = 0; y < kHeight; ++y) samples[y * kWidth + 5] = samples[y * kWidth + 6] = 0;
  const std::optional<Enlargement> plan = PlanEnlargement({18, 0, 0, -6, 0, 6}, kWidth, kHeight, 100, 100);
  ASSERT_TRUE(plan.has_value());
  ASSERT_EQ(plan->width, 18);
  struct Case {
    const char* name;
    EnlargementKernel kernel;
    int most_halo;
  } cases[] = {
      {"sharp", EnlargementKernel::kSharp, 255},
      {"soft", EnlargementKernel::kSoft, 204},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> out = EnlargeSamples(samples.data(), kWidth, kHeight, 1, *plan, c.kernel);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(plan->width * plan->height));
    for (int y = 0; y < plan->height; ++y) {
      const std::uint8_t* row = out.data() + y * plan->width;
      for (const int x : {0, 1, 2, 3, 15, 16, 17}) EXPECT_EQ(row[x], 200) << x << ", " << y;
      EXPECT_LE(row[8], 8) << y;
      EXPECT_LE(row[9], 8) << y;
      EXPECT_EQ(row[7], row[10]) << y;  // not shifted
      for (const int x : {4, 5, 6, 11, 12, 13}) EXPECT_LE(row[x], c.most_halo) << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace pdfl::render
