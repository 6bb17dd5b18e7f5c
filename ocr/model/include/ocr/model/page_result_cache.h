// Keeps the page images of a run within the machine's memory: when memory
// runs low, the pixels of the least useful resident images go to numbered
// swap files in the run's temporary folder and come back when asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ocr {

class ODocument;
class OImage;
class OSystemAnalyzer;

class PageResultCache {
 public:
  PageResultCache(const std::u16string& folder, OSystemAnalyzer* analyzer, ODocument* document);
  ~PageResultCache();
  PageResultCache(const PageResultCache&) = delete;
  PageResultCache& operator=(const PageResultCache&) = delete;

  void SetFolder(const std::u16string& folder) { folder_ = folder; }
  std::u16string MakeFileName(int32_t number) const;
  // 255 for an image (registered once), 0 for null.
  uint8_t RegisterImage(OImage* image);
  // 255 when the image's pixels are resident on return; 0 for null or when
  // its swap file cannot be read back (it then stays swapped out).
  uint8_t LoadPage(OImage* image);
  // 255 when the image went to its swap file and its pixels were freed; 0
  // otherwise, the pixels kept and no half-written file left behind.
  uint8_t SavePage(OImage* image);
  // An image in use beyond the current page (a page read ahead) keeps its
  // pixels however low memory runs, until released.
  void Hold(OImage* image);
  void Release(OImage* image);
  // 255 when a swap file was deleted; 0 for null or an image without one.
  uint8_t ForgetImage(OImage* image);
  // 255 when every numbered file could be removed.
  uint8_t DeleteAllFiles();

  OImage* currentImage() const { return current_; }
  const std::vector<OImage*>& useOrder() const { return useOrder_; }

 private:
  bool MemoryLow(bool evicting, int32_t total) const;
  bool ReadBack(OImage* image);

  int32_t nextFileNumber_ = 1;
  std::u16string folder_;
  const std::u16string stem_ = u"OCRTempFile";
  const std::u16string extension_ = u".tmp";
  OImage* current_ = nullptr;
  OSystemAnalyzer* analyzer_;
  ODocument* document_;
  std::vector<OImage*> registered_;
  std::vector<OImage*> useOrder_;
  std::vector<OImage*> held_;
};

}  // namespace ocr
