/*
 * Checks a painting surface, the filling of a combo box found by its object name, and a question
 * put to an outside program through files. For the last, the fixture puts a folder of its own on
 * PATH, where a script named xdg-open plays the desktop opener. RunMacHelper leaves the number in
 * "input", the script writes "output" and then "done", and the answer comes back as an open file,
 * or null when there is none.
 */
#include "app/ui/dialog_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDialog>
#include <fstream>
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
    // The block ends the painter before the pixels are read.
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
  // String 314 takes the number 5, which gives "5 files converted" below.
  EXPECT_TRUE(AddComboStringRes(&dialog, "formats", 314, 5));
  EXPECT_FALSE(AddComboString(&dialog, "missing", "x"));
  EXPECT_FALSE(AddComboString(nullptr, "formats", "x"));
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), "EPUB");
  EXPECT_EQ(combo->itemText(1), "5 files converted");
}

}  // namespace
}  // namespace app::ui

namespace app::ui {
namespace {

// The helper is a desktop opener of our own that answers for the bundle
// as the script `answer` says.
class MacHelperTest : public ::testing::Test {
 protected:
  void InstallOpener(const std::string& answer) {
    const std::string bin = folder_.path() + "/bin";
    ASSERT_TRUE(platform::CreateDirectories(bin));
    // PATH holds only the test's own folder, so the script sets it again to find dirname and
    // touch. The folder of the bundle passed as $1 is where the files are exchanged.
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nPATH=/usr/bin:/bin\nd=$(dirname \"$1\")\n" << answer << "\n";
    ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
  }
  // Must stay above path_, whose initializer reads this folder's path.
  platform::TempFolder folder_;
  test_support::ScopedEnv path_{"PATH", (folder_.path() + "/bin").c_str()};
};

TEST_F(MacHelperTest, AnswersThroughFiles) {
  testing::TestApplication();
  QWidget window;
  std::ofstream(folder_.path() + "/MacHelper.app") << "bundle";
  // Taken for this run's signal, an old "done" would end the wait before the script has written
  // its output.
  std::ofstream(folder_.path() + "/done") << "left from before";
  const struct {
    const char* script;  // null: no opener at all
    const char* answer;  // null: none
  } cases[] = {
      {"read n < \"$d/input\"; echo \"answer $n\" > \"$d/output\"; touch \"$d/done\"", "answer 7\n"},
      {"touch \"$d/done\"", nullptr},  // done, but no answer
      {"exit 0", nullptr},             // never done: the limit ends the wait
      {nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // Each case starts without an opener, and the last one stays so.
    platform::RemoveTree(folder_.path() + "/bin");
    if (c.script) InstallOpener(c.script);
    CFile answer = RunMacHelper(7, &window, folder_.path(), std::chrono::milliseconds(400));
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(::app::testing::ReadBytes(folder_.path() + "/input"), "7");
    if (!c.answer) {
      // The first case's "output" is not removed here, so null in the second also means that an
      // old answer is not handed out.
      EXPECT_EQ(answer, nullptr) << (c.script ? c.script : "no opener");
      continue;
    }
    ASSERT_NE(answer, nullptr);
    char line[32] = {};
    ASSERT_NE(std::fgets(line, sizeof line, answer.get()), nullptr);
    EXPECT_STREQ(line, c.answer);
  }
}

}  // namespace
}  // namespace app::ui
