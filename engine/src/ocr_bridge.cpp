// The OCR plug-in bridge: a document without usable text goes, whole, to
// the plug-in's document entry point, which asks back for each page as an
// image file, reports its progress and writes the output itself.
#include "engine/ocr_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "engine/image_export.h"
#include "engine/ocr_page_prefetch.h"
#include "engine/region_rendering.h"
#include "imagekit/image.h"
#include "layout/pass_sequence.h"
#include "pdfl/errors.h"
#include "pdfl/fixed.h"
#include "pdfl/page.h"
#include "platform/files.h"
#include "platform/module.h"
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

// The creator some scanners write into documents whose pages carry scanned
// images in forms, so that pages do not look like single images.
constexpr std::u16string_view kScannerCreator = u"Xerox WorkCentre";

struct ProgressMute {
  explicit ProgressMute(PDFDocument& doc) : doc(doc) { doc.MuteProgress(); }
  ~ProgressMute() { doc.UnmuteProgress(); }
  PDFDocument& doc;
};

void RemoveFile(const std::u16string& path) {
  if (!path.empty()) std::remove(platform::Utf16ToUtf8(path).c_str());
}

// The plug-in's entry point, bound once per process: the library stays
// mapped for good, since the plug-in may leave threads or timers behind.
RunDocumentFn LoadRunDocument(const std::u16string& dllPath, PDFDocument& doc) {
  platform::Module module(platform::Utf16ToUtf8(dllPath), /*neverUnload=*/true);
  if (!module.ok()) {
    doc.CountStatistic("ocr.loadFailed");
    return nullptr;
  }
  const auto run = module.Function<RunDocumentFn>(ocr_abi::kRunDocument);
  module.Release();
  if (!run) doc.CountStatistic("ocr.noEntryPoint");
  return run;
}

// The output fields of a finished run, kept as statistics.
void CountRunStatistics(PDFDocument& doc, const DocumentParams& p) {
  doc.CountStatistic("ocr.succeeded");
  const int ratioClass = p.suspicionRatio10 >= 0 && p.suspicionRatio10 <= 9 ? p.suspicionRatio10 : 10;
  doc.CountStatistic("ocr.suspicionClass." + std::to_string(ratioClass));
  doc.CountStatistic("ocr.characterRecords", p.characterRecords);
  doc.CountStatistic("ocr.recognisedChars", p.recognisedChars);
  doc.CountStatistic("ocr.validatedChars", p.validatedChars);
  doc.CountStatistic("ocr.words", p.words);
  doc.CountStatistic("ocr.textRegions", p.textRegions);
  doc.CountStatistic("ocr.pictureRegions", p.pictureRegions);
}

// Empty and full-page-image pages of the last conversion against its pages:
// every page was one of the two, and not every page was empty.
bool OnlyEmptyOrImagePages(const PDFDocument& doc, const char* imageCounter) {
  const int pages = doc.GetStatistic(kPagesToConvertCounter);
  const int empty = doc.GetStatistic(layout::kEmptyPageCounter);
  const int images = doc.GetStatistic(imageCounter);
  return empty != pages && empty + images == pages;
}

// A scanner's document whose pages gave no text line at all.
bool FromScannerWithoutText(const PDFDocument& doc) {
  const std::optional<std::u16string>& creator = doc.GetInfo(kInfoCreator);
  return creator && std::u16string_view(*creator).substr(0, kScannerCreator.size()) == kScannerCreator &&
         doc.GetStatistic(kLineDomainCounter) == 0;
}

}  // namespace

