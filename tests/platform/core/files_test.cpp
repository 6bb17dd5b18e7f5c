#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

TEST(Files, ScratchFileIsWrittenWholeInPlace) {
  TempFolder dir;
  const std::string path = dir.path() + "/part.xhtml";
  std::string bytes;
  ASSERT_TRUE(WriteScratchFile(path, "a longer first text"));
  ASSERT_TRUE(WriteScratchFile(path, "short"));  // what was there goes
  ASSERT_TRUE(ReadFile(path, bytes));
  EXPECT_EQ(bytes, "short");
  ASSERT_TRUE(WriteScratchFile(path, std::string(1 << 20, 'x')));
  ASSERT_TRUE(ReadFile(path, bytes));
  EXPECT_EQ(bytes.size(), 1u << 20);
  EXPECT_FALSE(WriteScratchFile(dir.path() + "/missing/part.xhtml", "x"));
  EXPECT_FALSE(WriteScratchFile(dir.path(), "x"));  // a folder is no file to write
  // A disk that refuses the bytes is a failed write.
  if (PathExists("/dev/full")) EXPECT_FALSE(WriteScratchFile("/dev/full", "x"));
}

// A FIFO in place of a data file must not hang its reader, and what is no
// regular file, or is one beyond the limit, is refused with its reason.
TEST(Files, OnlyRegularFilesWithinTheLimitOpen) {
  TempFolder dir;
  const std::string fifo = dir.path() + "/fifo", file = dir.path() + "/f";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileAtomic(file, "12345"));
  const struct {
    std::string path;
    std::uint64_t limit;
    int error;  // 0: opens
  } cases[] = {
      {file, 5, 0},
      {file, 4, EFBIG},
      {fifo, 1 << 20, EINVAL},
      {"/dev/zero", 1 << 20, EINVAL},
      {dir.path(), 1 << 20, EINVAL},
      {dir.path() + "/none", 1 << 20, ENOENT},
  };
  for (const auto& c : cases) {
    errno = 0;
    const int fd = OpenRegularFile(c.path, c.limit);
    EXPECT_EQ(fd >= 0 ? 0 : errno, c.error) << c.path << " " << c.limit;
    if (fd >= 0) {
      char bytes[8];
      EXPECT_EQ(read(fd, bytes, sizeof bytes), 5);
      close(fd);
    }
  }
  std::string bytes;
  EXPECT_FALSE(ReadFile(fifo, bytes));
}

TEST(SpecialFolders, FollowEnvironment) {
  TempFolder home;
  ScopedEnv h("HOME", home.path().c_str());
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  ScopedEnv cache("XDG_CACHE_HOME", nullptr);
  ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
  ScopedEnv videos("XDG_VIDEOS_DIR", nullptr);
  ScopedEnv tmp("TMPDIR", "/var/tmp/");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kAppData), home.path() + "/.local/share");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kConfig), home.path() + "/.config");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kCache), home.path() + "/.cache");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kDocuments), home.path());
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kVideos), "");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kTemp), "/var/tmp");

  ASSERT_TRUE(CreateDirectories(home.path() + "/.config"));
  ASSERT_TRUE(WriteFileAtomic(home.path() + "/.config/user-dirs.dirs",
                              "# comment\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n"));
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kVideos), home.path() + "/Filme");

  ScopedEnv data2("XDG_DATA_HOME", "/data/");
  ScopedEnv cache2("XDG_CACHE_HOME", "/cache");
  ScopedEnv docs2("XDG_DOCUMENTS_DIR", "/docs");
  ScopedEnv relative("XDG_CONFIG_HOME", "relative/ignored");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kAppData), "/data");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kCache), "/cache");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kDocuments), "/docs");
  EXPECT_EQ(SpecialFolderPath(SpecialFolder::kConfig), home.path() + "/.config");
}

TEST(SpecialFolders, TemporaryFolderThatIsNoFolderFallsBackToTheSystems) {
  TempFolder dir;
  ASSERT_TRUE(WriteFileAtomic(dir.path() + "/file", "x"));
  for (const std::string& value : {dir.path() + "/missing", dir.path() + "/file", std::string("relative")}) {
    ScopedEnv tmp("TMPDIR", value.c_str());
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::kTemp), "/tmp") << value;
  }
}

TEST(SpecialFolders, SystemDataFoldersInTheirOrder) {
  const std::vector<std::string> kDefault = {"/usr/local/share", "/usr/share"};
  const struct {
    const char* value;
    std::vector<std::string> folders;
  } kCases[] = {
      {nullptr, kDefault},
      {"", kDefault},
      {"/opt/share/:/usr/share", {"/opt/share", "/usr/share"}},
      // Relative and empty entries are not folders anyone meant.
      {"relative::/srv/data", {"/srv/data"}},
      {"relative", kDefault},
  };
  for (const auto& c : kCases) {
    ScopedEnv dirs("XDG_DATA_DIRS", c.value);
    EXPECT_EQ(SystemDataFolders(), c.folders) << (c.value ? c.value : "(unset)");
  }
}

