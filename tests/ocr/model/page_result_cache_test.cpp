// Page images moved to swap files when memory runs low, and back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <memory>

#include "ocr/model/image.h"
#include "ocr/model/page_result_cache.h"
#include "ocr/model/threading.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace {

using ocr::OImage;
using ocr::PageResultCache;

// Memory figures a test sets: each refresh takes the next available figure
// of the script, the last one staying.
class ScriptedMemory : public ocr::OSystemAnalyzer {
 public:
  // With a script of {800, 1100} the first refresh reports 800 and drops it, and later ones report
  // 1100, because the last entry is not erased. An empty script leaves the figure as it was, but
  // the refresh still counts.
  bool UpdateMemoryStatus() override {
    ++refreshes;
    memoryFiguresValid = 255;
    if (!script.empty()) {
      availablePhysicalMemory = script.front();
      if (script.size() > 1) script.erase(script.begin());
    }
    return true;
  }
  int refreshes = 0;
  std::vector<int32_t> script;
};

// Neighbouring pixels differ by 7 across and by 1 down, wrapping past 255, so shifted or swapped
// rows show up in a comparison. Images with different seeds differ too.
std::unique_ptr<OImage> GreyImage(int w, int h, uint8_t seed) {
  auto image = std::make_unique<OImage>();
  image->Create(ocr::kFormatGrey, nullptr, w, h, ocr::OColor::Grey(0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->Row(y)[x] = static_cast<uint8_t>(seed + x * 7 + y);
  image->modified = 255;
  return image;
}

class Cache : public ::testing::Test {
 protected:
  void SetUp() override {
    memory_.totalPhysicalMemory = 8000;
    // The figure starts above the total, so memory counts as plentiful until a test sets a script
    // of its own.
    memory_.script = {10000};
    cache_ = std::make_unique<PageResultCache>(platform::Utf8ToUtf16(dir_.path() + "/"), &memory_, nullptr);
  }
  platform::TempFolder dir_;
  ScriptedMemory memory_;
  // Declared last and so destroyed first, while the folder and the memory figures it was given
  // still exist.
  std::unique_ptr<PageResultCache> cache_;
};

TEST_F(Cache, SwappedImageComesBackWhole) {
  auto image = GreyImage(13, 7, 3);
  image->palette.resize(3);
  // Only the first PixelBytes() bytes are kept, and the same span is compared after loading, so
  // spare room in the buffer does not matter.
  const std::vector<uint8_t> pixels(image->pixels.begin(), image->pixels.begin() + image->PixelBytes());
  cache_->RegisterImage(image.get());
  ASSERT_EQ(cache_->SavePage(image.get()), 255);
  EXPECT_EQ(image->swapFileName, platform::Utf8ToUtf16(dir_.path() + "/OCRTempFile1.tmp"));
  EXPECT_FALSE(image->HasPixels());
  ASSERT_EQ(cache_->LoadPage(image.get()), 255);
  EXPECT_EQ(image->swapped, 0);
  EXPECT_EQ(image->width, 13);
  EXPECT_EQ(image->height, 7);
  // Rows are padded: 13 pixels of one byte take 16 bytes.
  EXPECT_EQ(image->stride, 16);
  EXPECT_EQ(image->format, ocr::kFormatGrey);
  EXPECT_EQ(image->palette.size(), 3u);
  EXPECT_EQ(image->modified, 255);
  EXPECT_EQ(std::vector<uint8_t>(image->pixels.begin(), image->pixels.begin() + image->PixelBytes()), pixels);
  // A second swap-out rewrites the same file.
  ASSERT_EQ(cache_->SavePage(image.get()), 255);
  EXPECT_EQ(image->swapFileName, platform::Utf8ToUtf16(dir_.path() + "/OCRTempFile1.tmp"));
  EXPECT_EQ(cache_->ForgetImage(image.get()), 255);
  EXPECT_FALSE(platform::PathExists(dir_.path() + "/OCRTempFile1.tmp"));
}

TEST_F(Cache, FailedSwapWriteKeepsThePixels) {
  auto image = GreyImage(200, 100, 1);
  const std::vector<uint8_t> pixels = image->pixels;
  // Files may grow to 64 bytes only: the header fits, the rows do not.
  struct sigaction ignore {
  }, old{};
  // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
  // limit fails with an error that SavePage can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit drops; the hard limit stays, so the process may raise the soft one again
  // afterwards.
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  const uint8_t result = cache_->SavePage(image.get());
  // The limit and the signal action go back before the first expectation, since they hold for the
  // whole process and would also hit files the test runner writes.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_EQ(result, 0);
  // A failed save must leave the image as it was: pixels in memory, not marked as swapped, no file
  // name, and no partial file on disk.
  EXPECT_EQ(image->swapped, 0);
  EXPECT_EQ(image->pixels, pixels);
  EXPECT_TRUE(image->swapFileName.empty());
  EXPECT_FALSE(platform::PathExists(dir_.path() + "/OCRTempFile1.tmp"));

  // A folder that cannot take the file: the same.
  PageResultCache nowhere(u"/nonexistent-folder/", &memory_, nullptr);
  EXPECT_EQ(nowhere.SavePage(image.get()), 0);
  EXPECT_EQ(image->pixels, pixels);
}

TEST_F(Cache, DamagedSwapFileIsNotTrusted) {
  auto image = GreyImage(20, 10, 9);
  ASSERT_EQ(cache_->SavePage(image.get()), 255);
  std::string bytes;
  ASSERT_TRUE(platform::ReadFile(dir_.path() + "/OCRTempFile1.tmp", bytes));
  const std::string full = bytes;
  int32_t huge = 1 << 30;
  // The file keeps its length while its header now claims rows of 2^30 pixels, so the load has to
  // check the header against what is there.
  std::memcpy(&bytes[8], &huge, 4);  // width
  ASSERT_TRUE(platform::WriteFileAtomic(dir_.path() + "/OCRTempFile1.tmp", bytes));
  EXPECT_EQ(cache_->LoadPage(image.get()), 0);
  // The image stays marked as swapped after a failed load, so a later load can try again, as the
  // last one here does.
  EXPECT_EQ(image->swapped, 255);
  ASSERT_TRUE(platform::WriteFileAtomic(dir_.path() + "/OCRTempFile1.tmp", full.substr(0, full.size() - 5)));
  EXPECT_EQ(cache_->LoadPage(image.get()), 0);  // cut short
  ASSERT_TRUE(platform::WriteFileAtomic(dir_.path() + "/OCRTempFile1.tmp", full));
  EXPECT_EQ(cache_->LoadPage(image.get()), 255);
}

TEST_F(Cache, LowMemoryEvictsTheLargestLateImagesUntilEnough) {
  auto small = GreyImage(10, 10, 1);
  auto large = GreyImage(400, 400, 2);
  auto current = GreyImage(10, 10, 3);
  for (OImage* i : {current.get(), small.get(), large.get()}) cache_->RegisterImage(i);
  ASSERT_EQ(cache_->LoadPage(current.get()), 255);
  // One page alone never swaps, however low memory is.
  memory_.script = {0};
  ASSERT_EQ(cache_->LoadPage(current.get()), 255);
  // Counts both loads above: with no other page to swap out, the memory figures are not even asked
  // for.
  EXPECT_EQ(memory_.refreshes, 0);

  // Below 850 with 8000 MB in all; after one swap-out 1100, enough.
  memory_.script = {800, 1100};
  // The first refresh gives 800, so the large image goes; the second gives 1100, which ends the
  // eviction before the current page is touched.
  ASSERT_EQ(cache_->LoadPage(small.get()), 255);
  EXPECT_EQ(large->swapped, 255);
  EXPECT_EQ(current->swapped, 0);
  EXPECT_TRUE(small->HasPixels());
}

// A page read ahead of the current one is never swapped out under its
// readers; once released it may go like any other.
TEST_F(Cache, AHeldImageKeepsItsPixelsUntilReleased) {
  auto current = GreyImage(10, 10, 1);
  auto ahead = GreyImage(400, 400, 2);
  auto next = GreyImage(10, 10, 3);
  for (OImage* i : {current.get(), ahead.get(), next.get()}) cache_->RegisterImage(i);
  ASSERT_EQ(cache_->LoadPage(current.get()), 255);
  cache_->Hold(ahead.get());
  memory_.script = {800, 1100};
  // The held image is the largest, yet the small current page goes in its place.
  ASSERT_EQ(cache_->LoadPage(next.get()), 255);
  EXPECT_EQ(ahead->swapped, 0);
  EXPECT_TRUE(ahead->HasPixels());
  EXPECT_EQ(current->swapped, 255);

  cache_->Release(ahead.get());
  // The earlier load used up the 800, so the script is set again to make memory look low once
  // more.
  memory_.script = {800, 1100};
  ASSERT_EQ(cache_->LoadPage(current.get()), 255);
  EXPECT_EQ(ahead->swapped, 255);
}

TEST_F(Cache, EvictionEndsWhenNothingCanGo) {
  auto a = GreyImage(10, 10, 1);
  auto b = GreyImage(10, 10, 2);
  cache_->RegisterImage(a.get());
  cache_->RegisterImage(b.get());
  ASSERT_EQ(cache_->LoadPage(a.get()), 255);
  memory_.script = {0};                        // stays low whatever is freed
  cache_->SetFolder(u"/nonexistent-folder/");  // and every swap-out fails
  // The load succeeds although nothing could be freed; an eviction loop waiting for enough memory
  // would not end here.
  EXPECT_EQ(cache_->LoadPage(b.get()), 255);
  EXPECT_EQ(a->swapped, 0);
  EXPECT_TRUE(a->HasPixels());
}

}  // namespace
