/*
 * Checks that font files are read once and then answered from a cache file, and that changed,
 * damaged or unusable state leads to reading again. The fixture keeps copies of three fonts in one
 * folder and the cache in another. Its Read hands the cache two callbacks, one that lists the
 * files and the folders to watch and one that reads the files asked for; listings_ and read_
 * record those calls, and tests clear read_ to see what a single run cost. A separate test
 * compares the context under different environment variables.
 */
#include "gdi/installed_face_cache.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "../../support/scoped_env.h"
#include "font_folder.h"
#include "gdi/installed_face_reader.h"
#include "platform/files.h"

namespace {

using gdi::InstalledFontFile;
using gdi::WINDOWS_FONT;

// The tuple holds references into f, which must outlive it. A field left out here is not compared,
// so a new one that the cache has to keep belongs in this list.
auto Fields(const WINDOWS_FONT& f) {
  return std::tie(f.postscript_name, f.full_name, f.full_name_no_spaces, f.family_name, f.device_face_name,
                  f.file_path, f.face_index, f.ascender, f.descender, f.win_ascent, f.win_descent,
                  f.external_leading, f.units_per_em, f.glyph_count, f.panose, f.italic, f.italic_by_style_name,
                  f.bold_by_style_name, f.weight, f.width_class, f.charset, f.unicode_range, f.code_page_range);
}

void ExpectSame(const std::vector<InstalledFontFile>& a, const std::vector<InstalledFontFile>& b) {
  // The sizes are asserted because the loops index b by a's counts. A failed assertion leaves only
  // this helper; the calling test goes on.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].faces.size(), b[i].faces.size()) << i;
    for (std::size_t k = 0; k < a[i].faces.size(); ++k)
      EXPECT_TRUE(Fields(a[i].faces[k]) == Fields(b[i].faces[k])) << a[i].faces[k].postscript_name;
    EXPECT_EQ(a[i].families, b[i].families) << i;
  }
}

// The mask drops the file type but keeps the setuid, setgid and sticky bits, so a match with 0600
// means none of them is set. If stat fails, the zeroed struct gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Copies of three font files (a Type 1 font among them) in a private folder,
// read through a cache in another; the reader counts the files it is asked
// to read.
class InstalledFaceCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string lib = gdi_test::kLiberation, dv = gdi_test::kDejaVu;
    for (const std::string& source : {lib + "LiberationSans-Bold.ttf", dv + "DejaVuSans.ttf",
                                      std::string("/usr/share/fonts/type1/urw-base35/C059-Bold.t1")}) {
      // The fonts are copied rather than linked, so that a test can change a file's time without
      // touching the installed package.
      std::string bytes;
      ASSERT_TRUE(platform::ReadFile(source, bytes)) << source;
      // The substring keeps its leading slash, so folder and name join without another one.
      files_.push_back(fonts_.path() + source.substr(source.rfind('/')));
      ASSERT_TRUE(platform::WriteFileAtomic(files_.back(), bytes));
    }
    // The "fonts" folder in this path does not exist yet: the cache code has to create it, and its
    // permissions are checked later.
    cache_ = cacheFolder_.path() + "/fonts/installed-faces";
  }

  // The files listed, watching the fonts' folder.
  std::vector<InstalledFontFile> Read(const std::vector<std::string>& files, const std::string& context = "c") {
    // Each call raises listings_, so an unchanged count shows that the stored list was used.
    auto list = [this, files] {
      ++listings_;
      return gdi::FontFileListing{files, {fonts_.path()}};
    };
    return gdi::ReadThroughFaceCache(list, context, cache_, [this](const std::vector<std::string>& some) {
      // One entry per requested file, in the order of the request; a file without faces keeps its
      // empty entry.
      std::vector<InstalledFontFile> out(some.size());
      for (std::size_t i = 0; i < some.size(); ++i) {
        gdi::ReadInstalledFontFile(some[i], nullptr, &out[i].faces);
        // The suffix makes these differ from the faces' own family names, so a cache that derived
        // them from the faces instead of storing them would fail the comparison.
        for (const WINDOWS_FONT& face : out[i].faces) out[i].families.push_back(face.family_name + " family");
        read_.push_back(some[i]);
      }
      return out;
    });
  }

  platform::TempFolder fonts_, cacheFolder_;
  std::vector<std::string> files_;
  std::string cache_;
  std::vector<std::string> read_;
  int listings_ = 0;
};

