// The conversion driver: page list, writer document, one analysed and
// emitted page at a time, progress and stop, and the OCR fallback for
// documents without usable text.
#include "conversion/conversion_driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "conversion/conversion_failure.h"
#include "conversion/page_analysis_pool.h"
#include "document/document_statistics.h"
#include "fonts/windows_fonts.h"
#include "layout/frames_and_fills.h"
#include "output/debug_overlay.h"
#include "pagemodel/page_model_document.h"
#include "pdfl/cos.h"
#include "pdfl/document.h"
#include "platform/files.h"
#include "platform/system_info.h"
#include "platform/text_codec.h"
#include "plugin/ocr_bridge.h"
#include "writers/epub_writer.h"
#include "writers/mobi_writer.h"

namespace engine {

using pagemodel::PDFObjectDomain;
using pagemodel::RECT;
using pagemodel::kOutputEpub;
using pagemodel::kOutputMobi;

namespace {

// How many of `wanted` helpers the memory allows. Each analyses on a copy
// of the document, and a copy holds every object of the file once its
// pages are walked (a few kilobytes each as the PDF layer keeps them) and
// the pages being worked on: the copies may take a quarter of the memory
// that is free, so a book of many objects gets fewer helpers on a small
// machine.
int HelpersWithinMemory(PDFDocument& doc, int wanted) {
  platform::MemoryStatus memory;
  if (wanted <= 0 || !platform::GetMemoryStatus(&memory) || memory.available_physical == 0) return wanted;
  constexpr std::uint64_t kBytesPerObject = 4096, kPageBytes = 8u << 20;
  const ASInt32 count = CosDocGetObjCount(PDDocGetCosDoc(doc.GetPDDoc()));
  const std::uint64_t objects = static_cast<std::uint64_t>(std::max<ASInt32>(0, count));
  const std::uint64_t copy = objects * kBytesPerObject + kPageBytes;
  const std::uint64_t fit = memory.available_physical / 4 / copy;
  return static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(wanted), fit));
}

}  // namespace

Margins DefaultMargins(int outputType, int layoutMode) {
  Margins m;
  m.left = outputType == kOutputEpub || outputType == kOutputMobi ? 2834 : 1417;
  m.top = 1417;
  m.right = layoutMode == 1 ? 1417 : 720;
  m.bottom = 1417;
  return m;
}

DocumentConverter::DocumentConverter(PDFDocument& document, ConversionSeams seams)
    : document_(document), seams_(std::move(seams)), analyzer_(document_, seams_.pagePlaced) {}

void DocumentConverter::SetAnalysisThreads(int count) {
  if (count <= 0) count = platform::GetProcessorCount();
  analysisThreads_ = std::clamp(count, 1, kMostAnalysisThreads);
}

const ConversionContext& DocumentConverter::Context() const {
  static const ConversionContext kNone;
  return context_ ? *context_ : kNone;
}

bool DocumentConverter::Convert(sink::OutputFormat format, const std::u16string& outputPath, int rangeCount,
                                const PageRange* ranges) {
  ocrProblem_ = OcrProblem::kNone;
  glyphOcrProblem_ = OcrProblem::kNone;
  ocrRead_ = false;
  failure_ = Failure::kNone;
  bool ok = false;
  try {
    ok = ConvertFormat(format, outputPath, rangeCount, ranges);
  } catch (const std::bad_alloc&) {
    // Whatever was being built is unwound; the output stays as it was.
    document_.ClearPageData();
    failure_ = Failure::kOutOfMemory;
  }
  if (ok) {
    TellGlyphOcrProblem();
    return true;
  }
  // Whatever went wrong while the input was rewritten under the reading
  // came from that; a failure never goes without its reason.
  if (failure_ != Failure::kStopped && document_.InputChanged()) failure_ = Failure::kInputChanged;
  if (failure_ == Failure::kNone) failure_ = Context().StopRequested() ? Failure::kStopped : Failure::kWriteFailed;
  return false;
}

void DocumentConverter::TellGlyphOcrProblem() {
  glyphOcrProblem_ = document_.TakeGlyphOcrProblem();
  if (glyphOcrProblem_ != OcrProblem::kNone && Context().notice)
    Context().notice(0, std::string("characters the fonts do not name could not be identified: ") +
                            OcrProblemText(glyphOcrProblem_));
}

