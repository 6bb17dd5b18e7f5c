#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/special_folders.h"
#include "../../support/scoped_env.h"

namespace platform {
namespace {

using test_support::ScopedEnv;

TEST(TempFolder, IsPrivateAndRemovedWithItsContent) {
  std::string kept;
  {
    TempFolder folder("unit-");
    ASSERT_TRUE(folder.ok());
    kept = folder.path();
    struct stat st;
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_TRUE(CreateDirectories(kept + "/a/b"));
    ASSERT_TRUE(WriteFileAtomic(kept + "/a/b/f.txt", "x"));
    TempFolder moved = std::move(folder);
    EXPECT_FALSE(folder.ok());
    EXPECT_EQ(moved.path(), kept);
  }
  EXPECT_FALSE(PathExists(kept));
}

TEST(AtomicFileWriter, ReplacesOnlyOnCommit) {
  TempFolder dir;
  const std::string target = dir.path() + "/out.epub";
  ASSERT_TRUE(WriteFileAtomic(target, "old"));
  {
    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.ok());
    EXPECT_TRUE(writer.Write("half"));
    // Abandoned: the target keeps its bytes and no temporary file is left.
  }
  std::string bytes;
  ASSERT_TRUE(ReadFile(target, bytes));
  EXPECT_EQ(bytes, "old");
  {
    AtomicFileWriter writer(target);
    EXPECT_TRUE(writer.Write("new "));
    EXPECT_TRUE(writer.Write("bytes"));
    EXPECT_TRUE(writer.Commit());
  }
  ASSERT_TRUE(ReadFile(target, bytes));
  EXPECT_EQ(bytes, "new bytes");
  std::string listing;
  int entries = 0;
  for (const auto& name : {"out.epub"}) entries += PathExists(dir.path() + "/" + name);
  EXPECT_EQ(entries, 1);
  EXPECT_FALSE(WriteFileAtomic(dir.path() + "/missing/dir/file", "x"));
}

TEST(AtomicFileWriter, CommitsWhatWasWrittenByTheTemporaryName) {
  // Another writer may write the temporary file by its name, even put a new
  // file there: that file is what the commit puts in place. The name is
  // hidden, beside the target, with the target's extension; with keepName it
  // is the target's own name in a hidden folder, which goes with the commit
  // or the discard.
  TempFolder dir;
  const std::string target = dir.path() + "/book.mobi";
  auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names.push_back(entry.path().filename().string());
    return names;
  };
  ASSERT_TRUE(WriteFileAtomic(target, "old"));
  for (const bool keepName : {false, true}) {
    for (const bool newFile : {false, true}) {
      SCOPED_TRACE(testing::Message() << "keepName " << keepName << " newFile " << newFile);
      AtomicFileWriter writer(target, keepName);
      ASSERT_TRUE(writer.ok());
      const std::string temp = writer.temp_path();
      EXPECT_EQ(temp.rfind(dir.path() + "/.book.mobi.", 0), 0u) << temp;
      if (keepName) {
        EXPECT_EQ(temp.substr(temp.rfind('/')), "/book.mobi");
      } else {
        EXPECT_EQ(temp.substr(temp.size() - 5), ".mobi");
      }
      if (newFile) {
        ASSERT_TRUE(WriteFileAtomic(temp, "replaced by name"));
      } else {
        FILE* f = std::fopen(temp.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("written by name", f);
        ASSERT_EQ(std::fclose(f), 0);
      }
      EXPECT_TRUE(writer.Commit());
      std::string bytes;
      ASSERT_TRUE(ReadFile(target, bytes));
      EXPECT_EQ(bytes, newFile ? "replaced by name" : "written by name");
      EXPECT_FALSE(PathExists(temp));
    }
    EXPECT_EQ(listing(), std::vector<std::string>{"book.mobi"});
    {
      AtomicFileWriter discarded(target, keepName);
      ASSERT_TRUE(discarded.Write("never committed"));
    }
    EXPECT_EQ(listing(), std::vector<std::string>{"book.mobi"});
  }
  // A folder that cannot hold the file: nothing to write to.
  for (const bool keepName : {false, true}) {
    AtomicFileWriter nowhere(target + "/inside", keepName);
    EXPECT_FALSE(nowhere.ok());
    EXPECT_NE(nowhere.error(), 0);
    EXPECT_FALSE(nowhere.Commit());
  }
}

TEST(Files, KindsOfPath) {
  TempFolder dir;
  ASSERT_TRUE(WriteFileAtomic(dir.path() + "/f", ""));
  EXPECT_TRUE(IsRegularFile(dir.path() + "/f"));
  EXPECT_FALSE(IsDirectory(dir.path() + "/f"));
  EXPECT_TRUE(IsDirectory(dir.path()));
  EXPECT_FALSE(IsRegularFile(dir.path()));
  std::string bytes;
  EXPECT_FALSE(ReadFile(dir.path(), bytes));  // a folder is no file to read
  EXPECT_FALSE(PathExists(dir.path() + "/none"));
  EXPECT_TRUE(RemoveTree(dir.path() + "/none"));
}

TEST(SpecialFolders, FollowEnvironment) {
  TempFolder home;
  ScopedEnv h("HOME", home.path().c_str());
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
  ScopedEnv videos("XDG_VIDEOS_DIR", nullptr);
  ScopedEnv tmp("TMPDIR", "/var/tmp/");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kAppData), home.path() + "/.local/share");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kConfig), home.path() + "/.config");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kDocuments), home.path());
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kVideos), "");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kTemp), "/var/tmp");

  ASSERT_TRUE(CreateDirectories(home.path() + "/.config"));
  ASSERT_TRUE(WriteFileAtomic(home.path() + "/.config/user-dirs.dirs",
                              "# comment\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n"));
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kVideos), home.path() + "/Filme");

  ScopedEnv data2("XDG_DATA_HOME", "/data/");
  ScopedEnv docs2("XDG_DOCUMENTS_DIR", "/docs");
  ScopedEnv relative("XDG_CONFIG_HOME", "relative/ignored");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kAppData), "/data");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kDocuments), "/docs");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kConfig), home.path() + "/.config");
}

TEST(SpecialFolders, ProgramFolderHoldsTheTestProgram) {
  const std::string file = ProgramFilePath();
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(IsRegularFile(file));
  EXPECT_EQ(ProgramFolder() + file.substr(file.rfind('/')), file);
}

}  // namespace
}  // namespace platform
