// The conversion driver: page list, writer document, one analysed and
// emitted page at a time, progress and stop, and the OCR fallback for
// documents without usable text.
#include "engine/conversion_driver.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include <cstdlib>
#include <memory>
#include <thread>

#include "pagemodel/page_model_document.h"
#include "engine/annotation_hooks.h"
#include "engine/image_hooks.h"
#include "engine/windows_fonts.h"
#include "page_analysis_pool.h"
#include "platform/text_codec.h"
#include "writers/epub_writer.h"
#include "writers/mobi_writer.h"

namespace engine {

using namespace pagemodel;

namespace {

// A new empty file beside target, "." + its name + a unique part, with
// target's extension; empty when none can be made.
std::string MakeStagingPath(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  // Created with the usual permissions, as the output would be.
  static std::atomic<unsigned> sequence{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char unique[40];
    std::snprintf(unique, sizeof unique, ".%ld.%u", static_cast<long>(getpid()), sequence++);
    const std::string path = folder + "." + name + unique + extension;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

std::vector<std::uint8_t> BuildPageMask(int pageCount, int rangeCount, const PageRange* ranges) {
  if (pageCount <= 0) return {};
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(pageCount), 0);
  for (int i = 0; ranges && i < rangeCount; ++i) {
    const int first = std::max(ranges[i].first, 1);
    const int last = ranges[i].last <= 0 || ranges[i].last > pageCount ? pageCount : ranges[i].last;
    for (int p = first; p <= last; ++p) mask[static_cast<std::size_t>(p - 1)] = 1;
  }
  return mask;
}

std::vector<int> BuildPageList(int pageCount, int rangeCount, const PageRange* ranges) {
  const std::vector<std::uint8_t> mask = BuildPageMask(pageCount, rangeCount, ranges);
  std::vector<int> pages;
  for (std::size_t i = 0; i < mask.size(); ++i)
    if (mask[i]) pages.push_back(static_cast<int>(i));
  return pages;
}

Margins DefaultMargins(int outputType, int layoutMode) {
  Margins m;
  m.left = outputType == kOutputEpub || outputType == kOutputMobi ? 2834 : 1417;
  m.top = 1417;
  m.right = layoutMode == 1 ? 1417 : 720;
  m.bottom = 1417;
  return m;
}

DocumentConverter::DocumentConverter(PDFDocument& document, ConversionHooks hooks)
    : document_(document), hooks_(std::move(hooks)) {
  InstallImageHooks(&hooks_);
  InstallAnnotationHooks(&hooks_);
}

void DocumentConverter::SetAnalysisThreads(int count) {
  if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
  analysisThreads_ = std::clamp(count, 1, kMostAnalysisThreads);
}

const ConversionContext& DocumentConverter::Context() const {
  static const ConversionContext kNone;
  return context_ ? *context_ : kNone;
}

bool DocumentConverter::ConvertToEpub(const std::u16string& outputPath, int rangeCount, const PageRange* ranges) {
  document_.SetOutputType(kOutputEpub);
  EpubWriter writer;
  writer.SetClock(Context().clock);
  writer.SetGuidSource(Context().newGuid);
  return ConvertDocument(&writer, outputPath, rangeCount, ranges);
}

bool DocumentConverter::ConvertToMobi(const std::u16string& outputPath, int rangeCount, const PageRange* ranges) {
  document_.SetOutputType(kOutputMobi);
  MobiWriter writer;
  writer.SetClock(Context().clock);
  return ConvertDocument(&writer, outputPath, rangeCount, ranges);
}

bool DocumentConverter::ConvertDocument(MSWordWriter* writer, const std::u16string& outputPath, int rangeCount,
                                        const PageRange* ranges) {
  PDFDocument& doc = document_;
  analysedPages_ = 0;
  if (!writer || !doc.IsOpen() || doc.GetPageCount() <= 0) return false;
  const std::vector<int> pages = BuildPageList(doc.GetPageCount(), rangeCount, ranges);
  if (pages.empty()) return false;
  const int total = static_cast<int>(pages.size());
  if (!doc.ReportProgress(0, total, 0)) return false;

  doc.ResetStatistics();
  // Links to a page lead to its place in this book while it is made.
  doc.SetBookPages(pages);
  struct BookPagesReset {
    PDFDocument& doc;
    ~BookPagesReset() { doc.SetBookPages({}); }
  } bookPagesReset{doc};
  const ConversionOptions& options = doc.GetConversionOptions();

  if (options.ocrMode == 1) {
    if (!hooks_.runOcr) return false;
    return hooks_.runOcr(outputPath, pages, (options.optionBits & kOptionGreyscale) != 0);
  }

  doc.CountStatistic("pages.toConvert", total);
  // The writer builds the book under a private name beside the output; only
  // a finished book replaces the output, so a stop or a failure leaves
  // whatever was there before.
  const std::string target = platform::Utf16ToUtf8(outputPath);
  const std::string staging = MakeStagingPath(target);
  if (staging.empty()) return false;
  struct StagingGuard {
    std::string path;
    ~StagingGuard() {
      if (!path.empty()) std::remove(path.c_str());
    }
  } guard{staging};
  const std::u16string stagingPath = platform::Utf8ToUtf16(staging);
  if (!writer->BeginDocument(stagingPath.c_str(), options.optionBits)) return false;
  if (const auto& title = doc.GetInfo(kInfoTitle)) writer->SetTitle(title->c_str());
  if (const auto& subject = doc.GetInfo(kInfoSubject)) writer->SetSubject(subject->c_str());
  if (const auto& author = doc.GetInfo(kInfoAuthor)) writer->SetAuthor(author->c_str());
  if (const auto& keywords = doc.GetInfo(kInfoKeywords)) writer->SetKeywords(keywords->c_str());
  writer->SetCreator(Context().creator.c_str());
  // Text is measured in installed faces (line fitting, the paragraph wrap
  // test); the list is built once per process.
  EnumerateWindowsFonts();

  // A stop request ends the writer's document without a book: the writer
  // leaves nothing at the output path then.
  auto abandon = [&](bool ended) {
    if (!ended) writer->EndDocument();
    return false;
  };
  if (!doc.ReportProgress(0, total, 0)) return abandon(false);

  EmitterSettings settings;
  settings.outputType = doc.GetOutputType();
  settings.optionBits = options.optionBits;
  settings.imageData = hooks_.imageData;
  const Margins defaults = DefaultMargins(doc.GetOutputType(), options.layoutMode);
  // With more than one thread, helper threads analyse the pages and this
  // thread emits them; otherwise this thread does both.
  const int threads = std::min(analysisThreads_, total);
  PageAnalysisPool analysis(*this, doc, hooks_, pages, defaults, threads > 1 ? threads : 0);
  bool ended = false;
  bool written = false;
  for (int n = 1; n <= total; ++n) {
    const bool last = n == total;
    const AnalysedPage analysed = analysis.Take(n - 1);
    if (analysed.analysed) ++analysedPages_;
    const Margins& margins = analysed.margins;
    if (analysed.width > 0 && analysed.height > 0) {
      writer->BeginPage(analysed.width, analysed.height, margins.left, margins.top, margins.right, margins.bottom);
      if (analysed.analysed) {
        PDFObjectDomain& page = analysed.document->GetPageDomain();
        int singleLine = 0;
        doc.CountStatistic("domains.lines", page.CountSubdomains(&singleLine));
        doc.CountStatistic("domains.singleLine", singleLine);
        settings.pageScale = analysed.pageScale;
        PageModelEmitter emitter(writer, settings);
        const RECT content{margins.left, margins.top, analysed.width - margins.right,
                           analysed.height - margins.bottom};
        emitter.EmitDomain(&page, false, false, &content, false);
      }
      writer->EndPage(last);
    }
    analysis.Release(n - 1);
    if (last) {
      writerVerdict_ = writer->IsWithinLimits();
      doc.SetWithinLimits(writerVerdict_);
      written = writer->EndDocument();
      ended = true;
    }
    if (!doc.ReportProgress(n, total, 0)) return abandon(ended);
  }
  analysis.AddHelperStatistics(doc);
  doc.ClearPageData();
  // The writer could not make the book: the conversion failed.
  if (!written || !ReplaceFileAtomically(staging, target)) return false;
  guard.path.clear();

  if (options.ocrMode == 0) {
    const bool scanned = hooks_.isScannedDocument && hooks_.isScannedDocument();
    if (analysedPages_ == 0 || scanned) OcrFallback(outputPath, pages);
  }
  return true;
}

bool DocumentConverter::OcrFallback(const std::u16string& outputPath, const std::vector<int>& pages) {
  if (!hooks_.runOcr) return false;
  PDFDocument& doc = document_;
  const bool grey = (hooks_.isImageScannedDocument && hooks_.isImageScannedDocument()) ||
                    (doc.GetConversionOptions().optionBits & kOptionGreyscale) != 0;
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp && *tmp ? tmp : "/tmp";
  doc.CountStatistic("ocr.runs");
  std::string name = folder + "/TmpXXXXXX";
  const int fd = mkstemp(name.data());
  // Without a temporary name the plug-in has nowhere to write: the
  // writer's output stands.
  if (fd < 0) return false;
  close(fd);
  if (!hooks_.runOcr(platform::Utf8ToUtf16(name), pages, grey)) {
    std::remove(name.c_str());
    return false;
  }
  return ReplaceFileAtomically(name, platform::Utf16ToUtf8(outputPath));
}

}  // namespace engine