TEST_F(InstalledFaceCacheTest, FilesAreReadOnceAndAnsweredAlikeFromThePrivateCache) {
  const std::vector<InstalledFontFile> first = Read(files_);
  EXPECT_EQ(read_, files_);
  ASSERT_FALSE(first[0].faces.empty());
  EXPECT_EQ(ModeOf(cache_), 0600u);
  EXPECT_EQ(ModeOf(cacheFolder_.path() + "/fonts"), 0700u);

  read_.clear();
  ExpectSame(Read(files_), first);
  EXPECT_TRUE(read_.empty());
  EXPECT_EQ(listings_, 1);
}

TEST_F(InstalledFaceCacheTest, TheListIsAskedForAgainWhenAWatchedFolderOrTheContextChanges) {
  Read(files_);
  Read(files_);
  EXPECT_EQ(listings_, 1);
  // A font added to the folder changes the folder's time.
  std::string bytes;
  ASSERT_TRUE(platform::ReadFile(files_[0], bytes));
  std::vector<std::string> more = files_;
  more.push_back(fonts_.path() + "/Added.ttf");
  ASSERT_TRUE(platform::WriteFileAtomic(more.back(), bytes));
  read_.clear();
  EXPECT_EQ(Read(more).size(), more.size());
  EXPECT_EQ(listings_, 2);
  // The changed folder forces a new listing, but the three files already cached are not read
  // again; only the added one is.
  EXPECT_EQ(read_, std::vector<std::string>{more.back()});
  // Nothing changed on disk here, so the other context alone calls for the third listing.
  Read(more, "another context");
  EXPECT_EQ(listings_, 3);
  Read(more, "another context");
  EXPECT_EQ(listings_, 3);
}

TEST_F(InstalledFaceCacheTest, OnlyAChangedFileIsReadAgainAndAFileNoLongerAskedForIsDropped) {
  const std::vector<InstalledFontFile> first = Read(files_);
  // A new modification time, as when a package replaces the file.
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, files_[1].c_str(), times, 0), 0);
  read_.clear();
  ExpectSame(Read(files_), first);
  EXPECT_EQ(read_, std::vector<std::string>{files_[1]});

  // A smaller list rewrites the cache without the others' entries.
  const std::vector<std::string> some{files_[0]};
  read_.clear();
  // The new context forces a fresh listing; under the old one the stored list of three files would
  // still hold.
  EXPECT_EQ(Read(some, "fewer").size(), 1u);
  EXPECT_TRUE(read_.empty());
  read_.clear();
  // The file kept by the smaller list comes from the cache and the other two are read: 3 - 1 = 2.
  Read(files_);
  EXPECT_EQ(read_.size(), files_.size() - 1);
}

