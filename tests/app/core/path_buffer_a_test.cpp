/*
 * Checks the path buffer that holds narrow UTF-8 text against the results expected of its wide
 * counterpart. A table runs one chain of operations per case on a fresh buffer, then single calls
 * look at pointers, splitting, temporary files and system folders. The last test covers a separate
 * helper that turns backslashes into slashes and ends the text with one.
 */
#include "app/path_buffer_a.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/text_helpers.h"
#include "platform/files.h"
#include "test_support.h"

namespace app {
namespace {

using testing::ScopedEnv;

TEST(PathBufferA, NarrowOperationsFollowTheWideRules) {
  using Op = std::function<void(PathBufferA&)>;
  struct Case {
    std::string in;
    Op op;
    std::string want;
  };
  const Case cases[] = {
      {"/Dir", [](PathBufferA& p) { p.Append("x.txt"); }, "/Dir/x.txt"},
      {"/o/a.b.pdf", [](PathBufferA& p) { p.RenameExtension(".epub"); }, "/o/a.b.epub"},
      {"/o/Caf\xc3\xa9.pdf", [](PathBufferA& p) { p.RemoveExtension().AddExtension(".mobi"); }, "/o/Caf\xc3\xa9.mobi"},
      {"/a/b/", [](PathBufferA& p) { p.ParentFolder(); }, "/a"},
      {"T \"x\": y?", [](PathBufferA& p) { p.SanitizeFileName(); }, "T 'x'_ y_"},
      {"", [](PathBufferA& p) { p.Compose("/out", "book", ".epub"); }, "/out/book.epub"},
  };
  for (const Case& c : cases) {
    PathBufferA path(c.in);
    c.op(path);
    EXPECT_EQ(path.Text(), c.want) << c.in;
  }

  // Pointers into the narrow text land on the same characters as the wide
  // operations find, also after a character of several bytes.
  PathBufferA path("/d\xc3\xa9j\xc3\xa0/l\xc3\xa9t\xc3\xa9.tar.gz");
  // Each accented letter takes two bytes, so an offset counted in wide characters and used on the
  // narrow text would point too far left.
  EXPECT_STREQ(path.FindFileName(), "l\xc3\xa9t\xc3\xa9.tar.gz");
  EXPECT_STREQ(path.FindExtension(), ".gz");
  EXPECT_EQ(path.ToWString(), u"/d\u00e9j\u00e0/l\u00e9t\u00e9.tar.gz");
  std::string folder, name, extension;
  path.Split(folder, name, extension);
  EXPECT_EQ(folder, "/d\xc3\xa9j\xc3\xa0");
  // Only the last dot starts the extension, so ".tar" stays with the name.
  EXPECT_EQ(name, "l\xc3\xa9t\xc3\xa9.tar");
  EXPECT_EQ(extension, ".gz");
}

TEST(PathBufferA, UniqueNamesAndFolders) {
  platform::TempFolder temp;
  // Set before the first temporary file is asked for, so that the files land in the folder that is
  // removed with the test.
  ScopedEnv tmpdir("TMPDIR", temp.path().c_str());
  PathBufferA first, second;
  first.SetUniqueTempFile();
  second.SetUniqueTempFile();
  ASSERT_FALSE(first.IsEmpty());
  // The names differ because the first file already exists when the second name is chosen.
  EXPECT_NE(first.Text(), second.Text());
  EXPECT_TRUE(first.Exists() && second.Exists());
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(first.Text().rfind(temp.path() + "/__", 0), 0u) << first.Text();

  PathBufferA taken(temp.path() + "/a.epub");
  ASSERT_TRUE(platform::WriteFileAtomic(taken.Text(), "x"));
  EXPECT_EQ(taken.MakeUniqueFileName().Text(), temp.path() + "/a(1).epub");

  // The system folder is the C library's.
  PathBufferA system;
  system.SetSystemFolder();
  EXPECT_FALSE(system.IsEmpty());
  EXPECT_TRUE(system.Exists());
  EXPECT_EQ(PathBuffer().SetSystemFolder().ToUtf8(), system.Text());
}

TEST(TextHelpers, ToForwardSlashes) {
  // A slash is added only where none ends the text: "/out/" stays as it is, and empty text becomes
  // "/".
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"C:\\Out\\Books", u"C:/Out/Books/"}, {u"/out/", u"/out/"}, {u"", u"/"}, {u"a\\", u"a/"}};
  for (const auto& [in, want] : cases) EXPECT_EQ(ToForwardSlashes(in), want);
}

}  // namespace
}  // namespace app
