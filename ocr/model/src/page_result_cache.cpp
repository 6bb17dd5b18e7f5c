/*
 * Keeps the pixels of page images within the machine's memory by writing some of them to numbered
 * swap files and reading them back on demand. LoadPage drives this: it moves the wanted image to
 * the front of the use order, swaps others out through SavePage while memory is low, then restores
 * the wanted one through ReadBack if it was swapped. SavePage and ReadBack must agree on one file
 * layout: six header integers, palette, stride, modified flag, pixel bytes.
 */
#include "ocr/model/page_result_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/threading.h"
#include "platform/text_codec.h"

namespace ocr {
namespace {

constexpr int32_t kCacheLock = 13;
// Swap files hold at most the 256 entries of an 8-bit palette.
constexpr int32_t kMaxPaletteEntries = 256;

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The "e" in the modes passed here is a glibc extension that sets close-on-exec, so a child
// process does not inherit the open swap file.
File OpenFile(const std::u16string& name, const char* mode) {
  return File(std::fopen(platform::Utf16ToPath(name).c_str(), mode));
}

// A zero size succeeds without using the pointer, which may be null for an empty palette. A short
// count is a failure.
bool Put(std::FILE* f, const void* data, size_t size) { return size == 0 || std::fwrite(data, 1, size, f) == size; }
bool Get(std::FILE* f, void* data, size_t size) { return size == 0 || std::fread(data, 1, size, f) == size; }

void RemoveFile(const std::u16string& name) { std::remove(platform::Utf16ToPath(name).c_str()); }

}  // namespace

// Either pointer may be null: without an analyzer LoadPage swaps nothing out, and without a
// document the locks are given no threading service.
PageResultCache::PageResultCache(const std::u16string& folder, OSystemAnalyzer* analyzer, ODocument* document)
    : folder_(folder), analyzer_(analyzer), document_(document) {}

PageResultCache::~PageResultCache() { DeleteAllFiles(); }

std::u16string PageResultCache::MakeFileName(int32_t number) const {
  return folder_ + stem_ + platform::Utf8ToUtf16(std::to_string(number)) + extension_;
}

// A new image joins the back of the use order, where the position part of LoadPage's score is
// highest. Registering it again changes nothing and still answers 255.
uint8_t PageResultCache::RegisterImage(OImage* image) {
  if (!image) return 0;
  if (std::find(registered_.begin(), registered_.end(), image) == registered_.end()) {
    registered_.push_back(image);
    useOrder_.push_back(image);
  }
  return 255;
}

// With plenty of memory the limit is what the system can still give without
// swapping (MemAvailable): 64-bit address space never runs short, so it
// cannot be the measure.
bool PageResultCache::MemoryLow(bool evicting, int32_t total) const {
  const int32_t available = analyzer_->availablePhysicalMemory;
  // The higher bound while evicting stops swapping from flickering around one figure: with a total
  // of 8000, 900 available starts nothing, 840 starts it, and it then goes on until 1050 is
  // reached.
  if (total >= 1600) return available < (evicting ? 1050 : 850);
  return available < 200;
}

// Adds one entry per call, and Release takes out one, so an image held twice stays exempt from
// eviction until it is released twice.
void PageResultCache::Hold(OImage* image) {
  ScopedLock hold(document_ ? document_->threading : nullptr, kCacheLock);
  if (image) held_.push_back(image);
}

void PageResultCache::Release(OImage* image) {
  ScopedLock hold(document_ ? document_->threading : nullptr, kCacheLock);
  const auto at = std::find(held_.begin(), held_.end(), image);
  if (at != held_.end()) held_.erase(at);
}

uint8_t PageResultCache::LoadPage(OImage* image) {
  if (!image) return 0;
  ScopedLock hold(document_ ? document_->threading : nullptr, kCacheLock);
  useOrder_.erase(std::remove(useOrder_.begin(), useOrder_.end(), image), useOrder_.end());
  useOrder_.insert(useOrder_.begin(), image);

  if (current_ && current_ != image && analyzer_) {
    analyzer_->UpdateMemoryStatus();
    const int32_t total = analyzer_->totalPhysicalMemory;
    bool low = analyzer_->memoryFiguresValid && MemoryLow(false, total);
    // An image whose swap-out failed is not chosen again in this call, so
    // the loop always ends.
    std::set<OImage*> refused;
    while (low) {
      OImage* victim = nullptr;
      size_t best = 0;
      const size_t n = useOrder_.size();
      for (size_t i = 0; i < n; ++i) {
        OImage* candidate = useOrder_[i];
        if (candidate == image || candidate->swapped || !candidate->HasPixels() || refused.count(candidate) ||
            std::find(held_.begin(), held_.end(), candidate) != held_.end())
          continue;
        // Position counts one point per place and size counts bytes divided by n, so size usually
        // decides. With n = 4, 1000 bytes at index 3 score 253, while 4000 bytes at index 1 score
        // 1001 and go first. The image inserted above keeps n from being zero.
        const size_t score = i + candidate->PixelBytes() / n;
        if (!victim || score > best) {
          victim = candidate;
          best = score;
        }
      }
      // With nothing left to swap out, the load goes on even though memory is still low.
      if (!victim) break;
      if (!SavePage(victim)) refused.insert(victim);
      analyzer_->UpdateMemoryStatus();
      low = analyzer_->memoryFiguresValid && MemoryLow(true, total);
    }
  }

  if (!image->swapped) {
    current_ = image;
    return 255;
  }
  // On failure the image stays marked as swapped and current_ keeps its old value.
  if (!ReadBack(image)) return 0;
  current_ = image;
  return 255;
}

bool PageResultCache::ReadBack(OImage* image) {
  File f = OpenFile(image->swapFileName, "rbe");
  if (!f) return false;
  int32_t header[6];
  if (!Get(f.get(), header, sizeof header)) return false;
  const int32_t marker = header[0], format = header[1], width = header[2], height = header[3], bpp = header[4],
                entries = header[5];
  // The file is checked against itself before anything of the image changes.
  if (format < kFormatBilevel || format > kFormatColour || width < 1 || height < 1 || StrideFor(width, bpp) == 0 ||
      entries < 0 || entries > kMaxPaletteEntries)
    return false;
  std::vector<OColor> palette(static_cast<size_t>(entries));
  if (!Get(f.get(), palette.data(), palette.size() * sizeof(OColor))) return false;
  int32_t stride = 0;
  uint8_t modified = 0;
  if (!Get(f.get(), &stride, sizeof stride) || !Get(f.get(), &modified, 1)) return false;
  if (stride != StrideFor(width, bpp)) return false;
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  // Dividing back exposes a product that wrapped around, which would otherwise give a buffer too
  // small for the stated height.
  if (bytes / static_cast<size_t>(height) != static_cast<size_t>(stride)) return false;
  std::vector<uint8_t> pixels;
  try {
    pixels.assign(bytes + 1, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!Get(f.get(), pixels.data(), bytes)) return false;
  // Everything has been read by now, so a short or inconsistent file leaves the image as it was.
  image->constructionMarker = marker;
  image->format = format;
  image->width = width;
  image->height = height;
  image->bitsPerPixel = bpp;
  if (entries >= 1) image->palette = std::move(palette);
  image->stride = stride;
  image->modified = modified;
  image->pixels.swap(pixels);
  // The swap file and its name are kept, so the next SavePage of this image overwrites the same
  // file instead of taking a new number.
  image->swapped = 0;
  return true;
}

uint8_t PageResultCache::SavePage(OImage* image) {
  if (!image || image->swapped || !image->HasPixels()) return 0;
  if (image->swapFileName.empty()) image->swapFileName = MakeFileName(nextFileNumber_++);
  File f = OpenFile(image->swapFileName, "wbe");
  if (!f) {
    image->swapFileName.clear();
    return 0;
  }
  const int32_t entries = static_cast<int32_t>(image->palette.size());
  const int32_t header[6] = {image->constructionMarker, image->format, image->width, image->height,
                             image->bitsPerPixel,       entries};
  bool ok = Put(f.get(), header, sizeof header) &&
            Put(f.get(), image->palette.data(), image->palette.size() * sizeof(OColor)) &&
            Put(f.get(), &image->stride, sizeof image->stride) && Put(f.get(), &image->modified, 1) &&
            Put(f.get(), image->pixels.data(), image->PixelBytes());
  // Buffered data may fail to reach the disk only at the flush or close, so both results count.
  // Each call stands before "&& ok" so that it runs even after an earlier failure, and release()
  // keeps FileCloser from closing the file twice.
  ok = (std::fflush(f.get()) == 0) && ok;
  ok = (std::fclose(f.release()) == 0) && ok;
  if (!ok) {
    // A file that does not hold the whole image must never be read back:
    // the pixels stay, the file goes.
    RemoveFile(image->swapFileName);
    image->swapFileName.clear();
    return 0;
  }
  // The pixels are given up only once the file has been written and closed without error.
  image->FreePixels();
  image->swapped = 255;
  return 255;
}

// Answers 255 only if there was a swap file to remove; an image without one is still taken off the
// lists. If the image is swapped out at this point, its pixels go with the file.
uint8_t PageResultCache::ForgetImage(OImage* image) {
  if (!image) return 0;
  const auto reg = std::find(registered_.begin(), registered_.end(), image);
  if (reg != registered_.end()) registered_.erase(reg);
  const auto use = std::find(useOrder_.begin(), useOrder_.end(), image);
  if (use != useOrder_.end()) useOrder_.erase(use);
  if (current_ == image) current_ = nullptr;
  if (image->swapFileName.empty()) return 0;
  RemoveFile(image->swapFileName);
  image->swapFileName.clear();
  image->swapped = 0;
  return 255;
}

uint8_t PageResultCache::DeleteAllFiles() {
  bool all = true;
  for (int32_t n = 1; n < nextFileNumber_; ++n) {
    const std::string name = platform::Utf16ToPath(MakeFileName(n));
    // Numbers whose file is already gone, through ForgetImage or a failed save, are no error.
    if (std::remove(name.c_str()) != 0 && errno != ENOENT) all = false;
  }
  nextFileNumber_ = 1;
  return all ? 255 : 0;
}

}  // namespace ocr
