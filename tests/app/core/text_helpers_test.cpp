/*
 * Tests the text conversions and the checks made on a file named as input. Two replaceable
 * handlers make the results visible: one collects the reports of null texts, the other stands in
 * for the message box, noting its text and style and answering as the user would. Both are shared
 * by the whole process, so they are removed after use. The file checks run against real files,
 * folders and a FIFO in a temporary folder.
 */
#include "app/text_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "app/message_box.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace app {
namespace {

// A plain function has no captures, so the reports go to this global; the test clears it before it
// starts.
std::vector<std::u16string> g_null_reports;
void RecordNull(const std::u16string& text) { g_null_reports.push_back(text); }

TEST(TextHelpers, NullTextsReachTheHandler) {
  g_null_reports.clear();
  SetNullStringHandler(&RecordNull);
  EXPECT_EQ(Utf8ToUtf16(static_cast<const char*>(nullptr)), u"");
  EXPECT_EQ(Utf16ToUtf8(static_cast<const char16_t*>(nullptr)), "");
  EXPECT_EQ(Cp1252ToUtf16(nullptr), u"");
  SetNullStringHandler(nullptr);
  // Without a handler a null still gives an empty text but no report, which is why the list below
  // has three entries for four null calls.
  EXPECT_EQ(Utf8ToUtf16(static_cast<const char*>(nullptr)), u"");
  EXPECT_EQ(g_null_reports, (std::vector<std::u16string>{u"NULL string detected (utf8to16)",
                                                          u"NULL string detected (utf16to8)",
                                                          u"NULL string detected (cp1252to16)"}));
  EXPECT_EQ(Utf8ToUtf16("\xC3\xA9"), u"\u00e9");
  EXPECT_EQ(Utf8ToUtf16("\xEF\xBB\xBFx"), u"\uFEFFx");  // a byte-order mark stays a character
  // Byte 0x80 tells code page 1252 from Latin-1: the euro sign here, a control character there.
  EXPECT_EQ(Cp1252ToUtf16("\x80"), u"\u20AC");
  // These characters take one, two and four bytes in UTF-8, and the last is a surrogate pair in
  // UTF-16.
  const std::u16string sample = u"a\u00e9\U0001F600";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(sample.c_str())), sample);
}

class CheckFileReadableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHandler([this](const std::u16string& text, unsigned style) {
      shown_.emplace_back(text, style);
      // The box is noted before it is answered, so the first box takes answers_[0]. A test that
      // fills answers_ must give an answer for every box it causes; left empty, each box gets
      // Cancel, which ends the asking.
      return answers_.empty() ? static_cast<int>(kIdCancel) : answers_[shown_.size() - 1];
    });
  }
  void TearDown() override { SetMessageBoxHandler(nullptr); }

  platform::TempFolder dir_;
  std::vector<std::pair<std::u16string, unsigned>> shown_;
  std::vector<int> answers_;
};

TEST_F(CheckFileReadableTest, ReadableFilePassesSilently) {
  ASSERT_TRUE(platform::WriteFileAtomic(dir_.path() + "/a.pdf", "%PDF"));
  EXPECT_TRUE(CheckFileReadable(platform::Utf8ToUtf16(dir_.path() + "/a.pdf")));
  EXPECT_TRUE(shown_.empty());
}

// Named: of several files given at once, the user learns which is missing.
TEST_F(CheckFileReadableTest, MissingFileIsReportedOnceByItsPath) {
  const std::u16string missing = platform::Utf8ToUtf16(dir_.path() + "/none.pdf");
  EXPECT_FALSE(CheckFileReadable(missing));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].first, u"Could not open file " + missing + u" for reading. No such file or directory");
  // A missing file offers OK alone, whereas the folder below gets Retry and Cancel.
  EXPECT_EQ(shown_[0].second, static_cast<unsigned>(kMbOk));
}

TEST_F(CheckFileReadableTest, FolderIsNoReadableFileAndRetryAsksAgain) {
  const std::u16string folder = platform::Utf8ToUtf16(dir_.path() + "/x.pdf");
  ASSERT_TRUE(platform::CreateDirectories(dir_.path() + "/x.pdf"));
  // Retry makes the check run again and show a second box; Cancel then ends it with false.
  answers_ = {kIdRetry, kIdCancel};
  EXPECT_FALSE(CheckFileReadable(folder));
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].first, u"Could not open file " + folder + u" for reading. Is a directory");
  EXPECT_EQ(shown_[0].second, static_cast<unsigned>(kMbRetryCancel | kMbIconExclamation));
}

// A FIFO named as the input is refused at once, not waited on for a writer.
TEST_F(CheckFileReadableTest, FifoIsRefusedWithoutWaiting) {
  const std::string fifo = dir_.path() + "/pipe.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(CheckFileReadable(platform::Utf8ToUtf16(fifo)));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].first, u"Could not open file " + platform::Utf8ToUtf16(fifo) + u" for reading. Invalid argument");
}

TEST(TextHelpers, IsExistingPdfFile) {
  platform::TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir.path() + "/A.PDF", ""));
  ASSERT_TRUE(platform::WriteFileAtomic(dir.path() + "/a.txt", ""));
  ASSERT_TRUE(platform::CreateDirectories(dir.path() + "/x.pdf"));
  struct Case { const char* name; bool want; };
  // The ending counts in either case and the content does not, as A.PDF is empty; a folder with
  // the right ending is still refused.
  const Case cases[] = {{"/A.PDF", true}, {"/a.txt", false}, {"/x.pdf", false}, {"/missing.pdf", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsExistingPdfFile(platform::Utf8ToUtf16(dir.path() + c.name)), c.want) << c.name;
  }
}

}  // namespace
}  // namespace app