bool DocumentConverter::ConvertFormat(sink::OutputFormat format, const std::u16string& outputPath, int rangeCount,
                                      const PageRange* ranges) {
  switch (format) {
    case sink::kOutputEpub:
      return ConvertToEpub(outputPath, rangeCount, ranges);
    case sink::kOutputMobi:
      return ConvertToMobi(outputPath, rangeCount, ranges);
    case sink::kOutputRtf:
      return ConvertToRtf(outputPath, rangeCount, ranges);
    case sink::kOutputText:
      return ConvertToText(outputPath, rangeCount, ranges);
    case sink::kOutputHtml:
      return ConvertToHtml(outputPath, rangeCount, ranges, false, false);
    case sink::kOutputWord:
      return ConvertToDoc(outputPath, rangeCount, ranges);
    case sink::kOutputSpreadsheet:
      return ConvertToXls(outputPath, rangeCount, ranges);
    default:
      failure_ = Failure::kNoPages;
      return false;
  }
}

bool DocumentConverter::InputIntact() {
  if (!document_.InputChanged()) return true;
  failure_ = Failure::kInputChanged;
  return false;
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
  failure_ = Failure::kNone;
  bool ok = false;
  try {
    ok = ConvertChecked(writer, outputPath, rangeCount, ranges);
  } catch (const std::bad_alloc&) {
    // Whatever was being built is unwound; the output stays as it was.
    document_.ClearPageData();
    failure_ = Failure::kOutOfMemory;
    return false;
  }
  if (!ok && failure_ == Failure::kNone) failure_ = Context().StopRequested() ? Failure::kStopped : Failure::kWriteFailed;
  if (ok) failure_ = Failure::kNone;
  return ok;
}

