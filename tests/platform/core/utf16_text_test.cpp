/*
 * Checks that UTF-16LE encoding expands newlines unless told not to, and that a writer's file
 * appears only after Commit.
 */
#include "platform/utf16_text.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace platform {
namespace {

TEST(Utf16Text, BomAndCrLfAndOnlyOnCommit) {
  EXPECT_EQ(EncodeUtf16Le(u"a\n\u20AC"), std::string("a\0\r\0\n\0\xAC\x20", 8));
  EXPECT_EQ(EncodeUtf16Le(u"a\n", false), std::string("a\0\n\0", 4));

  TempFolder dir;
  const std::string path = dir.path() + "/page.txt";
  {
    Utf16TextWriter abandoned(path);
    ASSERT_TRUE(abandoned.Write(u"lost"));
  }
  EXPECT_FALSE(PathExists(path));
  Utf16TextWriter writer(path);
  ASSERT_TRUE(writer.Write(u"one\ntwo\f"));
  ASSERT_TRUE(writer.Commit());
  std::string bytes;
  ASSERT_TRUE(ReadFile(path, bytes));
  // Twenty bytes: two of BOM, then nine units, because the newline becomes two units and the form
  // feed stays one.
  EXPECT_EQ(bytes, std::string("\xFF\xFEo\0n\0e\0\r\0\n\0t\0w\0o\0\f\0", 20));
}

}  // namespace
}  // namespace platform
