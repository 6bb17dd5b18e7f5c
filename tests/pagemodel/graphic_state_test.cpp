/*
 * Checks three things a graphic state offers: its initial values, the sorting of dash lists into
 * style numbers, and the lookup of blend modes by name. Asking for the dash style can shorten the
 * stored dash list, so the table test builds a new state for each row. Lengths and widths are
 * stored as fixed-point numbers, with kFixedOne standing for 1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pagemodel/graphic_state.h"

namespace pagemodel {
namespace {

TEST(PageGraphicState, FreshStateIsFilledDefault) {
  PDFGraphicState s;
  EXPECT_FALSE(s.IsDefault());
  EXPECT_EQ(s.GetDashCount(), 0);
  EXPECT_EQ(s.lineWidth, kFixedOne);
  EXPECT_EQ(s.miterLimit, 10 * kFixedOne);
  EXPECT_EQ(s.fillColour, kNoColour);
  EXPECT_EQ(s.strokeColour, kNoColour);
  EXPECT_EQ(s.GetDashStyle(), 0);
}

TEST(PageGraphicState, DashStyles) {
  struct Case {
    std::vector<double> dashes;
    double width;
    int cap;
    int style;
  } cases[] = {
      {{3, 1}, 1, 0, 1},
      {{6, 2}, 2, 0, 1},        // lengths count in line widths
      {{0, 2}, 1, 1, 2},        // a round cap adds a width to dashes
      {{3}, 1, 0, 6},           // odd lists repeat: 3 3
      {{4, 3, 4, 3}, 1, 0, 6},  // reduces to 4 3
      {{4, 3, 1, 3}, 1, 0, 8},
      {{3, 1, 1, 1}, 1, 0, 3},
      {{8, 3, 1, 3}, 1, 0, 9},
      {{3, 1, 1, 1, 1, 1}, 1, 0, 4},
      {{8, 3, 1, 3, 1, 3}, 1, 0, 10},
      {{5, 1, 2}, 1, 0, 6},  // six values matching neither pattern
      {{1, 3}, 1, 0, 5},
      {{8, 3}, 1, 0, 7},
      {{5, 1}, 1, 0, 1},  // c/d >= 1.8
      {{1.5, 1}, 1, 0, 6},
  };
  for (const Case& c : cases) {
    PDFGraphicState s;
    s.dashCount = static_cast<int>(c.dashes.size());
    // Stored dashes are the table's lengths times the width. The row {6, 2} at width 2 stores 12
    // and 4, which is again 6 and 2 once measured in line widths.
    for (size_t i = 0; i < c.dashes.size(); ++i) s.dashes[i] = static_cast<ASFixed>(c.dashes[i] * c.width * kFixedOne);
    s.lineWidth = static_cast<ASFixed>(c.width * kFixedOne);
    s.lineCap = c.cap;
    EXPECT_EQ(s.GetDashStyle(), c.style) << "dash count " << c.dashes.size() << " first " << c.dashes[0];
  }
}

TEST(PageGraphicState, RepeatedPairShortensTheStoredList) {
  PDFGraphicState s;
  s.dashCount = 4;
  s.dashes[0] = s.dashes[2] = 4 * kFixedOne;
  s.dashes[1] = s.dashes[3] = 3 * kFixedOne;
  // This call must come before the count is read, because the query itself cuts 4 3 4 3 down to 4
  // 3 and drops dashCount from 4 to 2.
  EXPECT_EQ(s.GetDashStyle(), 6);
  EXPECT_EQ(s.dashCount, 2);
}

TEST(PageGraphicState, BlendModeNames) {
  EXPECT_EQ(BlendModeFromName("Multiply"), kBlendMultiply);
  EXPECT_EQ(BlendModeFromName("Lighten"), 6);
  EXPECT_EQ(BlendModeFromName("Color"), 16);
  // Names match by exact case, so "multiply" gets the same 0 as an unknown name or a null pointer.
  EXPECT_EQ(BlendModeFromName("multiply"), 0);
  EXPECT_EQ(BlendModeFromName("Unknown"), 0);
  EXPECT_EQ(BlendModeFromName(nullptr), 0);
}

}  // namespace
}  // namespace pagemodel
