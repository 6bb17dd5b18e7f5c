#include "app/ui/preview_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace app::ui {
namespace {

constexpr int kFixedLevels = 15;

struct ZoomCase {
  const char* name;
  int client_width, client_height;
  double page_width, page_height;
  int size;            // entries of the table
  double fit_page;     // the zoom the index points at
  bool fits_width, fits_height;  // that entry's flags
};

// A letter page (612 x 792 points) in several windows.
TEST(PreviewZoomTable, FitLevelsJoinTheFixedOnes) {
  const ZoomCase cases[] = {
      // Tall window: width is the limit; both fits are new levels.
      {"tall", 334, 2000, 612, 792, kFixedLevels + 2, 300.0 / 612, true, true},
      // Wide window: the height fit is the fit-page level.
      {"wide", 2000, 434, 612, 792, kFixedLevels + 2, 400.0 / 792, true, true},
      // The width fit is exactly 100 %: only the fixed entry, flags 0.
      {"fit is a fixed level", 612 + 34, 5000, 612, 792, kFixedLevels + 1, 1.0, false, false},
      // A window smaller than the insets: no fit levels, 100 % instead.
      {"client smaller than the frame", 20, 20, 612, 792, kFixedLevels, 1.0, false, false},
      // A page without width gives an infinite fit: left out.
      {"zero-width page", 400, 400, 0, 792, kFixedLevels, 0.01, false, false},
  };
  for (const ZoomCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZOOM_DESC> table;
    const int index = BuildZoomTable(table, c.client_width, c.client_height, c.page_width, c.page_height);
    ASSERT_EQ(static_cast<int>(table.size()), c.size);
    for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].zoom, table[i].zoom);
    for (const ZOOM_DESC& level : table) EXPECT_TRUE(std::isfinite(level.zoom) && level.zoom > 0);
    ASSERT_GE(index, 0);
    EXPECT_DOUBLE_EQ(table[index].zoom, c.fit_page);
    EXPECT_EQ(table[index].fits_width != 0, c.fits_width);
    EXPECT_EQ(table[index].fits_height != 0, c.fits_height);
  }
}

TEST(PreviewZoomTable, LargestLevelIsTheLastOneReachable) {
  std::vector<ZOOM_DESC> table;
  BuildZoomTable(table, 612 * 10 + 34, 100000, 612, 792);  // a 10x width fit
  EXPECT_DOUBLE_EQ(table.back().zoom, (100000.0 - 34) / 792);  // the height fit, beyond 8.0
  BuildZoomTable(table, 400, 400, 612, 792);
  EXPECT_DOUBLE_EQ(table.back().zoom, 8.0);
}

TEST(PreviewZoomTable, AnEqualLevelKeepsTheFirstOne) {
  std::vector<ZOOM_DESC> table;
  AddZoomLevel(table, ZOOM_DESC{2.0});
  ZOOM_DESC flagged{2.0};
  flagged.fits_width = 1;
  AddZoomLevel(table, flagged);
  AddZoomLevel(table, ZOOM_DESC{1.0});
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].zoom, 1.0);
  EXPECT_EQ(table[1].fits_width, 0);
}

TEST(PreviewGeometry, ExtentAndScrollPositions) {
  // Fitting or a client wide enough: the client; else the image with margins.
  EXPECT_EQ(ComputePreviewAxis(400, 1000, true).extent, 400);
  EXPECT_EQ(ComputePreviewAxis(400, 300, false).extent, 400);
  const PreviewAxis wide = ComputePreviewAxis(400, 1000, false);
  EXPECT_EQ(wide.extent, 1034);
  EXPECT_EQ(wide.image_offset, 17);
  EXPECT_EQ(ComputePreviewAxis(400, 301, false).image_offset, 49);

  struct {
    int code, position, thumb, expected;
  } const cases[] = {
      {kLineDown, 0, 0, 20},    {kLineDown, 590, 0, 600},  {kLineUp, 10, 0, 0},     {kLineUp, 100, 0, 80},
      {kPageDown, 0, 0, 380},   {kPageDown, 500, 0, 600},  {kPageUp, 500, 0, 120},  {kPageUp, 100, 0, 0},
      {kThumbTrack, 0, 250, 250}, {kThumbTrack, 0, 900, 600}, {4, 123, 0, 123},     {8, 77, 0, 77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " from " << c.position);
    EXPECT_EQ(ScrollPosition(c.code, c.position, c.thumb, 400, 1000), c.expected);
  }
  // An extent no larger than the client never scrolls.
  EXPECT_EQ(ScrollPosition(kLineDown, 0, 0, 400, 300), 0);
}

}  // namespace
}  // namespace app::ui
