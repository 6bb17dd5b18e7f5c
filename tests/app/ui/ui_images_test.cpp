#include "app/ui/ui_images.h"

#include <gtest/gtest.h>

#include "app/ui/dialog_with_background.h"
#include "ui_test_support.h"

namespace app::ui {
namespace {

TEST(UiImages, RegionLeavesOutEveryMagentaPixel) {
  const QRgb m = 0xFFFF00FF;
  const QRgb w = 0xFFFFFFFF;
  struct Case {
    std::vector<std::vector<QRgb>> pixels;
    std::vector<QRect> rects;
  };
  const Case cases[] = {
      {{{w, w}, {w, w}}, {QRect(0, 0, 2, 2)}},          // no magenta: the whole rectangle
      {{{m, w, w, m}}, {QRect(1, 0, 2, 1)}},             // rounded corners
      {{{w, m, w}}, {QRect(0, 0, 1, 1), QRect(2, 0, 1, 1)}},  // two runs in one row
      {{{m, m}, {m, m}}, {}},
  };
  for (const Case& c : cases) {
    QImage image(static_cast<int>(c.pixels[0].size()), static_cast<int>(c.pixels.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, c.pixels[y][x]);
    }
    QRegion expected;
    for (const QRect& r : c.rects) expected += r;
    // Equal areas, however the rectangles are split.
    EXPECT_TRUE((BitmapToRegion(image, 0xFF00FF) ^ expected).isEmpty()) << c.rects.size();
    EXPECT_EQ(BitmapToRegion(image, 0xFF00FF).boundingRect(), expected.boundingRect());
  }
}

TEST(UiImages, WindowIsShapedByItsBackground) {
  testing::TestApplication();
  CDialogWithBackground dialog;
  dialog.InitBackground();
  // The pictures' size is the least; a new window shows five more rows of
  // its file list.
  EXPECT_EQ(dialog.minimumSize(), QSize(790, 494));
  const QSize size = dialog.size();
  EXPECT_EQ(size, QSize(790, 594));
  // The corners are rounded away; the middle belongs to the window.
  EXPECT_FALSE(dialog.mask().contains(QPoint(0, 0)));
  EXPECT_FALSE(dialog.mask().contains(QPoint(size.width() - 1, size.height() - 1)));
  EXPECT_TRUE(dialog.mask().contains(QPoint(size.width() / 2, size.height() / 2)));
  // The header drags the window; the body below it does not.
  EXPECT_TRUE(dialog.IsCaptionPoint(QPoint(300, dialog.header_height() - 1)));
  EXPECT_FALSE(dialog.IsCaptionPoint(QPoint(300, dialog.header_height())));
}

}  // namespace
}  // namespace app::ui