std::int32_t OcrFormatNumberFor(int outputType) {
  switch (outputType) {
    case pagemodel::kOutputRtf:
      return kOcrFormatRtf2;
    case pagemodel::kOutputText:
      return kOcrFormatText;
    case pagemodel::kOutputSpreadsheet:
      return kOcrFormatExcel;
    case pagemodel::kOutputEpub:
      return kOcrFormatEpub;
    case pagemodel::kOutputMobi:
      return kOcrFormatMobi;
    default:
      return 0;
  }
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

namespace {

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

}  // namespace

std::uint8_t RenderPageForOcr(void* context, char16_t* buffer, std::int32_t length, std::int32_t pageIndex,
                              std::uint8_t grey) {
  // No exception may reach the plug-in, and a failed page leaves no stale
  // path behind for the plug-in to open.
  try {
    if (!buffer || length <= 0) return false;
    std::fill(buffer, buffer + length, u'\0');
    auto* run = static_cast<OcrRun*>(context);
    if (!run || !run->document || !run->pages || run->folder.empty()) return false;
    if (pageIndex < 0 || static_cast<std::size_t>(pageIndex) >= run->pages->size()) {
      run->document->CountStatistic("ocr.pageOutsideList");
      return false;
    }
    PDFDocument& doc = *run->document;
    const int page = (*run->pages)[static_cast<std::size_t>(pageIndex)] + 1;

    // The page drawn ahead, when there is one; else the page is drawn now.
    std::u16string path;
    bool gaveUp = false;  // a drawing given up is not tried again
    if (run->prefetch) {
      std::map<std::string, int> counts;
      path = run->prefetch->Take(pageIndex, grey != 0, &counts);
      if (!path.empty() && path.size() < static_cast<std::size_t>(length)) {
        for (const auto& [name, amount] : counts) doc.CountStatistic(name, amount);
        doc.CountStatistic("ocr.pagesAhead");
      } else {
        // A drawing given up is counted here, as it is not drawn again.
        gaveUp = counts[kRenderGaveUpCounter] > 0;
        if (gaveUp) doc.CountStatistic(kRenderGaveUpCounter, counts[kRenderGaveUpCounter]);
        RemoveFile(path);
        path.clear();
      }
      // The plug-in asks for its pages in order: the next one is drawn
      // while it reads this one.
      run->prefetch->Start(pageIndex + 1, grey != 0);
    }
    const int givenUpBefore = doc.GetStatistic(kRenderGaveUpCounter);
    bool rendered = !path.empty() || (!gaveUp && RenderOcrPageImage(doc, run->folder, page, grey != 0, {}, &path));
    // The plug-in ends its run at a page without an image: a page given up
    // goes to it white, so that only that page is missing from the text.
    if (!rendered && (gaveUp || doc.GetStatistic(kRenderGaveUpCounter) > givenUpBefore)) {
      run->pagesGivenUp.push_back(page);
      RemoveFile(path);
      rendered = WriteBlankOcrPage(doc, run->folder, page, &path);
    }
    if (!rendered || path.empty() || path.size() >= static_cast<std::size_t>(length)) {
      doc.CountStatistic("ocr.pageNotRendered");
      RemoveFile(path);
      return false;
    }
    std::copy(path.begin(), path.end(), buffer);
    return true;
  } catch (...) {
    if (buffer && length > 0) std::fill(buffer, buffer + length, u'\0');
    return false;
  }
}

std::uint8_t OcrProgressThunk(std::int32_t value, void* context) {
  try {
    auto* run = static_cast<OcrRun*>(context);
    if (!run || !run->document) return true;
    return run->document->ReportProgress(value, 1000, 1);
  } catch (...) {
    return false;
  }
}

bool PluginPathThunk(PDFDocument* owner, std::u16string* libDir, std::u16string* dllPath, int kind) {
  return owner && owner->GetPluginPath(libDir, dllPath, kind);
}

bool PDFDocument::RunOcrOnDocument(const std::u16string& outputPath, const std::vector<int>& pages, bool grey) {
  const ConversionOptions& options = GetConversionOptions();
  if (options.ocrMode == 2 || !IsOpen() || pages.empty()) return false;
  std::u16string libDir, dllPath;
  if (!GetPluginPath(&libDir, &dllPath, 0) || dllPath.empty()) return false;
  if (!libDir.empty() && libDir.back() != u'/') libDir += u'/';

  // Page images go to a folder of this run's own, which goes with whatever
  // the plug-in left in it.
  platform::TempFolder folder = platform::TempFolder::ForThisProcess("orvant-ocr-");
  if (!folder.ok()) return false;
  OcrRun run;
  run.document = this;
  run.pages = &pages;
  run.folder = platform::Utf8ToUtf16(folder.path());
  // The first page is drawn while the plug-in is loaded and loads its
  // data, each next one while it reads the one before; the prefetch ends
  // before the folder goes.
  std::optional<OcrPagePrefetch> prefetch;
  try {
    prefetch.emplace(*this, run.folder, pages);
    prefetch->Start(0, grey);
    run.prefetch = &*prefetch;
  } catch (...) {
    // Without a thread every page is drawn when it is asked for.
  }
  const RunDocumentFn runDocument = LoadRunDocument(dllPath, *this);
  if (!runDocument) return false;

  const std::optional<std::u16string>& author = GetInfo(kInfoAuthor);
  const std::optional<std::u16string>& title = GetInfo(kInfoTitle);
  DocumentParams params;
  std::memset(&params, 0, sizeof params);
  params.outputPath = outputPath.c_str();
  params.firstPage = 0;
  params.endPage = static_cast<std::int32_t>(pages.size());
  params.format = OcrFormatNumberFor(GetOutputType());
  params.callbackContext = &run;
  params.progress = &OcrProgressThunk;
  params.pageImage = &RenderPageForOcr;
  params.libDir = libDir.c_str();
  params.sourcePath = GetInputPath().c_str();
  params.rotationAllowed = options.orientationVote;
  params.renderFlag = grey;
  params.images = options.images;
  params.layoutByte = options.layoutMode == 1;
  params.writerOptions = options.optionBits | (options.images ? 0 : kOptionNoPictures);
  params.author = author ? author->c_str() : nullptr;
  params.title = title ? title->c_str() : nullptr;

  std::int32_t result = -1;
  try {
    result = runDocument(&params);
  } catch (...) {
    result = -1;
  }
  prefetch.reset();
  // Told here, on the converting thread, whatever the run's outcome.
  if (const ConversionContext* context = GetConversionContext(); context && context->notice)
    for (const int page : run.pagesGivenUp)
      context->notice(page, "the page took too long to draw; it was left out of the recognised text");
  if (result == 0) {
    CountRunStatistics(*this, params);
    return true;
  }
  CountStatistic("ocr.failed");
  if (params.timedOut) CountStatistic("ocr.timedOut");
  if (params.poorPage) CountStatistic("ocr.poorPage");
  return false;
}

bool PDFDocument::IsScannedDocument() const {
  return FromScannerWithoutText(*this) || OnlyEmptyOrImagePages(*this, layout::kFullPageImageCounter);
}

bool PDFDocument::IsImageScannedDocument() const {
  return FromScannerWithoutText(*this) || OnlyEmptyOrImagePages(*this, layout::kGreyPageImageCounter);
}

void InstallOcrHooks(PDFDocument& document, ConversionHooks* hooks) {
  PDFDocument* doc = &document;
  if (!hooks->runOcr)
    hooks->runOcr = [doc](const std::u16string& outputPath, const std::vector<int>& pages, bool grey) {
      return doc->RunOcrOnDocument(outputPath, pages, grey);
    };
  if (!hooks->isScannedDocument) hooks->isScannedDocument = [doc] { return doc->IsScannedDocument(); };
  if (!hooks->isImageScannedDocument) hooks->isImageScannedDocument = [doc] { return doc->IsImageScannedDocument(); };
}

}  // namespace engine
