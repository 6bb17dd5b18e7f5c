/*
 * Renders a recognised document as HTML, either as one page gathered in the writer or as one file
 * per document page, chosen by pageTextNotWritten. BuildDocument walks the pages, first preparing
 * the text regions, which shrinks fonts and registers style classes, and then writing regions that
 * look those classes up. In the combined form verticalOffset_ stacks the pages by image height,
 * and ExportHTML assembles and saves the text after BuildDocument returns. Picture files are saved
 * while regions are being written, numbered by one counter for the whole document.
 */
#include "ocr/output/html_creator.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "creator_numbers.h"
#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_encoding.h"
#include "ocr/model/page.h"
#include "ocr/model/page_result_cache.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "rtf_html_files.h"

namespace ocr {
namespace {

namespace fs = std::filesystem;

using output_internal::Nearest;

const char* Extension(int32_t format) {
  switch (format) {
    case kHtmlPng:
      return ".png";
    case kHtmlJpeg:
      return ".jpg";
    case kHtmlGif:
      return ".gif";
    case kHtmlTiff:
      return ".tiff";
    case kHtmlBmp:
      return ".bmp";
    default:
      return "";
  }
}

// Returns 0 for an unknown format, which SaveRegionImage takes as a sign to write no file.
int32_t EncodingOf(int32_t format) {
  switch (format) {
    case kHtmlPng:
      return kEncodePng;
    case kHtmlJpeg:
      return kEncodeJpeg;
    case kHtmlGif:
      return kEncodeGif;
    case kHtmlTiff:
      return kEncodeTiff;
    case kHtmlBmp:
      return kEncodeBmp;
    default:
      return 0;
  }
}

// A page without an image counts as zero high, so in the combined form the next page starts at the
// same offset.
int32_t ImageHeight(const OPage& page) { return page.image ? page.image->height : 0; }

}  // namespace

void OHTMLCreator::SplitOutputPath() {
  // Names are the file system's bytes, whatever they are, split by its
  // rules; the links written into the pages escape what is not UTF-8.
  outputName_ = platform::Utf16ToPath(outputPath);
  const fs::path path(outputName_);
  folder_ = path.parent_path().native();
  fileName_ = path.filename().native();
}

// Returns -1 for a null document. With one file per page a failed write does not stop the loop:
// the remaining pages are still written and the failure shows in the final result.
int32_t OHTMLCreator::BuildDocument(ODocument* document) {
  if (document == nullptr) return -1;
  largestPageWidth_ = 0;
  for (const OPage* page : document->pages) {
    if (page && page->image) largestPageWidth_ = std::max(largestPageWidth_, page->image->width);
  }
  pictureCounter_ = 0;
  verticalOffset_ = 0;
  pageFileFailed_ = false;
  SplitOutputPath();
  const int32_t n = static_cast<int32_t>(document->pages.size());
  const std::string widthDiv = "<div style=\"width:" + std::to_string(largestPageWidth_) + "px;\"></div>\n";

  if (pageTextNotWritten) {
    for (int32_t p = 1; p <= n; ++p) {
      OPage* page = document->pages[p - 1];
      if (page == nullptr) continue;
      // Rules and classes start afresh for each file, so class names begin again at .ft0. Clear
      // leaves the navigation member alone, which is why both branches below assign it.
      writer_.Clear();
      styles_.clear();
      PrepareTextRegions(*page, p);
      WriteRegions(*page, p);
      WriteStyles();
      if (n >= 2) {
        // The links use fileName_ without its folder, because the page files lie side by side. The
        // " - Page " text must match the file name built below, or the links lead nowhere.
        writer_.navigation = {fileName_ + " - Page ", ImageHeight(*page), p, n};
      } else {
        writer_.navigation = OHTMLNavigation();
      }
      writer_.WriteRawText(widthDiv);
      std::string text;
      writer_.AssemblePage(text);
      if (WriteOutputFile(outputName_ + " - Page " + std::to_string(p) + ".html", text) != 0) {
        pageFileFailed_ = true;
      }
    }
    return pageFileFailed_ ? -1 : 0;
  }

  const OPage* previous = nullptr;
  for (int32_t p = 1; p <= n; ++p) {
    OPage* page = document->pages[p - 1];
    if (page == nullptr) continue;
    if (previous != nullptr) {
      // The offset grows by the previous page's height: with pages 1000 and 800 pixels high, the
      // second starts at 1000 and the third at 1800.
      verticalOffset_ += ImageHeight(*previous);
      if (pageSeparators && verticalOffset_ > 0) writer_.WriteSeparator(largestPageWidth_, verticalOffset_);
    }
    PrepareTextRegions(*page, p);
    WriteRegions(*page, p);
    previous = page;
  }
  // The rules go out once, after the last page, because any page may still have added a class.
  WriteStyles();
  writer_.navigation = OHTMLNavigation();
  writer_.WriteRawText(widthDiv);
  return 0;
}

void OHTMLCreator::WriteRegions(OPage& page, int32_t pageNumber) {
  for (size_t i = 0; i < page.regions.size(); ++i) {
    PageRegion* region = page.regions[i];
    if (region == nullptr) continue;
    // Region numbers are one-based positions in the full region list, null and picture regions
    // included. PrepareTextRegions counts the same way, and the style keys match only while both
    // agree.
    const int32_t r = static_cast<int32_t>(i) + 1;
    if (region->kind == kRegionPicture && writePictures) {
      WriteImageRegion(page, *region);
    } else if (region->kind == kRegionText) {
      CollectParagraphInfo(*region, r);
      WriteTextRegion(*region, pageNumber, r, page);
    }
  }
}

void OHTMLCreator::WriteImageRegion(OPage& page, const PageRegion& region) {
  if (page.image == nullptr) return;
  const double dpiX = page.GetDpiX();
  const double dpiY = page.GetDpiY();
  ORect rect;
  // Region boxes are in inches, so multiplying by the resolution gives pixels: 0.5 inch at 300 dpi
  // is pixel 150.
  rect.left = Nearest(region.box.left * dpiX);
  rect.top = Nearest(region.box.top * dpiY);
  rect.right = Nearest(region.box.right * dpiX);
  rect.bottom = Nearest(region.box.bottom * dpiY);
  // A region box rounded past the page edge is cut to the image; a box with
  // nothing of the image inside gives no picture at all.
  ORect bounds;
  bounds.top = 0;
  bounds.left = 0;
  bounds.right = page.image->width - 1;
  bounds.bottom = page.image->height - 1;
  ORect::Intersect(rect, bounds);
  if (!ORect::IsValid(rect) || rect.right == rect.left || rect.bottom == rect.top) return;

  std::string relativePrefix;
  fs::path pictureFolder(folder_);
  if (picturesInFolder) {
    // The link is built with a forward slash for the browser, while the folder on disk is joined
    // by the path type.
    relativePrefix = fileName_ + "_Images/";
    pictureFolder /= fileName_ + "_Images";
    // Only the picture folder itself: a missing output folder stays missing.
    std::error_code ignored;
    fs::create_directory(pictureFolder, ignored);
  }
  // The counter is not reset between pages, so separate page files sharing a picture folder get
  // distinct image names.
  const std::string name = "img" + std::to_string(pictureCounter_) + Extension(pictureFormat);
  writer_.WriteImage({verticalOffset_ + rect.top, rect.left, rect.right - rect.left, rect.bottom - rect.top,
                      EncodeHref(relativePrefix + name)});
  SaveRegionImage(page, rect, (pictureFolder / fs::u8path(name)).u8string());
  ++pictureCounter_;
}

void OHTMLCreator::SaveRegionImage(OPage& page, const ORect& rect, const std::string& path) {
  const int32_t type = EncodingOf(pictureFormat);
  if (type == 0) return;
  // The pixels of a swapped image must be brought back through the page result cache before
  // CopyRect can read them.
  if (page.image->swapped) {
    PageResultCache* cache = page.document ? page.document->pageResultCache.get() : nullptr;
    if (cache == nullptr || !cache->LoadPage(page.image)) return;
  }
  OWinImage part(page.document);
  if (!part.CopyRect(rect, *page.image)) return;
  ImageEncodeParams params;
  // A quality outside 1 to 100 is replaced by 100.
  params.jpegQuality = (jpegQuality >= 1 && jpegQuality <= 100) ? jpegQuality : 100;
  std::vector<uint8_t> bytes;
  OWinImageSource encoder;
  if (encoder.EncodeImage(&part, bytes, type, &params) != 0 || bytes.empty()) return;
  WriteOutputFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

int32_t ExportHTML(OHTMLCreatorSettings* settings, ExportHolder& holder, const std::u16string& path) {
  if (holder.document == nullptr) return -1;
  OHTMLCreator creator;
  if (settings != nullptr) {
    OHTMLCreator::CopySettings(*settings, creator);
    creator.firstOption = 0;
  }
  creator.outputPath = path;
  const int32_t built = creator.BuildDocument(holder.document);
  // With one file per page everything is already on disk, so the result is handed back as it is.
  // The combined form still has to be assembled and saved.
  if (creator.pageTextNotWritten) return built;
  if (built != 0) return -1;
  std::string text;
  creator.PageWriter().AssemblePage(text);
  return WriteOutputFile(platform::Utf16ToPath(path), text);
}

}  // namespace ocr
