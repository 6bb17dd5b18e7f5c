// What the window's page preview reads from a PDF: its pages, their size as
// shown, and regions of a page drawn into memory at a zoom. The preview works
// in device pixels with y down and the page's top-left corner at a chosen
// point; page points are 16.16 fixed values with y up, as the crop area
// takes them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A page placed on the preview's device: page index (0-based), zoom (1 is one
// pixel a point), and where its top-left corner lies.
struct PreviewPlacement {
  int page = 0;
  double zoom = 1;
  int left = 0;
  int top = 0;
};

// Pixels of a drawn region: RGB, 8 bits a channel, rows `stride` bytes apart.
struct PreviewPixels {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<unsigned char> bytes;
  // The page took too long to draw: the region is white, and the page is
  // not drawn again (every later region of it comes back white at once).
  bool gaveUp = false;
};

class PagePreviewSource {
 public:
  // Fills `password` and answers true to try it; after the third refused
  // password it is asked once more with "ERROR" in `password` (its answer is
  // ignored). False gives up.
  using PasswordPrompt = std::function<bool(std::u16string* password)>;

  // Null when the file does not open or no password opened it.
  static std::unique_ptr<PagePreviewSource> Open(const std::u16string& path, const PasswordPrompt& prompt);
  ~PagePreviewSource();
  PagePreviewSource(const PagePreviewSource&) = delete;
  PagePreviewSource& operator=(const PagePreviewSource&) = delete;

  int page_count() const { return pageCount_; }

  // The page's crop box as shown (after /Rotate), in points; false when the
  // page cannot be read.
  bool PageSize(int page, double* width, double* height) const;
  // The page's size in whole pixels at `zoom`, rounded up.
  bool ImageSize(int page, double zoom, int* width, int* height) const;
  // The device region (x, y, width, height) of the placed page. False (and
  // no pixels) when the page cannot be read; a page that fails to draw comes
  // back white, and so does one that took too long (with gaveUp set).
  bool RenderRegion(const PreviewPlacement& placement, int x, int y, int width, int height,
                    PreviewPixels* pixels) const;
  // The device point (x, y) in page points; false when the page cannot be
  // read.
  bool DeviceToPage(const PreviewPlacement& placement, int x, int y, std::int32_t* page_x, std::int32_t* page_y) const;
  // The page point (16.16) as a device point, rounded to whole pixels; false
  // when the page cannot be read.
  bool PageToDevice(const PreviewPlacement& placement, std::int32_t page_x, std::int32_t page_y, int* x, int* y) const;

 private:
  struct Document;
  explicit PagePreviewSource(std::unique_ptr<Document> document, int page_count);

  std::unique_ptr<Document> document_;
  int pageCount_ = 0;
};

}  // namespace engine
