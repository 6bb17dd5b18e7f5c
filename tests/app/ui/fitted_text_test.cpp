// Text in controls of fixed size: a page count, a zoom, the status line.
// A number is never cut at the control's edge: it is set smaller until it
// fits, and only past the smallest size shortened with an ellipsis.
#include "app/ui/fitted_text.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>

#include "ui_test_support.h"

namespace app::ui {
namespace {

TEST(FittedTextTest, NumbersAreSetSmallerOrShortenedNeverCut) {
  testing::TestApplication();
  const struct {
    const char* text;
    int width, minPixels;
    bool whole;  // shown whole, in a font small enough
  } cases[] = {
      {"1/9", 44, 6, true},
      {"1151/1151", 44, 6, true},
      {"Converting file: a very long name of a book that no status line can hold.pdf", 120, 12, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QLabel label;
    QFont font = label.font();
    font.setPixelSize(12);
    label.setFont(font);
    label.setFixedSize(c.width, 16);
    SetFittedText(&label, QString::fromUtf8(c.text), c.minPixels);
    const int room = label.contentsRect().width() - 2;
    EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(label.text()), room);
    EXPECT_GE(label.font().pixelSize(), c.minPixels);
    if (c.whole) {
      EXPECT_EQ(label.text(), QString::fromUtf8(c.text));
    } else {
      EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
      EXPECT_EQ(label.toolTip(), QString::fromUtf8(c.text));
    }
    // A short text later gets the label's own size back.
    SetFittedText(&label, QStringLiteral("7"), c.minPixels);
    EXPECT_EQ(label.font().pixelSize(), 12);
  }
}

}  // namespace
}  // namespace app::ui
