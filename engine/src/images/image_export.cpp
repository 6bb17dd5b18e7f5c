// Page images: each page rendered at the export resolution, or at the
// highest of 300, 200, 150, 96 and 72 dpi that stays within the pixel
// limit, reduced to what its colours need and encoded.
#include "images/image_export.h"

#include <atomic>

#include <algorithm>
#include <cstdio>

#include "common/image_support.h"
#include "document/pdf_document.h"
#include "imagekit/multipage_tiff.h"
#include "images/region_rendering.h"
#include "pdfl/atoms.h"
#include "pdfl/cos.h"
#include "pdfl/errors.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace engine {

namespace {

// Indexed by PageImageKind, so the order must follow that enum.
const char* const kPageExtensions[] = {".jpg", ".tif", ".png", ".bmp", ".gif"};
// The longest side, in inches, that a page image may claim through its recorded resolution when a
// pixel limit is set.
constexpr int kLargestInches = 22;

using internal::OnlyBlackAndWhite;

// Black-and-white pages become 1 bit (dithered for fax TIFF), grey pages
// 8-bit grey.
void Reduce(imagekit::Image* image, int kind, int mode) {
  // Fax mode is settled first and applies to colour pages too, which the grey test below would
  // leave alone. Reduce has to run before SetCodec, which picks the TIFF compression by the depth
  // left here.
  if (kind == kPageTiff && (mode & 15) == 1) {
    image->DitherFloydSteinberg();
    return;
  }
  if (!image->IsGrey()) return;
  // JPEG has no 1-bit form, so a black-and-white page stays 8-bit grey there.
  if (kind != kPageJpeg && OnlyBlackAndWhite(*image))
    image->Threshold(128);
  else if (image->Bpp() != 8)
    image->GrayScale();
}

// Sets the options that depend on the kind of file. It reads the image's depth, so the pixels must
// already be in their final form.
void SetCodec(imagekit::Image* image, int kind, int mode) {
  if (kind == kPageJpeg) {
    // The low four bits count in tens and land mid-step: 8 gives quality 85.
    image->SetJpegQuality((mode & 15) * 10 + 5);
    unsigned options = 0;
    if (mode & 0x10) options |= imagekit::kJpegSubsample444;
    if (mode & 0x40) options |= imagekit::kJpegGrey;
    if (mode & 0x20) options |= imagekit::kJpegOptimize;
    if (mode & 0x80) options |= imagekit::kJpegProgressive;
    image->SetJpegOptions(options);
  } else if (kind == kPageTiff) {
    const int m = mode & 15;
    // Group 4 codes 1-bit images only, so fax mode falls back to LZW when the page has another
    // depth. Mode 0 writes uncompressed, and the other values use LZW.
    image->SetTiffCompression(
        m == 0   ? imagekit::TiffCompression::None
        : m == 1 ? (image->Bpp() == 1 ? imagekit::TiffCompression::Group4 : imagekit::TiffCompression::Lzw)
                 : imagekit::TiffCompression::Lzw);
  } else if (kind == kPageGif && image->Bpp() > 8) {
    image->QuantizeOctree(256, 7);
  }
}

imagekit::ImageType PageKitType(int kind) {
  switch (kind) {
    case kPageJpeg:
      return imagekit::ImageType::Jpeg;
    case kPageTiff:
      return imagekit::ImageType::Tiff;
    case kPageBmp:
      return imagekit::ImageType::Bmp;
    case kPageGif:
      return imagekit::ImageType::Gif;
    default:
      return imagekit::ImageType::Png;
  }
}

// A page at the first resolution that fits, retried once with every kind
// of content asked for explicitly. dpiOut receives the resolution to record.
bool RenderPage(PDFDocument* document, int page, const PageExportRequest& request, imagekit::Image* out, int* dpiOut) {
  const bool grey = (request.mode & 15) == 1 || request.grey;
  static const PDPageDrawKinds kAll;
  // A drawing given up would take as long at any other resolution.
  bool gaveUp = false;
  for (int attempt = 0; attempt < 2 && !gaveUp; ++attempt) {
    RenderRequest r;
    // The renderer reports through this pointer that it gave up, which ends both the walk down the
    // resolutions and the second attempt.
    r.gaveUp = &gaveUp;
    r.grey = grey;
    r.smoothing = document->GetExportFlag();
    r.pixelLimit = request.pixelLimit;
    r.kinds = attempt == 0 ? nullptr : &kAll;
    if (request.pixelLimit >= 1) {
      // The first resolution that renders wins. A failure for another reason than size also moves
      // on to the next lower one.
      for (int dpi : {300, 200, 150, 96, 72}) {
        if (gaveUp) break;
        r.dpi = dpi;
        if (RenderPageToImage(document->GetPDDoc(), page, r, document, out)) {
          *dpiOut = dpi;
          const int largest = std::max(out->Width(), out->Height());
          // Only the recorded resolution changes, not the pixels. A 30-inch side at 300 dpi has
          // 9000 pixels, more than 22 * 300 = 6600, so 9000 / 22 = 409 dpi is recorded and the
          // page claims about 22 inches.
          if (largest > kLargestInches * dpi) {
            *dpiOut = largest / kLargestInches;
            document->CountStatistic("export.resolutionRaised");
          }
          return true;
        }
      }
    } else {
      // Without a pixel limit there is one resolution per attempt, the document's own, and it is
      // recorded unchanged.
      r.dpi = document->GetExportResolution();
      if (RenderPageToImage(document->GetPDDoc(), page, r, document, out)) {
        *dpiOut = r.dpi;
        return true;
      }
    }
  }
  return false;
}

// An empty folder stays empty, so the file name is then relative and does not start at the root.
std::u16string FolderWithSeparator(std::u16string folder) {
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder;
}

}  // namespace

