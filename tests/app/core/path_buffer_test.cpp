/*
 * Checks the wide path buffer, whose operations change the text in place and return the buffer so
 * that calls can be chained. Table cases cover the pure text operations. The later tests use real
 * files in temporary folders, because unique names, temporary files and special folders depend on
 * what exists on disk and on environment variables. Those variables are set before the calls that
 * read them.
 */
#include "app/path_buffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

#include <functional>
#include <regex>

#include "platform/files.h"
#include "platform/text_codec.h"
#include "platform/win_rand.h"
#include "test_support.h"

namespace app {
namespace {

using testing::Narrow;
using testing::ScopedEnv;

TEST(PathBuffer, ChainedOperations) {
  using Op = std::function<void(PathBuffer&)>;
  struct Case { std::u16string in; Op op; std::u16string want; };
  // 301 characters, so the joined path is well beyond the 260 of a classic Windows path buffer.
  const std::u16string long_dir = u"/" + std::u16string(300, u'd');
  // Renaming replaces only the last extension, or adds one where there is none. The parent of
  // "/a/b/" is "/a", as the trailing slash does not count as a level, and the root is its own
  // parent. Sanitizing replaces characters one for one: a double quote becomes a single one, and
  // the six characters after the "y" become six underscores.
  const Case cases[] = {
      {u"/Dir", [](PathBuffer& p) { p.Append(u"x.txt"); }, u"/Dir/x.txt"},
      {u"/o/a.b.pdf", [](PathBuffer& p) { p.RenameExtension(u".epub"); }, u"/o/a.b.epub"},
      {u"/o/noext", [](PathBuffer& p) { p.RenameExtension(u".epub"); }, u"/o/noext.epub"},
      {u"/o/a.pdf", [](PathBuffer& p) { p.RemoveFileSpec().Append(u"b").AddExtension(u".mobi"); }, u"/o/b.mobi"},
      {u"/o/", [](PathBuffer& p) { p.RemoveBackslash().AddBackslash(); }, u"/o/"},
      {u"/a b/c", [](PathBuffer& p) { p.QuoteSpaces(); }, u"\"/a b/c\""},
      {u"/a/b/c", [](PathBuffer& p) { p.StripToRoot(); }, u"/"},
      {u"/a/b/", [](PathBuffer& p) { p.ParentFolder(); }, u"/a"},
      {u"/", [](PathBuffer& p) { p.ParentFolder(); }, u"/"},
      {u"Title \"x\": y?*|<>\\", [](PathBuffer& p) { p.SanitizeFileName(); }, u"Title 'x'_ y______"},
      {u"", [](PathBuffer& p) { p.Compose(u"/out", u"book", u".epub"); }, u"/out/book.epub"},
      // Long paths are kept whole, never cut at 260 characters.
      {long_dir, [](PathBuffer& p) { p.Append(u"file.pdf"); }, long_dir + u"/file.pdf"},
  };
  for (const auto& c : cases) {
    PathBuffer p(c.in);
    c.op(p);
    EXPECT_EQ(p.Text(), c.want) << Narrow(c.in);
  }
  PathBuffer p(u"/o/book.v2.pdf");
  // Wrapped in a string because comparing the returned pointer itself would compare addresses, not
  // characters.
  EXPECT_EQ(std::u16string(p.FindFileName()), u"book.v2.pdf");
  EXPECT_EQ(std::u16string(p.FindExtension()), u".pdf");
  std::u16string folder, name, ext;
  p.Split(folder, name, ext);
  // The folder comes without its trailing slash, while the extension keeps its dot.
  EXPECT_EQ(folder, u"/o");
  EXPECT_EQ(name, u"book.v2");
  EXPECT_EQ(ext, u".pdf");
}

TEST(PathBuffer, UniqueFileNamesCountUp) {
  platform::TempFolder dir;
  const std::u16string base = platform::Utf8ToUtf16(dir.path());
  PathBuffer p(base + u"/a.epub");
  EXPECT_EQ(p.MakeUniqueFileName().Text(), base + u"/a.epub");  // a free name stays
  ASSERT_TRUE(platform::WriteFileAtomic(dir.path() + "/a.epub", ""));
  EXPECT_EQ(PathBuffer(base + u"/a.epub").MakeUniqueFileName().Text(), base + u"/a(1).epub");
  ASSERT_TRUE(platform::WriteFileAtomic(dir.path() + "/a(1).epub", ""));
  // Counting starts again from the plain name: "a.epub" and "a(1).epub" are taken, so 2 is the
  // first free number.
  EXPECT_EQ(PathBuffer(base + u"/a.epub").MakeUniqueFileName().Text(), base + u"/a(2).epub");
  ASSERT_TRUE(platform::WriteFileAtomic(dir.path() + "/noext", ""));
  // Without an extension the number goes at the very end.
  EXPECT_EQ(PathBuffer(base + u"/noext").MakeUniqueFileName().Text(), base + u"/noext(1)");
}

TEST(PathBuffer, UniqueTempFileIsCreatedAndNeverTaken) {
  platform::TempFolder dir;
  ScopedEnv tmp("TMPDIR", dir.path().c_str());
  const std::regex name_re(dir.path() + "/__[0-9A-F]{8}__");

  const std::string first = PathBuffer().SetUniqueTempFile().ToUtf8();
  ASSERT_TRUE(std::regex_match(first, name_re)) << first;
  EXPECT_TRUE(platform::IsRegularFile(first));  // created, so nobody else can take the name

  // Occupy the name the generator draws next; the buffer must pass it by.
  platform::SeedRand(7);
  // A second generator with the same seed foretells the name without using up draws of the shared
  // one. Eight draws, each taken modulo 16, give the eight hexadecimal digits between the
  // underscores.
  platform::WinRand same(7);
  std::string taken = dir.path() + "/__";
  for (int i = 0; i < 8; ++i) taken += "0123456789ABCDEF"[same.Next() % 16];
  taken += "__";
  ASSERT_TRUE(platform::WriteFileAtomic(taken, "someone else's"));
  // Puts the shared generator back at the start of the sequence, so that its first candidate is
  // exactly the occupied name.
  platform::SeedRand(7);
  const std::string second = PathBuffer().SetUniqueTempFile().ToUtf8();
  ASSERT_TRUE(std::regex_match(second, name_re)) << second;
  EXPECT_NE(second, taken);
  EXPECT_NE(second, first);
  // Not only must the name differ, the existing file must also keep its contents.
  EXPECT_EQ(testing::ReadBytes(taken), "someone else's");

  // A TMPDIR that names no folder gives way to the system's.
  ScopedEnv missing("TMPDIR", (dir.path() + "/missing").c_str());
  const std::string fallback = PathBuffer().SetUniqueTempFile().ToUtf8();
  EXPECT_EQ(fallback.compare(0, 7, "/tmp/__"), 0) << fallback;
  EXPECT_TRUE(platform::IsRegularFile(fallback));
  // This file lies outside the temporary folder, so nothing else here would remove it.
  std::remove(fallback.c_str());
}

TEST(PathBuffer, SpecialFoldersAndModuleFolder) {
  platform::TempFolder dir;
  ScopedEnv docs("XDG_DOCUMENTS_DIR", (dir.path() + "/Docs").c_str());
  ScopedEnv videos("XDG_VIDEOS_DIR", (dir.path() + "/Videos").c_str());
  // The trailing slash is deliberate: the folder must come back without it, equal to base.
  ScopedEnv tmp("TMPDIR", (dir.path() + "/").c_str());
  const std::u16string base = platform::Utf8ToUtf16(dir.path());
  EXPECT_EQ(PathBuffer().SetTempFolder().Text(), base);
  // The documents folder is returned although it does not exist yet. The videos folder is
  // different: it is used only if it exists, then documents is tried, then the root, so creating
  // the folders one by one below moves the result up that chain.
  EXPECT_EQ(PathBuffer().SetDocumentsFolder().Text(), base + u"/Docs");
  // Neither videos nor documents exist: the root.
  EXPECT_EQ(PathBuffer().SetVideosFolder().Text(), u"/");
  ASSERT_TRUE(platform::CreateDirectories(dir.path() + "/Docs"));
  EXPECT_EQ(PathBuffer().SetVideosFolder().Text(), base + u"/Docs");
  ASSERT_TRUE(platform::CreateDirectories(dir.path() + "/Videos"));
  EXPECT_EQ(PathBuffer().SetVideosFolder().Text(), base + u"/Videos");

  const PathBuffer program = PathBuffer().SetModuleFileName();
  EXPECT_TRUE(program.Exists());
  PathBuffer beside = PathBuffer().SetModuleFolderFile(u"RecData.bin");
  // The expected path is built from the program's own path, since where the test runs from is not
  // fixed.
  EXPECT_EQ(beside.Text(), PathBuffer(program.Text()).RemoveFileSpec().Append(u"RecData.bin").Text());
}

}  // namespace
}  // namespace app