TEST_F(InstalledFaceCacheTest, ADamagedOrForeignCacheIsRebuiltNeverTrusted) {
  const std::vector<InstalledFontFile> truth = Read(files_);
  std::string good;
  ASSERT_TRUE(platform::ReadFile(cache_, good));
  std::string flippedLast = good, flippedFirst = good, flippedCount = good;
  // XOR with a nonzero mask changes the byte whatever it held, so each of these copies differs
  // from the good cache by exactly one bit.
  flippedLast.back() ^= 0x20;
  flippedFirst[0] ^= 0x20;
  // The format number right after the first line.
  flippedCount[good.find('\n') + 1] ^= 1;
  const struct {
    const char* what;
    std::string bytes;
  } kCases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"one byte more", good + "x"},
      {"a byte of the records changed", flippedLast},
      {"a byte of the magic changed", flippedFirst},
      {"another format", flippedCount},
      {"foreign text", std::string(400, 'A')},
  };
  for (const auto& c : kCases) {
    ASSERT_TRUE(platform::WriteFileAtomic(cache_, c.bytes)) << c.what;
    read_.clear();
    ExpectSame(Read(files_), truth);
    // Every file is read, not just some: one bad byte discards the whole cache.
    EXPECT_EQ(read_, files_) << c.what;
    // Rebuilt: the next run reads nothing.
    read_.clear();
    Read(files_);
    EXPECT_TRUE(read_.empty()) << c.what;
  }

  // A link in the cache's place is not followed, even to a good cache.
  const std::string elsewhere = cacheFolder_.path() + "/elsewhere";
  ASSERT_TRUE(platform::WriteFileAtomic(elsewhere, good));
  ASSERT_EQ(unlink(cache_.c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), cache_.c_str()), 0);
  read_.clear();
  ExpectSame(Read(files_), truth);
  EXPECT_EQ(read_, files_);
}

TEST_F(InstalledFaceCacheTest, AFolderOthersCouldEnterIsMadePrivateAndOneThatCannotBeMadeKeepsNothing) {
  ASSERT_EQ(mkdir((cacheFolder_.path() + "/fonts").c_str(), 0755), 0);
  Read(files_);
  EXPECT_EQ(ModeOf(cacheFolder_.path() + "/fonts"), 0700u);

  // Under a plain file no folder can be made: every file is read, every time.
  ASSERT_TRUE(platform::WriteFileAtomic(cacheFolder_.path() + "/plain", "x"));
  // A plain file in the middle of the path makes creation fail even for root, whom permission bits
  // would not stop.
  cache_ = cacheFolder_.path() + "/plain/fonts/installed-faces";
  for (int run = 0; run < 2; ++run) {
    read_.clear();
    // A cache that cannot be stored costs time but no results.
    EXPECT_EQ(Read(files_).size(), files_.size());
    EXPECT_EQ(read_, files_);
  }
}

}  // namespace

// Sessions that name the same folders differently share one cache file:
// with unequal contexts each would rebuild the list the other wrote.
TEST(InstalledFaceCacheContextTest, TheDefaultFoldersSpelledOutOrLeftOutAreOneContext) {
  using test_support::ScopedEnv;
  ScopedEnv home("HOME", "/home/reader");
  // The variables tried below are given null here, so that values from the tester's own session do
  // not enter the base context.
  ScopedEnv config("XDG_CONFIG_HOME", nullptr), data("XDG_DATA_HOME", nullptr), cache("XDG_CACHE_HOME", nullptr),
      file("FONTCONFIG_FILE", nullptr);
  const std::string base = gdi::InstalledFaceCacheContext();
  // A value that is empty or equal to the default under HOME must give the base context, as
  // /home/reader/.cache does for XDG_CACHE_HOME. A different folder must change it.
  const struct {
    const char* variable;
    const char* value;
    bool same;
  } cases[] = {
      {"XDG_CACHE_HOME", "/home/reader/.cache", true},
      {"XDG_CACHE_HOME", "", true},
      {"XDG_CONFIG_HOME", "/home/reader/.config", true},
      {"XDG_DATA_HOME", "/home/reader/.local/share", true},
      {"XDG_DATA_HOME", "/srv/share", false},
      {"XDG_CONFIG_HOME", "/etc/reader", false},
      {"FONTCONFIG_FILE", "/etc/other-fonts.conf", false},
      {"HOME", "/home/writer", false},
  };
  for (const auto& c : cases) {
    ScopedEnv set(c.variable, c.value);
    EXPECT_EQ(gdi::InstalledFaceCacheContext() == base, c.same) << c.variable << "=" << c.value;
  }
}
