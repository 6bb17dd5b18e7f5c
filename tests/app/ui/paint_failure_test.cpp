/*
 * Checks that a paint failure puts up its message box once per process: the first
 * ReportPaintFailure returns true and shows the text, the next returns false and shows nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/message_box.h"
#include "app/ui/custom_combo_box.h"

namespace app::ui {
namespace {

TEST(PaintFailure, OnlyTheFirstInTheProcessIsReported) {
  std::vector<std::u16string> shown;
  SetMessageBoxHandler([&](const std::u16string& text, unsigned) {
    shown.push_back(text);
    return static_cast<int>(kIdOk);
  });
  // Relies on no earlier report in this process, since the first call uses up the report.
  EXPECT_TRUE(ReportPaintFailure());
  EXPECT_FALSE(ReportPaintFailure());
  SetMessageBoxHandler(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0],
            u"A known problem has occurred and Orvant PDF To EPUB Converter might crash.\nPlease contact us to "
            u"receive a version that has a workaround for this problem.");
}

}  // namespace
}  // namespace app::ui
