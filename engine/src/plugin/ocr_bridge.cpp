// The OCR plug-in bridge: a document without usable text goes, whole, to
// the plug-in's document entry point, which asks back for each page as an
// image file, reports its progress and writes the output itself.
#include "plugin/ocr_bridge.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "images/region_rendering.h"
#include "layout/pass_sequence.h"
#include "platform/files.h"
#include "platform/module.h"
#include "platform/text_codec.h"
#include "plugin/ocr_page_image.h"
#include "plugin/ocr_page_prefetch.h"

namespace engine {

namespace {

// The creator some scanners write into documents whose pages carry scanned
// images in forms, so that pages do not look like single images.
constexpr std::u16string_view kScannerCreator = u"Xerox WorkCentre";

// The plug-in's entry point, bound once per process: the library stays
// mapped for good, since the plug-in may leave threads or timers behind.
RunDocumentFn LoadRunDocument(const std::u16string& dllPath, PDFDocument& doc, OcrProblem* problem) {
  platform::Module module(platform::Utf16ToUtf8(dllPath), /*neverUnload=*/true);
  if (!module.ok()) {
    doc.CountStatistic("ocr.loadFailed");
    *problem = OcrProblem::kPluginDamaged;
    return nullptr;
  }
  const auto run = module.Function<RunDocumentFn>(ocr_abi::kRunDocument);
  module.Release();
  if (!run) {
    doc.CountStatistic("ocr.noEntryPoint");
    *problem = OcrProblem::kPluginWrongVersion;
  }
  return run;
}

// Why a run the plug-in began failed, from what it asked of the run, its
// answer and what it left: a page not drawn; its data unusable, or no page
// asked at all, so its data did not load; a full disk; an output begun and
// not finished; else the reading.
OcrProblem ProblemOfFailedRun(std::int32_t result, const OcrRun& run, const DocumentParams& params,
                              const std::u16string& outputPath, const std::u16string& dataFolder) {
  if (run.pagesFailed > 0) return OcrProblem::kPageImage;
  if (result == ocr_abi::kDataUnusable || run.pagesAsked == 0) return OcrDataProblem(dataFolder);
  const std::string output = platform::Utf16ToPath(outputPath);
  const std::size_t slash = output.find_last_of('/');
  struct statvfs disk {};
  if (statvfs(slash == std::string::npos ? "." : output.substr(0, slash + 1).c_str(), &disk) == 0 && disk.f_bavail == 0)
    return OcrProblem::kDiskFull;
  // The output's file is made empty before the run; the plug-in's export
  // is what fills it.
  struct stat written {};
  if (!params.timedOut && stat(output.c_str(), &written) == 0 && written.st_size > 0) return OcrProblem::kExport;
  return OcrProblem::kRecognition;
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

std::int32_t OcrFormatNumberFor(sink::OutputFormat format) {
  switch (format) {
    case sink::kOutputRtf:
      return kOcrFormatRtf2;
    case sink::kOutputText:
      return kOcrFormatText;
    case sink::kOutputSpreadsheet:
      return kOcrFormatExcel;
    case sink::kOutputEpub:
      return kOcrFormatEpub;
    case sink::kOutputMobi:
      return kOcrFormatMobi;
    case sink::kOutputWord:
      return kOcrFormatWord;
    default:
      return kOcrFormatRtf;
  }
}

std::uint8_t RenderPageForOcr(void* context, char16_t* buffer, std::int32_t length, std::int32_t pageIndex,
                              std::uint8_t grey) {
  // No exception may reach the plug-in, and a failed page leaves no stale
  // path behind for the plug-in to open.
  try {
    if (!buffer || length <= 0) return false;
    std::fill(buffer, buffer + length, u'\0');
    auto* run = static_cast<OcrRun*>(context);
    if (!run || !run->document || !run->pages || run->folder.empty()) return false;
    ++run->pagesAsked;
    if (pageIndex < 0 || static_cast<std::size_t>(pageIndex) >= run->pages->size()) {
      run->document->CountStatistic("ocr.pageOutsideList");
      ++run->pagesFailed;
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
        RemovePageImage(path);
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
      RemovePageImage(path);
      rendered = WriteBlankOcrPage(doc, run->folder, page, &path);
    }
    if (!rendered || path.empty() || path.size() >= static_cast<std::size_t>(length)) {
      doc.CountStatistic("ocr.pageNotRendered");
      ++run->pagesFailed;
      RemovePageImage(path);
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

namespace {

// Opened without waiting, so that a FIFO in its place cannot hold the
// conversion; a folder, a device or an empty file is a damaged one.
OcrProblem FileProblem(const std::string& path, OcrProblem missing, OcrProblem unreadable, OcrProblem damaged) {
  const int fd = platform::OpenRegularFile(path, UINT64_MAX);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return missing;
    return errno == EINVAL || errno == EISDIR ? damaged : unreadable;
  }
  struct stat st {};
  const bool empty = fstat(fd, &st) != 0 || st.st_size == 0;
  close(fd);
  return empty ? damaged : OcrProblem::kNone;
}

}  // namespace

OcrProblem CheckOcrLibrary(const std::u16string& library) {
  if (library.empty()) return OcrProblem::kPluginMissing;
  return FileProblem(platform::Utf16ToUtf8(library), OcrProblem::kPluginMissing, OcrProblem::kPluginUnreadable,
                     OcrProblem::kPluginDamaged);
}

OcrProblem OcrDataProblem(const std::u16string& dataFolder) {
  const OcrProblem pack = FileProblem(platform::Utf16ToUtf8(dataFolder) + "OCR_Languages/English.lpck",
                                      OcrProblem::kDataMissing, OcrProblem::kDataUnreadable, OcrProblem::kDataDamaged);
  return pack == OcrProblem::kNone ? OcrProblem::kDataDamaged : pack;
}

OcrProblem RunOcrOnDocument(PDFDocument& doc, const std::u16string& outputPath, const std::vector<int>& pages,
                            bool grey) {
  const ConversionOptions& options = doc.GetConversionOptions();
  if (options.ocrMode == 2 || !doc.IsOpen() || pages.empty()) return OcrProblem::kRecognition;
  const std::optional<PluginLocation> plugin = doc.LocatePlugin(PluginUse::kDocument);
  if (!plugin) return OcrProblem::kPluginMissing;
  std::u16string libDir = plugin->dataFolder;
  if (!libDir.empty() && libDir.back() != u'/') libDir += u'/';
  OcrProblem problem = CheckOcrLibrary(plugin->library);
  if (problem != OcrProblem::kNone) return problem;

  // Page images go to a folder of this run's own, which goes with whatever
  // the plug-in left in it.
  platform::TempFolder folder = platform::TempFolder::ForThisProcess("orvant-ocr-");
  if (!folder.ok()) return OcrProblem::kDiskFull;
  OcrRun run;
  run.document = &doc;
  run.pages = &pages;
  run.folder = platform::Utf8ToUtf16(folder.path());
  // The first page is drawn while the plug-in is loaded and loads its
  // data, each next one while it reads the one before; the prefetch ends
  // before the folder goes.
  std::optional<OcrPagePrefetch> prefetch;
  try {
    prefetch.emplace(doc, run.folder, pages);
    prefetch->Start(0, grey);
    run.prefetch = &*prefetch;
  } catch (...) {
    // Without a thread every page is drawn when it is asked for.
  }
  const RunDocumentFn runDocument = LoadRunDocument(plugin->library, doc, &problem);
  if (!runDocument) return problem;

  const std::optional<std::u16string>& author = doc.GetInfo(kInfoAuthor);
  const std::optional<std::u16string>& title = doc.GetInfo(kInfoTitle);
  DocumentParams params;
  std::memset(&params, 0, sizeof params);
  params.outputPath = outputPath.c_str();
  params.firstPage = 0;
  params.endPage = static_cast<std::int32_t>(pages.size());
  params.format = OcrFormatNumberFor(static_cast<sink::OutputFormat>(doc.GetOutputType()));
  params.callbackContext = &run;
  params.progress = &OcrProgressThunk;
  params.pageImage = &RenderPageForOcr;
  params.libDir = libDir.c_str();
  params.sourcePath = doc.GetInputPath().c_str();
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
  if (const ConversionContext* context = doc.GetConversionContext(); context && context->notice)
    for (const int page : run.pagesGivenUp)
      context->notice(page, "the page took too long to draw; it was left out of the recognised text");
  if (result == 0) {
    CountRunStatistics(doc, params);
    return OcrProblem::kNone;
  }
  doc.CountStatistic("ocr.failed");
  if (params.timedOut) doc.CountStatistic("ocr.timedOut");
  if (params.poorPage) doc.CountStatistic("ocr.poorPage");
  return ProblemOfFailedRun(result, run, params, outputPath, libDir);
}

bool IsScannedDocument(const PDFDocument& doc) {
  return FromScannerWithoutText(doc) || OnlyEmptyOrImagePages(doc, layout::kFullPageImageCounter);
}

bool IsImageScannedDocument(const PDFDocument& doc) {
  return FromScannerWithoutText(doc) || OnlyEmptyOrImagePages(doc, layout::kGreyPageImageCounter);
}

}  // namespace engine