// The id of a process that has ended.
pid_t DeadPid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(AtomicFileWriter, NamesUpToTheLongestFit) {
  // Every name the user may give fits its hidden temporary name, and the
  // file written by name leaves room for a suffix its writer may add.
  TempFolder dir;
  std::string accented;
  while (accented.size() < 245) accented += "\xc3\xa9";  // cut points fall inside characters
  const std::string names[] = {std::string(200, 'a') + ".epub", std::string(227, 'b') + ".epub",
                               std::string(250, 'c') + ".mobi", std::string(255, 'd'), accented + ".epub"};
  for (const std::string& name : names) {
    for (const bool keepName : {false, true}) {
      const std::string target = dir.path() + "/" + name;
      AtomicFileWriter writer(target, keepName);
      ASSERT_TRUE(writer.ok()) << name.size() << " " << keepName;
      const std::string temp = writer.temp_path().substr(dir.path().size() + 1);
      const std::size_t slash = temp.find('/');
      EXPECT_LE(slash == std::string::npos ? temp.size() : slash, 255u);
      if (keepName) {
        EXPECT_LE(temp.size() - slash - 1 + 8, 255u);
      }
      EXPECT_TRUE(writer.Write("book"));
      ASSERT_TRUE(writer.Commit()) << name.size() << " " << keepName;
      std::string bytes;
      EXPECT_TRUE(ReadFile(target, bytes));
      EXPECT_EQ(bytes, "book");
      EXPECT_TRUE(RemoveTree(target));
    }
  }
}

TEST(AtomicFileWriter, ReplacedFileKeepsItsPermissions) {
  TempFolder dir;
  const std::string target = dir.path() + "/book.epub";
  const mode_t old = umask(027);
  EXPECT_EQ(CurrentUmask(), 027u);
  ASSERT_TRUE(WriteFileAtomic(target, "new"));
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777u, 0640u);  // a new file: the usual mode
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  for (const bool keepName : {false, true}) {
    AtomicFileWriter writer(target, keepName);
    EXPECT_TRUE(writer.Write("again"));
    ASSERT_TRUE(writer.Commit());
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777u, 0600u) << keepName;
  }
  EXPECT_EQ(CurrentUmask(), 027u);  // read, never changed
  umask(old);
}

TEST(AtomicFileWriter, LeftoversOfKilledProcessesGo) {
  TempFolder dir;
  const std::string dead = std::to_string(DeadPid());
  const std::string live = std::to_string(getpid());
  const std::string target = dir.path() + "/book.epub";
  struct Entry {
    std::string name;
    bool folder;
    bool removed;
  } entries[] = {
      {".book.epub." + dead + ".3", true, true},         // a staging folder
      {".book.epub." + dead + ".4.epub", false, true},   // a staging file
      {".book.e." + dead + ".5.epub", false, true},      // of a name cut short
      {".book.epub." + live + ".6.epub", false, false},  // still being written
      {".other.epub." + dead + ".7.epub", false, true},  // another output's
      {".other.mobi." + dead + ".10", true, true},       // another output's folder
      {".notes." + dead + ".11.txt", false, false},      // hidden, not of our shape
      {".cache." + dead + ".12", true, false},           // a folder holding other files
      {".book.epub.x.8.epub", false, false},             // not ours at all
      {"book.epub." + dead + ".9", false, false},
  };
  for (const Entry& e : entries) {
    const std::string path = dir.path() + "/" + e.name;
    const std::string inner = e.name.substr(1, e.name.find('.' + dead) - 1);
    ASSERT_TRUE(e.folder ? CreateDirectories(path) && WriteFileAtomic(path + "/" + (inner == "cache" ? "x" : inner), "x")
                         : WriteFileAtomic(path, "x"));
  }
  RemoveOrphanedStaging(target);
  for (const Entry& e : entries) EXPECT_EQ(!PathExists(dir.path() + "/" + e.name), e.removed) << e.name;

  // Work folders in the temporary folder go the same way.
  TempFolder tmp;
  ScopedEnv env("TMPDIR", tmp.path().c_str());
  ASSERT_TRUE(CreateDirectories(tmp.path() + "/__w-" + dead + "-abcdef/x"));
  ASSERT_TRUE(CreateDirectories(tmp.path() + "/__w-1-abcdef"));  // init never ends
  TempFolder mine = TempFolder::ForThisProcess("__w-");
  ASSERT_TRUE(mine.ok());
  EXPECT_EQ(mine.path().substr(0, tmp.path().size() + 5 + live.size()), tmp.path() + "/__w-" + live);
  EXPECT_FALSE(PathExists(tmp.path() + "/__w-" + dead + "-abcdef"));
  EXPECT_TRUE(PathExists(tmp.path() + "/__w-1-abcdef"));

  // Any run removes the folders of every prefix of ours whose process is gone.
  struct Folder {
    std::string name;
    bool removed;
  } folders[] = {
      {"orvant-ocr-" + dead + "-Ab12Cd", true},
      {"orvant-office-ppt-" + dead + "-xyzXYZ", true},
      {"orvant-render-" + dead + "-123456", true},
      {"__epub-" + dead + "-Ab12Cd", true},
      {"orvant-ocr-" + live + "-Ab12Cd", false},     // still running
      {"orvant-ocr-" + dead, false},                 // no unique part: not made that way
      {"orvant-ocr-" + dead + "x-Ab12Cd", false},    // not a process id
      {"other-ocr-" + dead + "-Ab12Cd", false},      // not ours
  };
  for (const Folder& f : folders) ASSERT_TRUE(CreateDirectories(tmp.path() + "/" + f.name + "/page"));
  RemoveTempFoldersOfDeadProcesses();
  for (const Folder& f : folders) EXPECT_EQ(!PathExists(tmp.path() + "/" + f.name), f.removed) << f.name;
}

TEST(SpecialFolders, ProgramFolderHoldsTheTestProgram) {
  const std::string file = ProgramFilePath();
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(IsRegularFile(file));
  EXPECT_EQ(ProgramFolder() + file.substr(file.rfind('/')), file);
}

}  // namespace
}  // namespace platform
