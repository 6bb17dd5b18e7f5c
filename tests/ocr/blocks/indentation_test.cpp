// The indentation grid: clusters of line starts and the step between them.
#include <gtest/gtest.h>

#include <vector>

#include "block_kit.h"
#include "ocr/blocks/indentation.h"

namespace {

using ocr_test::BlockKit;

// The unit is the step between clusters of left edges, -1 when there is none, and firstLineOffset
// is the first start minus the origin: 130 - 100 = 30 in the third row. Starts 100 and 115, only
// one type size apart, merge into the commoner 115, which leaves 100 - 115 = -15.
TEST(Indentation, GridFromTheLineStarts) {
  const struct {
    const char* name;
    std::vector<double> starts;
    double fontSize;
    double unit, origin, firstLineOffset;
  } cases[] = {
      {"one left edge", {100, 100, 100}, 15, -1, 100, 0},
      {"a step of 30 from the special first line", {100, 130, 160}, 15, 30, 100, 0},
      {"a step of 30 over five lines", {130, 100, 160, 100, 190, 130}, 15, 30, 100, 30},
      {"two edges", {100, 140, 140}, 15, 40, 100, 0},
      {"near clusters collapse to the commoner", {100, 115, 115, 115}, 15, -1, 115, -15},
      {"no type size: no search", {100, 130, 160}, 0, -1, 50, 100 - 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BlockKit kit;
    kit.AddModelFonts();
    ocr::PageRegion& r = kit.region();
    r.fontSize = c.fontSize;
    // Without a type size the origin falls back to this left edge, 50.
    r.thirdBox = ocr::ORectD{0, 50, 600, 900};
    double y = 100;
    for (double x : c.starts) {
      const ocr::ORectD box{y - 15, x, x + 10, y};
      // Add() does not set the hypothesis's own box, so it is given here.
      kit.Add({&kit.Model(0, 'a'), box}, true).hypotheses[0].box = box;
      r.lines.back().box = ocr::ORectD{y - 15, x, 500, y};
      y += 30;
    }
    EXPECT_EQ(ocr::DetectIndentationGrid(r), 0);
    EXPECT_DOUBLE_EQ(r.indentUnit, c.unit);
    EXPECT_DOUBLE_EQ(r.indentOrigin, c.origin);
    EXPECT_DOUBLE_EQ(r.firstLineOffset, c.firstLineOffset);
  }
}

}  // namespace