bool WriteImageFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes) {
  if (path.empty()) return false;
  return platform::WriteFileAtomic(platform::Utf16ToPath(path),
                                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::u16string GetImageFileName(const PDFDocument* document, const PDF_IMAGE_DATA* record, int format,
                                const std::u16string& prefix) {
  static const char* const kExtensions[] = {"dib", "jpg", "png", "gif"};
  // The format indexes the table above, so it is checked before use. With prefix "img_", document
  // stem "report", image id 12 and format 1 the name is "img_report12.jpg"; without a document the
  // stem is left out.
  if (!record || format < 0 || format > 3) return {};
  std::u16string name = prefix;
  if (document) name += document->GetInputBaseName();
  name += platform::Utf8ToUtf16(std::to_string(record->imageId) + "." + kExtensions[format]);
  return name;
}

// Works in one of two ways: a multi-page TIFF is collected in memory and written once at the end,
// while other exports write a file after each page. A failure therefore leaves no new file in the
// first case and the earlier pages' files in the second.
bool ExportPagesToImages(PDFDocument* document, const PageExportRequest& request, std::u16string* firstPath) {
  if (!document || !document->IsOpen() || document->GetPageCount() < 1 || !firstPath) return false;
  // The kind later indexes kPageExtensions, so values outside the enum are refused here.
  if (request.kind < kPageJpeg || request.kind > kPageGif) return false;
  const std::vector<int> pages =
      BuildPageList(document->GetPageCount(), static_cast<int>(request.ranges.size()), request.ranges.data());
  const int count = static_cast<int>(pages.size());
  // The progress callback is asked once before any rendering, so a refusal at this point costs
  // nothing.
  if (count == 0 || !document->ReportProgress(0, count, 0)) return false;
  const std::u16string folder = FolderWithSeparator(request.folder);
  const std::u16string stem = folder + document->GetInputBaseName();

  if (request.multiPageTiff && request.kind == kPageTiff) {
    const std::u16string path = request.explicitPath.empty() ? stem + u".tif" : request.explicitPath;
    *firstPath = path;
    std::vector<imagekit::Image> images(pages.size());
    for (int i = 0; i < count; ++i) {
      int dpi = 0;
      PageExportRequest one = request;
      // With the pixel limit cleared, all pages of the TIFF are rendered at the document's export
      // resolution.
      one.pixelLimit = 0;
      if (!RenderPage(document, pages[std::size_t(i)], one, &images[std::size_t(i)], &dpi)) return false;
      imagekit::Image& image = images[std::size_t(i)];
      Reduce(&image, kPageTiff, request.mode);
      image.SetXDpi(dpi);
      image.SetYDpi(dpi);
      SetCodec(&image, kPageTiff, request.mode);
      if (!document->ReportProgress(i + 1, count, 0)) return false;
    }
    std::vector<const imagekit::Image*> list;
    // The list points into images, which must not be resized until the encoding is done.
    for (const auto& image : images) list.push_back(&image);
    std::vector<std::uint8_t> bytes;
    return imagekit::EncodeMultiPageTiff(list, bytes) && WriteImageFile(path, bytes);
  }

  for (int i = 0; i < count; ++i) {
    const int page = pages[std::size_t(i)];
    char number[16];
    // Page indexes start at 0 and file numbers at 1, so page 0 becomes "_0001".
    std::snprintf(number, sizeof number, "_%04d", page + 1);
    const std::u16string path = request.explicitPath.empty()
                                    ? stem + platform::Utf8ToUtf16(std::string(number) + kPageExtensions[request.kind])
                                    : request.explicitPath;
    // Set before the page is rendered, so after a failure it can name a file that was not written.
    if (i == 0) *firstPath = path;
    imagekit::Image image;
    int dpi = 0;
    if (!RenderPage(document, page, request, &image, &dpi)) return false;
    Reduce(&image, request.kind, request.mode);
    image.SetXDpi(dpi);
    image.SetYDpi(dpi);
    SetCodec(&image, request.kind, request.mode);
    image.SetPngCompressionLevel(request.pngLevel);
    image.SetPngRowFilters(request.pngRowFilters);
    std::vector<std::uint8_t> bytes;
    if (!image.Encode(PageKitType(request.kind), bytes) || bytes.empty()) return false;
    if (!WriteImageFile(path, bytes)) return false;
    // A refusal counts even after the last page: the result is then false although all the files
    // are written.
    if (!document->ReportProgress(i + 1, count, 0)) return false;
  }
  return true;
}

void SetImageExportDefaults(PDFDocument* document, bool flag, int dpi) {
  if (!document) return;
  document->SetExportFlag(flag);
  document->SetExportResolution(dpi);
}

std::u16string DumpJpegStream(PDEImage image, const std::u16string& folder) {
  // Atomic, so concurrent calls get different numbers.
  static std::atomic<int> counter{0};
  std::string bytes;
  // An error raised by the library while the stream is read lands in the handler, which empties
  // the bytes; the call then returns an empty path like one for an image that is no JPEG.
  DURING
  const CosObj stream = PDEImageGetCosObj(image);
  const CosObj filter = CosDictGetKeyString(CosStreamDict(stream), "Filter");
  // The filter may be a plain name or an array with one name. A longer chain is refused, because
  // the stored bytes would then be wrapped in another encoding and be no JPEG file by themselves.
  const bool dct = (CosObjGetType(filter) == CosName && std::string(ASAtomGetString(CosNameValue(filter))) == "DCTDecode") ||
                   (CosObjGetType(filter) == CosArray && CosArrayLength(filter) == 1 &&
                    CosObjGetType(CosArrayGet(filter, 0)) == CosName &&
                    std::string(ASAtomGetString(CosNameValue(CosArrayGet(filter, 0)))) == "DCTDecode");
  if (dct) bytes = CosStreamData(stream, cosOpenUnfiltered);
  HANDLER
  bytes.clear();
  END_HANDLER
  if (bytes.empty()) return std::u16string();
  char name[32];
  // The number is drawn only once there are bytes to write, so images that are no JPEG use none
  // up. The name brings its own slash, so the folder is given without one.
  std::snprintf(name, sizeof name, "/jpeg%05d.jpg", counter.fetch_add(1));
  const std::u16string path = folder + platform::Utf8ToUtf16(name);
  if (!WriteImageFile(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()))) return std::u16string();
  return path;
}

}  // namespace engine