bool DocumentConverter::ConvertChecked(MSWordWriter* writer, const std::u16string& outputPath, int rangeCount,
                                       const PageRange* ranges) {
  PDFDocument& doc = document_;
  analysedPages_ = 0;
  if (!writer || !doc.IsOpen() || doc.GetPageCount() <= 0) {
    failure_ = Failure::kNoPages;
    return false;
  }
  const std::vector<int> pages = BuildPageList(doc.GetPageCount(), rangeCount, ranges);
  if (pages.empty()) {
    failure_ = Failure::kNoPages;
    return false;
  }
  const int total = static_cast<int>(pages.size());
  // A limit of the format is told before the first page, not after the last.
  if (writer->GetMostPages() > 0 && total > writer->GetMostPages()) {
    failure_ = Failure::kTooManyPages;
    return false;
  }
  if (!doc.ReportProgress(0, total, 0)) {
    failure_ = Failure::kStopped;
    return false;
  }

  doc.ResetStatistics();
  // Links to a page lead to its place in this book while it is made.
  doc.SetBookPages(pages);
  struct BookPagesReset {
    PDFDocument& doc;
    ~BookPagesReset() { doc.SetBookPages({}); }
  } bookPagesReset{doc};
  const ConversionOptions& options = doc.GetConversionOptions();

  const std::string target = platform::Utf16ToPath(outputPath);
  // What can fail the book at its end is looked at before its first page.
  failure_ = CheckOutput(target, platform::Utf16ToPath(doc.GetInputPath()));
  if (failure_ != Failure::kNone) return false;
  // Unfinished books of converters killed outright go now.
  platform::RemoveOrphanedStaging(target);
  if (options.ocrMode == 1) {
    if (RunOcr(outputPath, pages, (options.optionBits & kOptionGreyscale) != 0)) return true;
    if (failure_ == Failure::kNone) failure_ = Context().StopRequested() ? Failure::kStopped : Failure::kOcrFailed;
    return false;
  }

  doc.CountStatistic(kPagesToConvertCounter, total);
  // The writer builds the book in a hidden folder beside the output, under
  // the output's own name (a Mobi book is named after its file); only a
  // finished book replaces the output, so a stop or a failure leaves
  // whatever was there before, and nothing else.
  platform::AtomicFileWriter book(target, /*keepName=*/true);
  if (!book.ok()) {
    failure_ = FailureOfError(book.error());
    return false;
  }
  const std::u16string stagingPath = platform::PathToUtf16(book.temp_path());
  if (!writer->BeginDocument(stagingPath.c_str(), options.optionBits)) return false;
  if (const auto& title = doc.GetInfo(kInfoTitle)) writer->SetTitle(title->c_str());
  if (const auto& subject = doc.GetInfo(kInfoSubject)) writer->SetSubject(subject->c_str());
  if (const auto& author = doc.GetInfo(kInfoAuthor)) writer->SetAuthor(author->c_str());
  if (const auto& keywords = doc.GetInfo(kInfoKeywords)) writer->SetKeywords(keywords->c_str());
  writer->SetCreator(Context().creator.c_str());
  // Text is measured in installed faces (line fitting, the paragraph wrap
  // test); the list is built once per process, below, while the helpers
  // read the first pages. A page that needs it first builds it or waits.
  EnumerateWindowsFontsOnFirstUse();

  // However the conversion ends (a stop, a failure, an exception), the
  // writer's document is ended before the temporary book is removed, so the
  // writer writes nothing after that.
  struct WriterEnd {
    MSWordWriter* writer;
    bool ended = false;
    ~WriterEnd() {
      if (!ended) writer->EndDocument();
    }
  } writerEnd{writer};
  if (!doc.ReportProgress(0, total, 0)) {
    failure_ = Failure::kStopped;
    return false;
  }

  EmitterSettings settings;
  settings.outputType = doc.GetOutputType();
  settings.optionBits = options.optionBits;
  settings.imageData = GetEncodedImage;
  const Margins defaults = DefaultMargins(doc.GetOutputType(), options.layoutMode);
  // With more than one thread, helper threads analyse pages beside this
  // one, which emits them in order.
  const int threads = std::min(analysisThreads_, total);
  PageAnalysisPool analysis(analyzer_, doc, seams_.pagePlaced, pages, defaults, HelpersWithinMemory(doc, threads - 1), settings);
  EnumerateWindowsFonts();
  bool written = false;
  int writeError = 0;
  std::size_t lettersFound = 0, lettersWritten = 0;
  std::vector<int> writerPages;
  for (int n = 1; n <= total; ++n) {
    const bool last = n == total;
    const AnalysedPage analysed = analysis.Take(n - 1);
    if (analysed.analysed) ++analysedPages_;
    const int pdfPage = pages[static_cast<std::size_t>(n - 1)] + 1;
    if (Context().notice) {
      for (const std::string& note : analysed.notes) Context().notice(pdfPage, note);
      if (analysed.width <= 0 || analysed.height <= 0) Context().notice(pdfPage, "the page box has no size; the page was left out");
    }
    const Margins& margins = analysed.margins;
    if (analysed.width > 0 && analysed.height > 0) {
      writer->BeginPage(analysed.width, analysed.height, margins.left, margins.top, margins.right, margins.bottom);
      writerPages.push_back(pdfPage);
      if (analysed.analysed) {
        PDFObjectDomain& page = analysed.document->GetPageDomain();
        int singleLine = 0;
        doc.CountStatistic(kLineDomainCounter, page.CountSubdomains(&singleLine));
        doc.CountStatistic(kSingleLineDomainCounter, singleLine);
        doc.CountStatistic(kTableCounter, layout::CountTables(page));
        settings.pageScale = analysed.pageScale;
        settings.prepared = analysed.pictures;
        PageModelEmitter emitter(writer, settings);
        const RECT content{margins.left, margins.top, analysed.width - margins.right, analysed.height - margins.bottom};
        const std::size_t letters = PageModelEmitter::CountLetters(page);
        emitter.EmitDomain(&page, false, false, &content, false);
        if (options.debug.contentOutline) {
          const pagemodel::POINT outline[4] = {
              {content.left, content.top}, {content.right, content.top}, {content.right, content.bottom},
              {content.left, content.bottom}};
          DrawHighlightQuad(writer, outline, 0x0080FF);
        }
        if (options.debug.Any()) DrawDebugOverlay(writer, &page, options.debug);
        // Text the page holds and the output lost is never a quiet success.
        lettersFound += letters;
        lettersWritten += emitter.LettersWritten();
        if (letters > 0 && emitter.LettersWritten() == 0 && Context().notice)
          Context().notice(pdfPage, "the page's text could not be written into the output");
      }
      writer->EndPage(last);
      TellWriterNotices(writer, writerPages);
    }
    analysis.Release(n - 1);
    if (last) {
      writerVerdict_ = writer->IsWithinLimits();
      // The errno of a failed write survives the writer's cleaning up
      // (removing a partial file frees the room that told a full disk).
      errno = 0;
      written = writer->EndDocument();
      writeError = errno;
      writerEnd.ended = true;
      TellWriterNotices(writer, writerPages);
    }
    if (!doc.ReportProgress(n, total, 0)) {
      failure_ = Failure::kStopped;
      return false;
    }
  }
  analysis.AddHelperStatistics(doc);
  doc.ClearPageData();
  // A book of pages read from different versions of the file is not the
  // user's document: the old output stays.
  if (!InputIntact()) return false;
  if (lettersFound > 0 && lettersWritten == 0) {
    failure_ = Failure::kTextLost;
    return false;
  }
  // The writer could not make the book: the conversion failed.
  if (!written) {
    failure_ = WriterFailure(writeError, target);
    return false;
  }
  if (!book.Commit()) {
    failure_ = FailureOfError(book.error());
    return false;
  }

  if (options.ocrMode == 0) {
    if (analysedPages_ == 0 || IsScanned()) OcrFallback(outputPath, pages);
  }
  return true;
}

