#include "app/ui/print_images_settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>

#include "ui_test_support.h"

namespace app::ui {
namespace {

TEST(PrintImagesSettingsDialog, OkTakesTheBoxCancelKeepsTheMember) {
  testing::TestApplication();
  struct Case {
    int initial;
    bool check, ok;
    Qt::CheckState shown;
    int result;
  };
  const Case cases[] = {
      {0, false, true, Qt::Unchecked, 0},  // opened untouched and confirmed
      {0, true, true, Qt::Unchecked, 1},   // checked and confirmed
      {0, true, false, Qt::Unchecked, 0},  // checked and cancelled
      {5, false, true, Qt::Unchecked, 0},  // an out-of-range start shows unchecked and becomes 0
      {1, false, true, Qt::Checked, 1},    // a checked start stays checked
      {2, false, true, Qt::PartiallyChecked, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.initial * 100 + c.check * 10 + c.ok);
    PrintImagesSettingsDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Merge Images");
    dialog.m_singlePdf = c.initial;
    dialog.show();
    EXPECT_EQ(dialog.single_pdf_box()->checkState(), c.shown);
    if (c.initial == 5) EXPECT_EQ(dialog.m_singlePdf, 0);
    if (c.check) dialog.single_pdf_box()->click();
    if (c.ok) {
      dialog.accept();
    } else {
      dialog.reject();
    }
    EXPECT_EQ(dialog.m_singlePdf, c.result);
  }
}

}  // namespace
}  // namespace app::ui
