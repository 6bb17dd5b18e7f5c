/*
 * Renders regions of PDF pages to RGB pixels and maps points between page space and device pixels.
 * Open produces a source that owns the document; each query then reads the page's crop box and
 * flipped matrix afresh. RenderRegion and both point conversions build their matrix through
 * DeviceMatrix, so a click lands on what was drawn there. Library errors end inside the methods as
 * false or null, except that a page that fails while drawing comes back white. Pages that ran out
 * of drawing time are remembered in the document and not tried again.
 */
#include "engine/page_preview_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "pdfl/atoms.h"
#include "pdfl/document.h"
#include "pdfl/errors.h"
#include "pdfl/fixed.h"
#include "pdfl/page.h"
#include "pdfl/render.h"
#include "pdfl/text.h"
#include "platform/text_codec.h"

namespace engine {

struct PagePreviewSource::Document {
  PDDoc doc = nullptr;
  // Pages whose drawing took longer than the renderer's budget.
  std::set<int> givenUp;
  // Also runs when Open fails, with doc null if nothing was opened. Errors from closing are
  // swallowed, because an exception leaving a destructor ends the program.
  ~Document() {
    if (!doc) return;
    DURING
    PDDocClose(doc);
    HANDLER
    END_HANDLER
  }
};

namespace {

// The page's crop box as displayed (after /Rotate), and the flipped matrix.
struct PageFrame {
  ASFixedRect crop_box{};
  ASFixedMatrix flipped{};
};

// Reads the frame of page `index`; raises on failure.
PageFrame ReadPageFrame(PDDoc document, int index) {
  PageFrame frame;
  // Acquired outside the guarded block: if this raises there is no page to release. Past this
  // point both paths release it, and the handler passes the error on to the caller's own handler.
  PDPage page = PDDocAcquirePage(document, index);
  DURING
  PDPageGetCropBox(page, &frame.crop_box);
  PDPageGetFlippedMatrix(page, &frame.flipped);
  HANDLER
  PDPageRelease(page);
  throw;
  END_HANDLER
  PDPageRelease(page);
  return frame;
}

// Page space to device pixels for `placement`; raises when the page cannot be
// read.
ASFixedMatrix DeviceMatrix(PDDoc document, const PreviewPlacement& placement) {
  const PageFrame frame = ReadPageFrame(document, placement.page);
  const ASFixed scale = FloatToASFixed(placement.zoom);
  const ASFixedMatrix zoom{scale, 0, 0, scale, Int32ToFixed(placement.left), Int32ToFixed(placement.top)};
  ASFixedMatrix device{};
  // The flipped matrix applies first, then zoom, then the offset in pixels. A flipped point (100,
  // 50) at zoom 1.5 with left 20 and top 10 lands on (170, 85).
  ASFixedMatrixConcat(&device, &zoom, &frame.flipped);
  return device;
}

// Carries the prompt through the library's untyped client_data pointer; it lives on Open's stack
// for the length of the open call.
struct PasswordRequest {
  const PagePreviewSource::PasswordPrompt* prompt;
};

// Up to three passwords from the prompt, then "ERROR" to tell it they failed.
ASBool Authorize(PDDoc doc, void* client_data) {
  const auto* request = static_cast<const PasswordRequest*>(client_data);
  if (!doc || !request || !*request->prompt) return false;
  const PagePreviewSource::PasswordPrompt& prompt = *request->prompt;
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::u16string password;
    // A prompt that returns false ends the attempts at once, without the closing "ERROR" call.
    if (!prompt(&password)) return false;
    const std::string narrow = platform::Utf16ToUtf8(password);
    PDPermReqStatus status = PDPermReqDenied;
    DURING
    status = PDDocPermRequest(doc, PDPermReqObjDoc, PDPermReqOprOpen, const_cast<char*>(narrow.c_str()));
    HANDLER
    return false;
    END_HANDLER
    if (status == PDPermReqGranted) return true;
  }
  std::u16string error = u"ERROR";
  prompt(&error);
  return false;
}

}  // namespace

PagePreviewSource::PagePreviewSource(std::unique_ptr<Document> document, int page_count)
    : document_(std::move(document)), pageCount_(page_count) {}

PagePreviewSource::~PagePreviewSource() = default;

std::unique_ptr<PagePreviewSource> PagePreviewSource::Open(const std::u16string& path, const PasswordPrompt& prompt) {
  // Created before the guarded block, so that a failure after the file is open, such as in
  // counting pages, still closes it on return.
  auto document = std::make_unique<Document>();
  PasswordRequest request{&prompt};
  ASPathName path_name = nullptr;
  int page_count = 0;
  DURING
  ASText text = ASTextFromUnicode(path.c_str(), kUTF16HostEndian);
  path_name = ASFileSysCreatePathName(nullptr, ASAtomFromString("DIPathWithASText"), text, nullptr);
  ASTextDestroy(text);
  // Raised into the handler below, so a path that cannot be named fails like a file that cannot be
  // opened.
  if (!path_name) ASRaise(fileErrFNF);
  document->doc = PDDocOpenEx(path_name, ASGetDefaultFileSys(), &Authorize, &request, true);
  page_count = PDDocGetNumPages(document->doc);
  HANDLER
  if (path_name) ASFileSysReleasePathName(nullptr, path_name);
  return nullptr;
  END_HANDLER
  ASFileSysReleasePathName(nullptr, path_name);
  return std::unique_ptr<PagePreviewSource>(new PagePreviewSource(std::move(document), page_count));
}