bool DocumentConverter::OcrFallback(const std::u16string& outputPath, const std::vector<int>& pages) {
  PDFDocument& doc = document_;
  const bool grey = IsImageScanned() || (doc.GetConversionOptions().optionBits & kOptionGreyscale) != 0;
  doc.CountStatistic("ocr.runs");
  // When the plug-in fails, the writer's book stands.
  return RunOcr(outputPath, pages, grey);
}

bool DocumentConverter::RunOcr(const std::u16string& outputPath, const std::vector<int>& pages, bool grey) {
  // The plug-in writes its book to a temporary file of the output's name;
  // only a book it finished replaces the output.
  platform::AtomicFileWriter book(platform::Utf16ToPath(outputPath), /*keepName=*/true);
  OcrProblem problem = OcrProblem::kNone;
  if (!book.ok()) {
    problem = FailureOfError(book.error()) == Failure::kDiskFull ? OcrProblem::kDiskFull : OcrProblem::kExport;
  } else {
    const std::u16string staging = platform::PathToUtf16(book.temp_path());
    if (seams_.runOcr) problem = seams_.runOcr(staging, pages, grey) ? OcrProblem::kNone : OcrProblem::kRecognition;
    else problem = RunOcrOnDocument(document_, staging, pages, grey);
    if (problem == OcrProblem::kNone && !book.Commit())
      problem = FailureOfError(book.error()) == Failure::kDiskFull ? OcrProblem::kDiskFull : OcrProblem::kExport;
  }
  // A stop is the user's doing, not the OCR's.
  ocrRead_ = problem == OcrProblem::kNone;
  if (problem == OcrProblem::kNone || Context().StopRequested()) return problem == OcrProblem::kNone;
  TellOcrProblem(problem);
  return false;
}

void DocumentConverter::TellWriterNotices(MSWordWriter* writer, const std::vector<int>& pdfPages) {
  for (const MSWordWriter::Notice& notice : writer->TakeNotices()) {
    const bool known = notice.page >= 1 && notice.page <= static_cast<int>(pdfPages.size());
    const int page = known ? pdfPages[static_cast<std::size_t>(notice.page - 1)] : 0;
    if (Context().notice) Context().notice(page, notice.what);
  }
}

void DocumentConverter::TellOcrProblem(OcrProblem problem) {
  ocrProblem_ = problem;
  if (Context().notice)
    Context().notice(0, std::string("the scanned pages' text is not in the output: ") + OcrProblemText(problem));
}

bool DocumentConverter::BeginWithoutOcrRoad(int pages) {
  if (document_.GetConversionOptions().ocrMode == 1) {
    TellOcrProblem(OcrProblem::kNoOcrForFormat);
    failure_ = Failure::kOcrFailed;
    return false;
  }
  document_.ResetStatistics();
  document_.CountStatistic(kPagesToConvertCounter, pages);
  return true;
}

void DocumentConverter::CountPageLines(PDFObjectDomain& page) {
  int singleLine = 0;
  document_.CountStatistic(kLineDomainCounter, page.CountSubdomains(&singleLine));
}

void DocumentConverter::EndWithoutOcrRoad() {
  if (document_.GetConversionOptions().ocrMode == 0 && (analysedPages_ == 0 || IsScanned()))
    TellOcrProblem(OcrProblem::kNoOcrForFormat);
}

bool DocumentConverter::IsScanned() {
  return seams_.isScannedDocument ? seams_.isScannedDocument() : IsScannedDocument(document_);
}

bool DocumentConverter::IsImageScanned() {
  return seams_.isImageScannedDocument ? seams_.isImageScannedDocument() : IsImageScannedDocument(document_);
}

}  // namespace engine
