// Converting the open document into one output file: the entry points per
// output format, the driver that analyses and emits every selected page
// through one writer, and the page analysis that turns a PDF page into its
// analysed page model.
//
// Steps that other parts of the document supply (page box and crop area,
// clipping, image passes, raster fallback, form fonts, annotations, the
// image records and the OCR plug-in) come in through ConversionHooks; a
// step without a hook is skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/page_model_emitter.h"
#include "engine/pdf_document.h"
#include "pdfl/fixed.h"
#include "pdfl/page.h"
#include "sink/msword_writer.h"

namespace engine {

// Left, top, right, bottom, in twips.
struct Margins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// What one page analysis leaves in the document's hands.
struct PageGeometry {
  ASFixedMatrix pageMatrix{};  // the turned PDF space to y-down twips
  ASFixedMatrix fullMatrix{};  // what the content walk places elements with
  ASFixedMatrix turnMatrix{};  // identity unless the page was turned
  ASFixedRect pageBox{};       // the transformed page box
  double pageScale = 1.0;
  int width = 11520, height = 15840;
};

struct ConversionHooks {
  // Page analysis steps, run on the page domain at their places.
  std::function<void(PDFDocument&, const PageGeometry&)> applyPageBox;
  std::function<void(PDFDocument&, const PageGeometry&)> applyCropArea;
  std::function<void(PDFDocument&, const PageGeometry&)> normalizePageImages;
  std::function<void(PDFDocument&, const PageGeometry&)> applyClipping;
  std::function<void(PDFDocument&, pagemodel::PDFObjectDomain&)> mergeAdjacentImages;
  std::function<void(PDFDocument&, int pageIndex, const PageGeometry&, Margins* margins, const Margins* defaults)>
      rasterFallback;
  // After the content walk, with the page still acquired.
  std::function<void(PDFDocument&, PDPage)> registerFormFonts;
  std::function<void(PDFDocument&, PDPage, const PageGeometry&)> readAnnotations;
  // The encoded pixels of placed images.
  ImageDataSource imageData;
  // The OCR plug-in: writes the pages to outputPath; and the scanned tests.
  std::function<bool(const std::u16string& outputPath, const std::vector<int>& pages, bool grey)> runOcr;
  std::function<bool()> isScannedDocument;
  std::function<bool()> isImageScannedDocument;
};

// Document counters the driver raises in a conversion; the scanned-document
// tests read them back.
constexpr const char* kPagesToConvertCounter = "pages.toConvert";
constexpr const char* kLineDomainCounter = "domains.lines";

// One byte per page, 1 where a range selects it; empty when pageCount < 1.
std::vector<std::uint8_t> BuildPageMask(int pageCount, int rangeCount, const PageRange* ranges);
// The selected 0-based page indexes in page order; empty when none.
std::vector<int> BuildPageList(int pageCount, int rangeCount, const PageRange* ranges);

// The default margins of a page of an output.
Margins DefaultMargins(int outputType, int layoutMode);

class DocumentConverter {
 public:
  explicit DocumentConverter(PDFDocument& document, ConversionHooks hooks = {});

  // The caller's context: the book's creator, clock and GUIDs (null: an
  // empty one). The context outlives the conversions.
  void SetContext(const ConversionContext* context) { context_ = context; }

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

  // Rebuilds one page as an analysed page model in the document's page
  // domain. Width and height are written even on failure. Without both
  // margin pointers no margins, page fitting or paragraphs are made.
  bool AnalyzePage(int pageIndex, int* width, int* height, const Margins* defaults, Margins* margins);
  const PageGeometry& GetPageGeometry() const { return geometry_; }

  // What the page analyses since the last call left out of their pages (a
  // damaged content, text outside the page box...), for the user.
  std::vector<std::string> TakePageNotes() { return std::move(pageNotes_); }
  // Why the last conversion failed; kNone when it did not.
  Failure GetLastFailure() const { return failure_; }

  // Pages the last conversion analysed.
  int GetAnalysedPageCount() const { return analysedPages_; }
  // The writer's limits verdict of the last conversion.
  bool GetWriterVerdict() const { return writerVerdict_; }

 private:
  bool ConvertChecked(MSWordWriter* writer, const std::u16string& outputPath, int rangeCount, const PageRange* ranges);
  bool ReadPage(int pageIndex, int* width, int* height);
  void RunEarlyPasses();
  bool OcrFallback(const std::u16string& outputPath, const std::vector<int>& pages);

  const ConversionContext& Context() const;

  PDFDocument& document_;
  ConversionHooks hooks_;
  const ConversionContext* context_ = nullptr;
  PageGeometry geometry_;
  int analysisThreads_ = 1;
  int analysedPages_ = 0;
  bool writerVerdict_ = true;
  std::vector<std::string> pageNotes_;
  Failure failure_ = Failure::kNone;
};

}  // namespace engine
