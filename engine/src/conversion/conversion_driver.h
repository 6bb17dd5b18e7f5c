// Converting the open document into one output file: the entry points per
// output format and the driver that analyses and emits every selected page
// through one writer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/page_ranges.h"
#include "conversion/page_analysis.h"
#include "document/pdf_document.h"
#include "output/page_model_emitter.h"
#include "pdfl/fixed.h"
#include "pdfl/page.h"
#include "sink/msword_writer.h"

namespace engine {

// Where tests stand in for a step of the conversion; a seam left empty
// takes the real step.
struct ConversionSeams {
  // The OCR plug-in writing the pages to outputPath, and the two tests of a
  // scanned document.
  std::function<bool(const std::u16string& outputPath, const std::vector<int>& pages, bool grey)> runOcr;
  std::function<bool()> isScannedDocument;
  std::function<bool()> isImageScannedDocument;
  // Shown each page's objects once they are placed on the page, before the
  // page's own passes; it may throw as running out of memory does.
  std::function<void(const pagemodel::PDFObjectDomain& page)> pagePlaced;
};

// The default margins of a page of an output.
Margins DefaultMargins(int outputType, int layoutMode);

class DocumentConverter {
 public:
  explicit DocumentConverter(PDFDocument& document, ConversionSeams seams = {});

  // The caller's context: the book's creator, clock and GUIDs (null: an
  // empty one). The context outlives the conversions.
  void SetContext(const ConversionContext* context) { context_ = context; }

  // The format's conversion below; false for a format without one.
  bool Convert(sink::OutputFormat format, const std::u16string& outputPath, int rangeCount, const PageRange* ranges);

  // Set the output type and convert with the format's writer.
  bool ConvertToEpub(const std::u16string& outputPath, int rangeCount, const PageRange* ranges);
  bool ConvertToMobi(const std::u16string& outputPath, int rangeCount, const PageRange* ranges);
  bool ConvertToDoc(const std::u16string& outputPath, int rangeCount, const PageRange* ranges);
  bool ConvertToXls(const std::u16string& outputPath, int rangeCount, const PageRange* ranges);
  // True when the output was written (by the writer or the OCR plug-in);
  // false when nothing could be converted, the writer failed or the caller
  // asked to stop (then no output is left behind).
  bool ConvertDocument(MSWordWriter* writer, const std::u16string& outputPath, int rangeCount, const PageRange* ranges);

  // RTF through the RTF writer; plain text (UTF-16LE, a form feed between
  // pages) and absolutely positioned HTML (one file, or one per page named
  // with the page's number before the extension) through drivers of their
  // own. Each output is committed whole or not at all.
  bool ConvertToRtf(const std::u16string& outputPath, int rangeCount, const PageRange* ranges);
  bool ConvertToText(const std::u16string& outputPath, int rangeCount, const PageRange* ranges);
  bool ConvertToHtml(const std::u16string& outputPath, int rangeCount, const PageRange* ranges, bool filePerPage,
                     bool rasterize);

  // How many pages a conversion analyses at once. Beyond the calling thread,
  // each page is read on a thread of its own from a copy of the document
  // opened there; the pages still reach the writer one by one in book
  // order, and the book is the same whatever the count. 1 (the default)
  // analyses every page on the calling thread; 0 or less takes the
  // machine's processor count. At most kMostAnalysisThreads, a bound on
  // a count asked for by mistake: each thread costs the memory of its
  // document copy.
  void SetAnalysisThreads(int count);
  static constexpr int kMostAnalysisThreads = 64;

  // Why the last conversion failed; kNone when it did not.
  Failure GetLastFailure() const { return failure_; }
  // Why the last conversion's scanned pages lack their text (see
  // ConversionDocument::GetOcrProblem).
  OcrProblem GetOcrProblem() const { return ocrProblem_; }
  // Why glyphs the fonts do not name went unidentified (see
  // ConversionDocument::GetGlyphOcrProblem).
  OcrProblem GetGlyphOcrProblem() const { return glyphOcrProblem_; }
  // Whether the last conversion's output is the OCR's reading of its pages.
  bool WasReadByOcr() const { return ocrRead_; }

  // Pages the last conversion analysed.
  int GetAnalysedPageCount() const { return analysedPages_; }
  // The writer's limits verdict of the last conversion.
  bool GetWriterVerdict() const { return writerVerdict_; }

 private:
  // False, with the reason, when the input changed since it was opened.
  bool InputIntact();
  bool ConvertChecked(MSWordWriter* writer, const std::u16string& outputPath, int rangeCount, const PageRange* ranges);
  bool OcrFallback(const std::u16string& outputPath, const std::vector<int>& pages);
  // The seams' answers, or the real ones.
  bool RunOcr(const std::u16string& outputPath, const std::vector<int>& pages, bool grey);
  // For the outputs without an OCR road (plain text, HTML): in mode always
  // the conversion fails at once, saying why (false); else the page counts
  // of the scanned-document test start.
  bool BeginWithoutOcrRoad(int pages);
  // The page's text lines for the scanned-document test.
  void CountPageLines(pagemodel::PDFObjectDomain& page);
  // Says in a notice that the pages looked scanned and the output has none
  // of their text.
  void EndWithoutOcrRoad();
  // Says in a notice that the scanned pages' text is not in the output, and
  // why.
  void TellOcrProblem(OcrProblem problem);
  // What the writer left out of the book, for the user: `pdfPages` holds
  // the PDF page (1-based) of each page the writer was given.
  void TellWriterNotices(MSWordWriter* writer, const std::vector<int>& pdfPages);
  // Once per conversion: the plug-in could not identify the glyphs the
  // fonts do not name.
  void TellGlyphOcrProblem();
  bool ConvertFormat(sink::OutputFormat format, const std::u16string& outputPath, int rangeCount,
                     const PageRange* ranges);
  bool IsScanned();
  bool IsImageScanned();

  const ConversionContext& Context() const;

  PDFDocument& document_;
  ConversionSeams seams_;
  const ConversionContext* context_ = nullptr;
  PageAnalyzer analyzer_;
  int analysisThreads_ = 1;
  int analysedPages_ = 0;
  bool writerVerdict_ = true;
  Failure failure_ = Failure::kNone;
  OcrProblem ocrProblem_ = OcrProblem::kNone;
  OcrProblem glyphOcrProblem_ = OcrProblem::kNone;
  bool ocrRead_ = false;
};

}  // namespace engine
