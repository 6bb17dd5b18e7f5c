// The OCR plug-in's page images: a page drawn as the PNG file the plug-in
// reads, and the file removed once it is done with.
#include "plugin/ocr_page_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "document/pdf_document.h"
#include "images/image_export.h"
#include "imagekit/image.h"
#include "pdfl/errors.h"
#include "pdfl/fixed.h"
#include "pdfl/page.h"
#include "platform/text_codec.h"

namespace engine {

namespace {

// Page images are rendered at this resolution unless the page would exceed
// the pixel limit, and then at the highest lower one that fits.
constexpr int kOcrResolution = 300;
constexpr std::int64_t kOcrPixelLimit = 25'000'000;
// The plug-in reads each page once and deletes it, and the noise of a
// scan packs poorly: the rows are stored, unfiltered, which writes and
// reads a page in a fraction of the time zlib's fastest level takes.
constexpr int kOcrPngLevel = 0;

struct ProgressMute {
  explicit ProgressMute(PDFDocument& doc) : doc(doc) { doc.MuteProgress(); }
  ~ProgressMute() { doc.UnmuteProgress(); }
  PDFDocument& doc;
};

}  // namespace

void RemovePageImage(const std::u16string& path) {
  if (!path.empty()) std::remove(platform::Utf16ToPath(path).c_str());
}

bool RenderOcrPageImage(PDFDocument& doc, const std::u16string& folder, int page, bool grey,
                        const std::u16string& explicitPath, std::u16string* path) {
  // The export's own page progress would look like the conversion's.
  ProgressMute mute(doc);
  doc.SetExportFlag(true);
  doc.SetExportResolution(kOcrResolution);
  PageExportRequest request;
  request.folder = folder;
  request.explicitPath = explicitPath;
  request.kind = kPagePng;
  request.ranges = {PageRange{page, page}};
  request.mode = 2;
  request.grey = grey;
  request.pixelLimit = kOcrPixelLimit;
  request.pngLevel = kOcrPngLevel;
  request.pngRowFilters = false;
  return ExportPagesToImages(&doc, request, path);
}

// A white page of the page's size, at the OCR resolution or the highest
// below it that fits the pixel limit, in the run's folder.
bool WriteBlankOcrPage(PDFDocument& doc, const std::u16string& folder, int page, std::u16string* path) {
  ASFixedRect crop{};
  PDPage pdPage = nullptr;
  DURING
  pdPage = PDDocAcquirePage(doc.GetPDDoc(), page - 1);
  PDPageGetCropBox(pdPage, &crop);
  HANDLER
  END_HANDLER
  if (pdPage) PDPageRelease(pdPage);
  const double points = kOcrResolution / 72.0;
  double width = std::abs(ASFixedToFloat(crop.right) - ASFixedToFloat(crop.left)) * points;
  double height = std::abs(ASFixedToFloat(crop.top) - ASFixedToFloat(crop.bottom)) * points;
  if (width * height > static_cast<double>(kOcrPixelLimit)) {
    const double scale = std::sqrt(static_cast<double>(kOcrPixelLimit) / (width * height));
    width *= scale;
    height *= scale;
  }
  imagekit::Image blank;
  if (!blank.Create(std::max(1, static_cast<int>(width)), std::max(1, static_cast<int>(height)), 8)) return false;
  blank.Clear(255);
  blank.SetPngCompressionLevel(9);  // a white page packs into almost nothing
  std::vector<std::uint8_t> bytes;
  if (!blank.Encode(imagekit::ImageType::Png, bytes)) return false;
  char number[24];
  std::snprintf(number, sizeof number, "_%04d_blank.png", page);
  std::u16string file = folder;
  if (!file.empty() && file.back() != u'/') file += u'/';
  file += doc.GetInputBaseName() + platform::Utf8ToUtf16(number);
  if (!WriteImageFile(file, bytes)) return false;
  *path = std::move(file);
  return true;
}

}  // namespace engine
