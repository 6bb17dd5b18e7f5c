/*
 * Runs the check for whether an output file can be written against an existing file, a missing one
 * and a folder. A message handler collects each text and style in place of a message box, so the
 * test can compare the exact wording and count the messages.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/message_box.h"
#include "app/text_helpers.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace app {
namespace {

TEST(CheckFileWritable, WritableMissingAndFolderCases) {
  std::vector<std::pair<std::u16string, unsigned>> shown;
  SetMessageBoxHandler([&](const std::u16string& text, unsigned style) {
    shown.emplace_back(text, style);
    return static_cast<int>(kIdOk);
  });
  platform::TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir.path() + "/a.pdf", "%PDF"));
  ASSERT_TRUE(platform::CreateDirectories(dir.path() + "/folder.pdf"));
  const std::u16string folder = platform::Utf8ToUtf16(dir.path() + "/folder.pdf");

  EXPECT_TRUE(CheckFileWritable(platform::Utf8ToUtf16(dir.path() + "/a.pdf")));
  EXPECT_TRUE(shown.empty());
  // Reading the file back proves that the check leaves existing content as it was and does not
  // truncate it.
  std::string bytes;
  ASSERT_TRUE(platform::ReadFile(dir.path() + "/a.pdf", bytes));
  EXPECT_EQ(bytes, "%PDF");

  EXPECT_FALSE(CheckFileWritable(platform::Utf8ToUtf16(dir.path() + "/none.pdf")));
  EXPECT_FALSE(platform::PathExists(dir.path() + "/none.pdf"));  // the check made nothing
  EXPECT_FALSE(CheckFileWritable(folder));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], std::make_pair(u"Could not open file " + platform::Utf8ToUtf16(dir.path() + "/none.pdf") +
                                         u" for writing. No such file or directory",
                                     static_cast<unsigned>(kMbOk)));
  EXPECT_EQ(shown[1], std::make_pair(u"Could not open file " + folder + u" for writing. Is a directory",
                                     static_cast<unsigned>(kMbOk)));
  // The handler holds a reference to the local `shown`, so it is taken out before that vector goes
  // away.
  SetMessageBoxHandler(nullptr);
}

}  // namespace
}  // namespace app
