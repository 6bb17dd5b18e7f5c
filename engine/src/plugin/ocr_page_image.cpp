// The OCR plug-in's page images: a page drawn as the PNG file the plug-in
// reads, and the file removed once it is done with.
#include "plugin/ocr_page_image.h"

#include <cstdio>

#include "document/pdf_document.h"
#include "images/image_export.h"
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
  if (!path.empty()) std::remove(platform::Utf16ToUtf8(path).c_str());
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

}  // namespace engine
