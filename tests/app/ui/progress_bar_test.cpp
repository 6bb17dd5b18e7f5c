/*
 * Compares the progress bar's grabbed pixels with the pictures it is meant to paint, and checks
 * the split column and animation state behind them. SetProgress, StartAnimation and Reset switch
 * one bar between showing progress, running frames and being empty. The frame arithmetic is tested
 * apart from any widget, through the static FrameAt.
 */
#include "app/ui/progress_bar.h"

#include <gtest/gtest.h>

#include <QImage>

#include "app/ui/ui_images.h"
#include "ui_test_support.h"

namespace app::ui {
namespace {

// The bar is as wide as its pictures; a column shows the picture whose part
// covers it.
TEST(ProgressBar, ColumnsShowTheFilledOrEmptyPicture) {
  testing::TestApplication();
  const QImage empty = LoadUiImage(238);
  const QImage filled = LoadUiImage(248);
  const QImage ocr = LoadUiImage(77);
  ASSERT_EQ(empty.size(), QSize(301, 16));
  struct Case {
    int done, total;
    bool is_ocr;
    int split;
  };
  // The split is the filled share of 301 columns, rounded down: 5 of 10 gives 150.5, so 150. A
  // zero total and a negative count give 0, and 15 of 10 stops at 301.
  const Case cases[] = {
      {5, 10, false, 150}, {5, 10, true, 150}, {0, 10, false, 0},
      {10, 0, false, 0},    // nothing to divide by
      {15, 10, false, 301},  // never past its end
      {-3, 10, false, 0},
  };
  COrvantProgressBar bar;
  bar.resize(301, 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.done << "/" << c.total << (c.is_ocr ? " OCR" : ""));
    bar.SetProgress(c.done, c.total, c.is_ocr);
    EXPECT_EQ(bar.split(), c.split);
    const QImage shown = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage& left = c.is_ocr ? ocr : filled;
    // Probes both ends and the two columns that meet at the split. A split of 0 yields column -1
    // and a split of 301 yields column 301, which the range check skips.
    for (int x : {0, c.split - 1, c.split, 300}) {
      if (x < 0 || x > 300) continue;
      const QImage& expected = x < c.split ? left : empty;
      EXPECT_EQ(shown.pixel(x, 12), expected.pixel(x, 12)) << "column " << x;
    }
  }
}

TEST(ProgressBar, AnimationStartsOnceAndResetEmpties) {
  testing::TestApplication();
  COrvantProgressBar bar;
  bar.resize(301, 16);
  bar.StartAnimation();
  // Three frame lengths select frame 3, whose picture is number 239 + 3.
  bar.ShowFrameAt(3 * COrvantProgressBar::kFrameMs);
  bar.StartAnimation();  // keeps its timer and start
  EXPECT_TRUE(bar.animating());
  EXPECT_EQ(bar.grab().toImage().pixel(100, 8), QPixmap::fromImage(LoadUiImage(239 + 3)).toImage().pixel(100, 8));
  // Real progress ends the animation without a Reset.
  bar.SetProgress(1, 2, false);
  EXPECT_FALSE(bar.animating());
  bar.StartAnimation();
  bar.Reset();
  EXPECT_FALSE(bar.animating());
  EXPECT_EQ(bar.split(), 0);
  EXPECT_EQ(bar.grab().toImage().pixel(0, 8), LoadUiImage(238).pixel(0, 8));
}

TEST(ProgressBar, FramesChangeEvery41MillisecondsAndRepeatAfterEight) {
  const struct {
    qint64 ms;
    // The frame is ms / 41 modulo 8: 287 gives 7, 328 gives 8 and wraps to 0, and 369 gives 9 and
    // wraps to 1.
    int frame;
  } cases[] = {{0, 0}, {40, 0}, {41, 1}, {287, 7}, {328, 0}, {369, 1}};
  for (const auto& c : cases) EXPECT_EQ(COrvantProgressBar::FrameAt(c.ms), c.frame) << c.ms;
}

}  // namespace
}  // namespace app::ui
