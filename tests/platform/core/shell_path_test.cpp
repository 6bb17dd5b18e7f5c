/*
 * Checks path helpers that use '/' as separator and either edit a UTF-16 string in place or return
 * an offset into it. The editing calls are wrapped in lambdas of one signature, so a single table
 * and loop serve them all. Apart from the PathFileExists checks, the expectations concern the text
 * alone.
 */
#include "platform/shell_path.h"

#include <gtest/gtest.h>

#include <functional>

namespace platform {
namespace {

TEST(ShellPath, Operations) {
  using Op = std::function<void(std::u16string&)>;
  struct Case { std::u16string in; Op op; std::u16string want; };
  // PathAppend also resolves dot segments: /a/b with ../c/./d loses b, skips the single dot and
  // gives /a/c/d, while at the root there is nothing for .. to remove. A dot followed by a space
  // does not start an extension, so "a. b" gains .e instead of losing " b". Removing the last part
  // of a path stops at the root.
  const Case cases[] = {
      {u"/Dir", [](auto& p) { PathAppend(p, u"x.txt"); }, u"/Dir/x.txt"},
      {u"/Dir/", [](auto& p) { PathAppend(p, u"/x.txt"); }, u"/Dir/x.txt"},
      {u"", [](auto& p) { PathAppend(p, u"x"); }, u"x"},
      {u"/a/b", [](auto& p) { PathAppend(p, u"../c/./d"); }, u"/a/c/d"},
      {u"/", [](auto& p) { PathAppend(p, u"../x"); }, u"/x"},
      {u"/d", [](auto& p) { PathAppend(p, u"100% %1 \u00e9.pdf"); }, u"/d/100% %1 \u00e9.pdf"},
      {u"/a.b.pdf", [](auto& p) { PathRenameExtension(p, u".epub"); }, u"/a.b.epub"},
      {u"/d/noext", [](auto& p) { PathRenameExtension(p, u".epub"); }, u"/d/noext.epub"},
      {u"/d.x/noext", [](auto& p) { PathRenameExtension(p, u".epub"); }, u"/d.x/noext.epub"},
      {u"/d/a. b", [](auto& p) { PathRenameExtension(p, u".e"); }, u"/d/a. b.e"},
      {u"/d/a.pdf", [](auto& p) { PathAddExtension(p, u".epub"); }, u"/d/a.pdf"},
      {u"/d/a", [](auto& p) { PathAddExtension(p, u".epub"); }, u"/d/a.epub"},
      {u"/d/a.tar.gz", [](auto& p) { PathRemoveExtension(p); }, u"/d/a.tar"},
      {u"/d/a.pdf", [](auto& p) { PathRemoveFileSpec(p); }, u"/d"},
      {u"/a", [](auto& p) { PathRemoveFileSpec(p); }, u"/"},
      {u"a", [](auto& p) { PathRemoveFileSpec(p); }, u""},
      {u"/", [](auto& p) { PathRemoveFileSpec(p); }, u"/"},
      {u"/d", [](auto& p) { PathAddBackslash(p); }, u"/d/"},
      {u"/d/", [](auto& p) { PathAddBackslash(p); }, u"/d/"},
      {u"", [](auto& p) { PathAddBackslash(p); }, u""},
      {u"/d/", [](auto& p) { PathRemoveBackslash(p); }, u"/d"},
      {u"/", [](auto& p) { PathRemoveBackslash(p); }, u"/"},
      {u"/a b/c", [](auto& p) { PathQuoteSpaces(p); }, u"\"/a b/c\""},
      {u"/ab/c", [](auto& p) { PathQuoteSpaces(p); }, u"/ab/c"},
      {u"/a/b/c", [](auto& p) { PathStripToRoot(p); }, u"/"},
      {u"a/b", [](auto& p) { PathStripToRoot(p); }, u""},
  };
  for (const auto& c : cases) {
    // The operations edit their argument and the table is const, so each row works on a copy.
    std::u16string p = c.in;
    c.op(p);
    EXPECT_EQ(p, c.want) << std::string(c.in.begin(), c.in.end());
  }
}

TEST(ShellPath, FindFileNameAndExtension) {
  struct Case { std::u16string path; size_t name, ext; };
  // With no extension the offset is the length of the path, as for /d.x/a, where the dot belongs
  // to the folder and the result is 6. A trailing slash stays with the name: /d/a/ gives 3. A
  // leading dot does count as an extension, so .hidden has name and extension both at 3.
  const Case cases[] = {
      {u"/d/a.pdf", 3, 4}, {u"a.pdf", 0, 1}, {u"/d/a/", 3, 5}, {u"/d.x/a", 5, 6},
      {u"/d/.hidden", 3, 3}, {u"/", 0, 1}, {u"", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathFindFileName(c.path), c.name) << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(PathFindExtension(c.path), c.ext) << std::string(c.path.begin(), c.path.end());
  }
  EXPECT_TRUE(PathIsRoot(u"/"));
  EXPECT_FALSE(PathIsRoot(u"/a"));
  EXPECT_TRUE(PathFileExists(u"/"));
  EXPECT_FALSE(PathFileExists(u"/no such path \u00e9"));
}

}  // namespace
}  // namespace platform