bool PagePreviewSource::PageSize(int page, double* width, double* height) const {
  DURING
  const PageFrame frame = ReadPageFrame(document_->doc, page);
  ASFixedRect shown;
  // Transforming the crop box accounts for rotation: a 612 by 792 page turned by 90 degrees
  // reports 792 by 612.
  ASFixedMatrixTransformRect(&shown, &frame.flipped, &frame.crop_box);
  *width = ASFixedToFloat(shown.right - shown.left);
  *height = ASFixedToFloat(shown.top - shown.bottom);
  HANDLER
  return false;
  END_HANDLER
  return true;
}

bool PagePreviewSource::ImageSize(int page, double zoom, int* width, int* height) const {
  DURING
  const PageFrame frame = ReadPageFrame(document_->doc, page);
  const ASFixed scale = FloatToASFixed(zoom);
  // The offset stays zero because only the extent matters. It is rounded up so that a partly
  // covered last pixel keeps its place: 612 by 792 at zoom 1.1 gives 674 by 872.
  const ASFixedMatrix zoom_matrix{scale, 0, 0, scale, 0, 0};
  ASFixedMatrix device;
  ASFixedMatrixConcat(&device, &zoom_matrix, &frame.flipped);
  ASFixedRect box;
  ASFixedMatrixTransformRect(&box, &device, &frame.crop_box);
  *width = static_cast<int>(std::ceil(ASFixedToFloat(box.right - box.left)));
  *height = static_cast<int>(std::ceil(ASFixedToFloat(box.top - box.bottom)));
  HANDLER
  return false;
  END_HANDLER
  return true;
}

bool PagePreviewSource::RenderRegion(const PreviewPlacement& placement, int x, int y, int width, int height,
                                     PreviewPixels* pixels) const {
  // The matrix comes first, so an unreadable page returns false with pixels untouched.
  ASFixedMatrix matrix{};
  DURING
  matrix = DeviceMatrix(document_->doc, placement);
  HANDLER
  return false;
  END_HANDLER
  pixels->width = std::max(width, 0);
  pixels->height = std::max(height, 0);
  // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of 16, 4
  // pixels take exactly 12.
  pixels->stride = (pixels->width * 3 + 3) & ~3;
  pixels->bytes.clear();
  if (pixels->width == 0 || pixels->height == 0) return true;
  const size_t size = static_cast<size_t>(pixels->stride) * static_cast<size_t>(pixels->height);
  // The fields run left, top, right, bottom, with top the larger value: y 100 and height 50 give
  // top 150 and bottom 100.
  const ASFixedRect region{Int32ToFixed(x), Int32ToFixed(y + height), Int32ToFixed(x + width), Int32ToFixed(y)};
  if (document_->givenUp.count(placement.page)) {
    pixels->bytes.assign(size, 0xFF);
    pixels->gaveUp = true;
    return true;
  }
  // Declared outside the guarded block so that it is released after success and failure alike.
  PDPage page = nullptr;
  DURING
  page = PDDocAcquirePage(document_->doc, placement.page);
  PDPrefSetAntialiasLevel(0x1000003);
  PDPrefSetUseOutputIntents(false);
  const ASAtom rgb = ASAtomFromString("DeviceRGB");
  // With no buffer the call only returns the size it needs; the second call draws into a buffer
  // already filled with white.
  const ASSize_t needed =
      PDPageDrawContentsToMemory(page, 0x41, &matrix, nullptr, 7, rgb, 8, &region, nullptr, 0, nullptr, nullptr);
  // Never fewer bytes than the rows the caller reads.
  pixels->bytes.assign(std::max(static_cast<size_t>(needed), size), 0xFF);
  PDPageDrawContentsToMemory(page, 0x41, &matrix, nullptr, 7, rgb, 8, &region,
                             reinterpret_cast<char*>(pixels->bytes.data()), static_cast<ASInt32>(pixels->bytes.size()),
                             nullptr, nullptr);
  HANDLER
  pixels->bytes.assign(size, 0xFF);  // a page that fails to draw shows white inside its frame
  // Only a timeout is remembered; after other errors the next request draws the page again.
  if (ERRORCODE == pdErrRenderTimeOut) {
    document_->givenUp.insert(placement.page);
    pixels->gaveUp = true;
  }
  END_HANDLER
  if (page) PDPageRelease(page);
  return true;
}

// The results are 16.16 fixed-point values, not whole units: 100 comes back as 6553600.
// PageToDevice expects the same form.
bool PagePreviewSource::DeviceToPage(const PreviewPlacement& placement, int x, int y, std::int32_t* page_x,
                                     std::int32_t* page_y) const {
  DURING
  const ASFixedMatrix device = DeviceMatrix(document_->doc, placement);
  ASFixedMatrix inverse{};
  ASFixedMatrixInvert(&inverse, &device);
  const ASFixedPoint client{Int32ToFixed(x), Int32ToFixed(y)};
  ASFixedPoint point{};
  ASFixedMatrixTransform(&point, &inverse, &client);
  *page_x = point.h;
  *page_y = point.v;
  HANDLER
  return false;
  END_HANDLER
  return true;
}

bool PagePreviewSource::PageToDevice(const PreviewPlacement& placement, std::int32_t page_x, std::int32_t page_y,
                                     int* x, int* y) const {
  DURING
  const ASFixedMatrix device = DeviceMatrix(document_->doc, placement);
  const ASFixedPoint page{page_x, page_y};
  ASFixedPoint point{};
  ASFixedMatrixTransform(&point, &device, &page);
  *x = static_cast<int>(std::lround(point.h / 65536.0));
  *y = static_cast<int>(std::lround(point.v / 65536.0));
  HANDLER
  return false;
  END_HANDLER
  return true;
}

}  // namespace engine
