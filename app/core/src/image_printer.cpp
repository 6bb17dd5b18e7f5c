/*
 * Prints image files to the queue named by kPdfPrinterQueue, one page per frame and all files in a
 * single document. Each frame first sets the paper to its own size at 96 pixels per inch, then is
 * scaled and centred on the page the device context reports. Any step that fails throws, which
 * abandons the remaining pages.
 */
#include "app/image_printer.h"

#include <stdexcept>

#include "imagekit/multipage_tiff.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace app {
namespace {

// The largest frame side whose paper still fits the 16-bit paper fields.
constexpr unsigned kMaxFrameSide = 12384;

std::string DocumentName(const std::u16string& path) {
  // Folders are cut before the dot is sought, so a dot in a folder name does no harm:
  // "/a.b/scan.old.tif" gives "scan.old".
  std::u16string name =
      path.substr(path.find_last_of(u"/\\") == std::u16string::npos ? 0 : path.find_last_of(u"/\\") + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.erase(dot);
  return platform::Utf16ToUtf8(name);
}

// The frames of one image file: every page of a TIFF, the one picture of
// other formats.
std::vector<imagekit::Image> LoadFrames(const std::u16string& path) {
  std::string bytes;
  if (!platform::ReadFile(platform::Utf16ToUtf8(path), bytes)) throw std::runtime_error("invalid image");
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::vector<imagekit::Image> frames;
  const int tiffPages = imagekit::CountTiffPages(data, bytes.size());
  // A count of zero or less sends the bytes to the general decoder. All TIFF pages are decoded
  // before the first is printed, so a bad later page stops the whole file.
  if (tiffPages > 0) {
    for (int i = 0; i < tiffPages; ++i) {
      imagekit::Image page;
      if (!imagekit::DecodeTiffPage(data, bytes.size(), i, page)) throw std::runtime_error("invalid image frame");
      frames.push_back(std::move(page));
    }
    return frames;
  }
  imagekit::Image image;
  if (!image.Decode(data, bytes.size(), imagekit::ImageType::Unknown)) throw std::runtime_error("invalid image");
  frames.push_back(std::move(image));
  return frames;
}

void PrintPage(print::PrinterDC& dc, const imagekit::Image& frame) {
  if (!dc.StartPage()) throw std::runtime_error("start page failed");
  imagekit::Image* canvas = dc.Canvas();
  if (canvas == nullptr) throw std::runtime_error("invalid graphics context");
  const PageFit fit = FitFrame(static_cast<float>(frame.Width()), static_cast<float>(frame.Height()),
                               static_cast<float>(dc.HorzSizeMm()), static_cast<float>(dc.VertSizeMm()));
  // Page sizes are in millimetres and 25.4 of them make an inch; adding 0.5 before the cast rounds
  // to the nearest pixel. At 96 dots per inch, 210 mm is 793.7 and becomes 794.
  const double pixelsPerMm = dc.DotsPerInch() / 25.4;
  const int left = static_cast<int>(fit.x * pixelsPerMm + 0.5);
  const int top = static_cast<int>(fit.y * pixelsPerMm + 0.5);
  const int width = static_cast<int>(fit.width * pixelsPerMm + 0.5);
  const int height = static_cast<int>(fit.height * pixelsPerMm + 0.5);
  // A picture that rounds to no width or height is not pasted, but its page is still ended and
  // stays blank.
  if (width > 0 && height > 0) {
    // The depth change and resampling alter the image in place, so they work on a copy of the
    // const frame.
    imagekit::Image scaled = frame;
    if (scaled.Bpp() != 24) scaled.IncreaseBpp(24);
    if (scaled.Width() != width || scaled.Height() != height)
      scaled.Resample(width, height, imagekit::ResampleFilter::Bilinear);
    canvas->Paste(scaled, left, top);
  }
  if (!dc.EndPage()) throw std::runtime_error("end page failed");
}

}  // namespace

const char16_t kPdfPrinterQueue[] = u"Tarnwick PDF Printer (demo)";

// Scales to the page width first and falls back to the page height if the result is too tall,
// centring along the other side. On a 210 by 297 page, a 200 by 100 frame gives height 105 at y
// 96; a 100 by 200 frame would need 420, so it becomes 148.5 wide at x 30.75. Small frames are
// enlarged too.
PageFit FitFrame(float w, float h, float pageW, float pageH) {
  if (w <= 0 || h <= 0) return {0, 0, 0, 0};
  const float sh = h * pageW / w;
  if (sh <= pageH) return {0, (pageH - sh) * 0.5f, pageW, sh};
  const float sw = w * pageH / h;
  return {(pageW - sw) * 0.5f, 0, sw, pageH};
}

// Converts at 96 pixels per inch, rounding down: 960 pixels give 2540. The limit kMaxFrameSide
// gives 32766, while one pixel more gives 32768, beyond a signed 16-bit field.
unsigned PaperTenthsOfMm(unsigned pixels) { return pixels * 254u / 96u; }

ImagePrinter::ImagePrinter() {
  queue_ = print::PrinterQueue::Open(platform::Utf16ToUtf8(kPdfPrinterQueue));
  if (!queue_) throw std::runtime_error("opening printer failed");
  devMode_ = queue_->DefaultDevMode();
  defaultWidth_ = devMode_.paperWidth;
  defaultLength_ = devMode_.paperLength;
}

int ImagePrinter::SetPaperSize(float width, float length) {
  // These flags mark which members below carry a requested value. The quality of 96 matches the
  // resolution PaperTenthsOfMm assumes, so change both together.
  devMode_.fields |= print::DevMode::kPaperSizeField | print::DevMode::kPaperLengthField |
                     print::DevMode::kPaperWidthField | print::DevMode::kPrintQualityField;
  devMode_.paperWidth = static_cast<std::int16_t>(static_cast<int>(width));
  devMode_.paperLength = static_cast<std::int16_t>(static_cast<int>(length));
  devMode_.paperSize = print::DevMode::kUserPaper;
  devMode_.printQuality = 96;
  // What the queue returns replaces the request, so GetDevMode may not give back exactly what was
  // set.
  devMode_ = queue_->Merge(devMode_);
  return 1;
}

void ImagePrinter::PrintImageFrames(print::PrinterDC& dc, const std::u16string& path) {
  for (const imagekit::Image& frame : LoadFrames(path)) {
    ImagePrinter page;  // fresh defaults for every page
    const unsigned w = static_cast<unsigned>(frame.Width()), h = static_cast<unsigned>(frame.Height());
    // Larger sides would wrap around in the 16-bit paper fields.
    if (w > kMaxFrameSide || h > kMaxFrameSide) throw std::runtime_error("image too large for the paper");
    page.SetPaperSize(static_cast<float>(PaperTenthsOfMm(w)), static_cast<float>(PaperTenthsOfMm(h)));
    // The reset must precede PrintPage, which starts the page and reads its size from the device
    // context.
    dc.Reset(page.GetDevMode());
    PrintPage(dc, frame);
  }
}

void ImagePrinter::PrintImage(const std::u16string& path) { PrintImages({path}, path); }

void ImagePrinter::PrintImages(const std::vector<std::u16string>& paths, const std::u16string& documentPath) {
  std::unique_ptr<print::PrinterDC> dc = print::PrinterDC::Create(platform::Utf16ToUtf8(kPdfPrinterQueue));
  if (!dc) throw std::runtime_error("opening printer failed");
  if (!dc->StartDoc(DocumentName(documentPath))) throw std::runtime_error("start doc failed");
  // The document is already open here, and EndDoc is reached only if every image prints. An empty
  // list produces a document without pages.
  for (const std::u16string& path : paths) PrintImageFrames(*dc, path);
  if (!dc->EndDoc()) throw std::runtime_error("end doc failed");
}

}  // namespace app
