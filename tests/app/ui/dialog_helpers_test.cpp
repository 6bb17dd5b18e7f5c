#include "app/ui/dialog_helpers.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPainter>

#include "ui_test_support.h"

namespace app::ui {
namespace {

TEST(DialogHelpers, MemoryBitmapTakesPaint) {
  testing::TestApplication();
  QImage surface = CreateMemoryBitmap(10, 7);
  ASSERT_FALSE(surface.isNull());
  EXPECT_EQ(surface.size(), QSize(10, 7));
  {
    QPainter painter(&surface);
    painter.fillRect(2, 2, 3, 3, Qt::red);
  }
  EXPECT_EQ(surface.pixelColor(3, 3), QColor(Qt::red));
  EXPECT_EQ(surface.pixelColor(0, 0), QColor(Qt::white));
  EXPECT_TRUE(CreateMemoryBitmap(0, 5).isNull());
  EXPECT_TRUE(CreateMemoryBitmap(5, -1).isNull());
}

TEST(DialogHelpers, ComboEntriesByName) {
  testing::TestApplication();
  QDialog dialog;
  auto* combo = new QComboBox(&dialog);
  combo->setObjectName("formats");
  EXPECT_TRUE(AddComboString(&dialog, "formats", "EPUB"));
  EXPECT_TRUE(AddComboStringRes(&dialog, "formats", 314, 5));
  EXPECT_FALSE(AddComboString(&dialog, "missing", "x"));
  EXPECT_FALSE(AddComboString(nullptr, "formats", "x"));
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), "EPUB");
  EXPECT_EQ(combo->itemText(1), "5 files converted");
}

}  // namespace
}  // namespace app::ui
