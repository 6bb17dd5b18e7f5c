// The converter's PDF document: one open PDF file with its information
// strings, the writers, the option block of a conversion, the caller's
// callbacks, the page domain the content walk fills and the colour
// transforms and fonts of the document.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/color_collector.h"
#include "engine/conversion.h"
#include "engine/image_records.h"
#include "engine/text_font.h"
#include "pagemodel/domain.h"
#include "pagemodel/page_model_document.h"
#include "pagemodel/shape.h"
#include "pagemodel/text_run.h"
#include "pdfl/document.h"
#include "pdfl/pde.h"
#include "platform/win_types.h"
#include "writers/doc_writer.h"
#include "writers/epub_writer.h"
#include "writers/mobi_writer.h"

namespace engine {

// Fills password and answers true to try it; false gives up. After the third
// refused password it is called once more with "ERROR".
using PasswordCallback = bool (*)(std::u16string* password, const char16_t* inputPath, void* userData);
// Kind 0: page progress; kind 1: the OCR plug-in's progress of 1000. False
// asks the conversion to stop.
using ProgressCallback = bool (*)(void* userData, int done, int total, int kind);

enum InfoKey : int {
  kInfoTitle = 0,
  kInfoAuthor,
  kInfoSubject,
  kInfoKeywords,
  kInfoCreator,
  kInfoProducer,
  kInfoCreationDate,
  kInfoModDate,
  kInfoKeyCount,
};

class PDFDocument : public pagemodel::PageModelDocument {
 public:
  PDFDocument();
  ~PDFDocument() override;
  PDFDocument(const PDFDocument&) = delete;
  PDFDocument& operator=(const PDFDocument&) = delete;

  // The OCR plug-in's data folder and library path; none for a plain document.
  // kind 0 asks for whole-document OCR, 1 and 2 for glyphs of Type 3 and
  // embedded fonts.
  virtual bool GetPluginPath(std::u16string* libDir, std::u16string* dllPath, int kind);
  // The plug-in recognises the listed pages (0-based, in book order) and
  // writes outputPath in the format of the output type; true when it did.
  // Never in OCR mode 2.
  bool RunOcrOnDocument(const std::u16string& outputPath, const std::vector<int>& pages, bool grey);
  // Whether the last conversion's pages look scanned: every page was empty
  // or one page-covering image, and not every page was empty; or a
  // scanner's document gave no text line. The second test counts only
  // greyscale page images.
  bool IsScannedDocument() const;
  bool IsImageScannedDocument() const;

  // Closes any open file first. False (and closed) when the file does not
  // open: missing, damaged beyond repair, or no accepted password. The
  // library session must have been started on this thread.
  bool Open(const std::u16string& path);
  // Opens path trying password (UTF-8) when the file asks for one; the
  // password callback is not called.
  bool OpenWithPassword(const std::u16string& path, const std::string& password);
  void Close();
  bool IsOpen() const { return doc_ != nullptr; }
  // Why the last Open failed; kNone after one that succeeded.
  Failure GetOpenFailure() const { return openFailure_; }
  PDDoc GetPDDoc() const { return doc_; }
  // -1 when closed.
  int GetPageCount() const { return pageCount_; }

  // A cleaned copy of an information string; absent when missing or blank.
  std::optional<std::u16string> GetInfoString(const char* key) const;
  const std::optional<std::u16string>& GetInfo(InfoKey key) const { return info_[key]; }
  const std::optional<std::u16string>& GetTitle() const { return info_[kInfoTitle]; }
  const std::optional<std::u16string>& GetAuthor() const { return info_[kInfoAuthor]; }
  void SetTitle(std::optional<std::u16string> title) { info_[kInfoTitle] = std::move(title); }
  void SetAuthor(std::optional<std::u16string> author) { info_[kInfoAuthor] = std::move(author); }

  const std::u16string& GetInputPath() const { return inputPath_; }
  // The path up to and including its last separator, and the file name
  // after it without its last extension.
  const std::u16string& GetInputFolder() const { return inputFolder_; }
  const std::u16string& GetInputBaseName() const { return inputBaseName_; }

  void SetPasswordCallback(PasswordCallback callback, void* userData);
  // The password the open file accepted (UTF-8); empty when none was asked.
  const std::string& GetAcceptedPassword() const { return acceptedPassword_; }
  // Asked by the library while it opens an encrypted file.
  bool RequestPassword(PDDoc doc);
  void SetProgressCallback(ProgressCallback callback, void* userData);
  // The conversion's context, for the document's own questions (null when
  // there is none); it outlives the conversion.
  void SetConversionContext(const ConversionContext* context) { conversionContext_ = context; }
  const ConversionContext* GetConversionContext() const { return conversionContext_; }
  bool ReportProgress(int done, int total, int kind);
  void MuteProgress() { ++progressMute_; }
  void UnmuteProgress() {
    if (progressMute_ > 0) --progressMute_;
  }

  void SetConversionOptions(const ConversionOptions& options);
  const ConversionOptions& GetConversionOptions() const { return options_; }
  // The corners are page points in 16.16 fixed point (the preview's units).
  void SetCropArea(bool enable, const platform::POINT* first, const platform::POINT* second);
  bool GetCropArea(platform::POINT* first, platform::POINT* second) const;
  void SetExportResolution(int dpi) { exportResolution_ = dpi; }
  int GetExportResolution() const { return exportResolution_; }
  void SetExportFlag(bool on) { exportFlag_ = on; }
  bool GetExportFlag() const { return exportFlag_; }
  bool IsWithinLimits() const { return withinLimits_; }
  // HTML output pictures a page's drawings instead of writing them one by one.
  void SetHtmlRasterFallback(bool on) { htmlRasterFallback_ = on; }
  bool GetHtmlRasterFallback() const { return htmlRasterFallback_; }
  // Takes source's conversion options, crop area, output type, export
  // settings and book pages, so that this document converts a page of the
  // same file the way source does.
  void CopyConversionSettings(const PDFDocument& source);
  void SetWithinLimits(bool within) { withinLimits_ = within; }

  // The writers a conversion chooses from; they live as long as the
  // document.
  EpubWriter& GetEpubWriter() { return epubWriter_; }
  MobiWriter& GetMobiWriter() { return mobiWriter_; }
  DocWriter& GetDocWriter() { return docWriter_; }

  // ---- the page being converted -----------------------------------------

  pagemodel::PDFObjectDomain& GetPageDomain() { return pageDomain_; }
  pagemodel::PDFObjectDomain& GetClipDomain() { return clipDomain_; }
  PDFColorTransformCollection& GetColorTransforms() { return colorTransforms_; }
  // The page's image records; ClearPageData frees them.
  ImageRecordStore& GetImageRecords() { return imageRecords_; }
  // The page box in the content walk's space (16.16); a shading without a
  // clip fills it.
  void SetPageBox(const ASFixedRect& box) { pageBox_ = box; }
  const ASFixedRect& GetPageBox() const { return pageBox_; }
  // Where text runs find their fonts. The document's own source reads the
  // font dictionaries; another source (the font collection) may replace it.
  void SetFontSource(TextFontSource* source) { fontSource_ = source; }
  TextFontSource* GetFontSource() const { return fontSource_; }
  // Frees the page's objects, clip containers and fonts.
  void ClearPageData();

  // The PDF page indexes (0-based) the conversion makes into the book, in
  // book order; empty means every page in its own place. Links to a page
  // name its place in the book, where the writers look for it.
  void SetBookPages(std::vector<int> pages) { bookPages_ = std::move(pages); }
  // The book's 0-based place of a PDF page, -1 when the book leaves it out.
  int GetBookPage(int pdfPage) const;

  // The running character number of the page; the page analysis zeroes it.
  void ResetCharacterNumber() { characterNumber_ = 0; }
  int GetCharacterNumber() const { return characterNumber_; }

  // ---- the content walk -------------------------------------------------

  void WalkContent(PDEContent content, const ASFixedMatrix* matrix, ASFixed fillAlpha, ASFixed strokeAlpha,
                   pagemodel::PDFClipContainer* clip, bool opaqueAllowed, int blendMode);
  void WalkFormElement(PDEForm form, const ASFixedMatrix* matrix, const pagemodel::PDFGraphicState* state,
                       ASFixed fillAlpha, ASFixed strokeAlpha, pagemodel::PDFClipContainer* clip, bool opaqueAllowed);
  void AddTextElement(pagemodel::PDFObjectDomain* domain, PDEText text, const ASFixedMatrix* matrix, ASFixed fillAlpha,
                      ASFixed strokeAlpha, pagemodel::PDFClipContainer* clip, bool opaqueAllowed, bool clipText);
  bool AddPathElement(PDEPath path, const ASFixedMatrix* matrix, const pagemodel::PDFGraphicState* state,
                      ASFixed fillAlpha, ASFixed strokeAlpha, bool force, pagemodel::PDFClipContainer* clip,
                      bool opaqueAllowed, int blendMode);
  // Places an image element as a page object. The image records of the
  // document extend this with the decoded pixels.
  virtual bool AddImageElement(PDEImage image, const ASFixedMatrix* matrix, const pagemodel::PDFGraphicState* state,
                               ASFixed fillAlpha, ASFixed strokeAlpha, pagemodel::PDFClipContainer* clip,
                               bool opaqueAllowed);
  // Shading elements and shading-pattern fills; counted only until the
  // shading builder takes them over.
  virtual bool AddShading(PDEShading shading, const ASFixedMatrix* matrix, const pagemodel::PDFGraphicState* state,
                          ASFixed fillAlpha, ASFixed strokeAlpha, pagemodel::PDFClipContainer* clip,
                          bool opaqueAllowed);

  // What kept the contents walked since the last call from being read in
  // full (kPDEContent... bits of the PDF layer); the call clears them.
  ASUns32 TakeContentDamage() {
    const ASUns32 damage = contentDamage_;
    contentDamage_ = 0;
    return damage;
  }

  // The largest subpath and point counts of the shapes seen.
  int GetMaxSubpaths() const { return maxSubpaths_; }
  int GetMaxPoints() const { return maxPoints_; }

  // ---- page tools -------------------------------------------------------
  // New PDF files from this document's pages. Every file is written under a
  // temporary name beside its target and renamed into place, so a failure
  // leaves an older file as it was. Each tool reports progress (a stop ends
  // it with false) and gives false on any failure; files already written
  // stay. Lists of written files are their paths, each followed by "|".

  // One file per selected page: "<folder>/<input name>_page[n].pdf".
  bool SplitToSinglePages(const std::u16string& folder, int rangeCount, const PageRange* ranges,
                          std::u16string& outList);
  bool SplitEvenPages(const std::u16string& folder, std::u16string& outList);
  bool SplitOddPages(const std::u16string& folder, std::u16string& outList);
  // Runs of pagesPerFile pages: "<folder>/<input name>_page[first-last].pdf".
  bool SplitIntoChunks(const std::u16string& folder, int pagesPerFile, std::u16string& outList);
  // A new document of the selected (or, inverted, the other) pages; null
  // when no page was copied. The caller closes it before this document.
  PDDoc ExtractPages(int rangeCount, const PageRange* ranges, bool invert);
  // This document's pages 1..afterPage, the selected pages of otherPath,
  // then the rest of this document's pages, saved to outPath.
  bool InsertDocumentPages(const std::u16string& outPath, const std::u16string& otherPath, int rangeCount,
                           const PageRange* ranges, int afterPage);
  struct MergeInput {
    std::u16string path;
    int rangeCount = 0;
    const PageRange* ranges = nullptr;
  };
  // The selected pages of every input, in order, saved to outPath.
  bool MergeDocuments(const std::u16string& outPath, const MergeInput* inputs, int inputCount);
  bool MergeByInsertingPages(const std::u16string& outPath, const MergeInput* inputs, int inputCount);
  // What a reader without the owner password may do.
  struct PagePermissions {
    bool print = true;
    bool modify = true;
    bool copy = true;
    bool annotate = true;
    bool fillForms = true;
    bool assemble = true;
  };
  // A copy of all pages, encrypted (AES-256) when asked. Without an owner
  // password anyone may change the security, and the switches do not apply.
  bool SaveWithSecurity(const std::u16string& outPath, const std::string& userPassword,
                        const std::string& ownerPassword, bool encrypt, const PagePermissions& permissions);
  // Saves doc to path and closes it, saved or not.
  bool SaveDocumentAs(PDDoc doc, const std::u16string& path, ASUns32 saveFlags);
  // Sends the document to the default printer; false when there is none.
  bool PrintDocument();
  // Copies page sourcePage (0-based) of source into target after afterPage
  // (-1: before the first page).
  bool CopyPage(PDDoc target, int afterPage, PDDoc source, int sourcePage);
  // "<folder>/<input name>", the start of the split files' names.
  std::u16string MakeOutputBasePath(const std::u16string& folder) const;

 private:
  bool OpenDocument(const std::u16string& path);

  std::u16string inputPath_;
  std::u16string inputFolder_;
  std::u16string inputBaseName_;
  PDDoc doc_ = nullptr;
  int pageCount_ = -1;
  std::array<std::optional<std::u16string>, kInfoKeyCount> info_;

  EpubWriter epubWriter_;
  MobiWriter mobiWriter_;
  DocWriter docWriter_;

  pagemodel::PDFObjectDomain clipDomain_;
  pagemodel::PDFObjectDomain pageDomain_;
  PDFColorTransformCollection colorTransforms_;
  ImageRecordStore imageRecords_{this};
  ASFixedRect pageBox_{};
  std::unique_ptr<TextFontSource> ownFontSource_;
  TextFontSource* fontSource_ = nullptr;

  std::string acceptedPassword_;
  const std::string* presetPassword_ = nullptr;  // while OpenWithPassword runs
  PasswordCallback passwordCallback_ = nullptr;
  void* passwordUserData_ = nullptr;
  ProgressCallback progressCallback_ = nullptr;
  const ConversionContext* conversionContext_ = nullptr;
  void* progressUserData_ = nullptr;
  int progressMute_ = 0;

  ConversionOptions options_;
  bool cropEnabled_ = false;
  platform::POINT cropFirst_{}, cropSecond_{};
  std::vector<int> bookPages_;
  int exportResolution_ = 300;
  bool exportFlag_ = true;
  bool withinLimits_ = true;
  bool htmlRasterFallback_ = false;

  Failure openFailure_ = Failure::kNone;
  int passwordsRefused_ = 0;  // while a file opens
  ASUns32 contentDamage_ = 0;

  int characterNumber_ = 0;
  int maxSubpaths_ = 0;
  int maxPoints_ = 0;
};

// The shape of a path element under matrix; null when it paints nothing
// visible or has no segments. force marks clip members (blue, 25 %).
pagemodel::PDFShape* BuildShapeFromPath(PDEPath path, const ASFixedMatrix* matrix,
                                        const pagemodel::PDFGraphicState* state, ASFixed fillAlpha, ASFixed strokeAlpha,
                                        bool force, int blendMode);

// current × the element's matrix; an unreadable or all-zero element matrix
// counts as the identity.
void GetElementMatrix(PDEElement element, const ASFixedMatrix* current, ASFixedMatrix* out);

// The text run of one character of a text element, or null when the
// character gives none (see the extraction's reasons in its source).
pagemodel::PDFTextRun* ExtractTextRuns(PDFDocument* document, PDEText text, int charIndex, const ASFixedMatrix* matrix,
                                       TextFont* font, const pagemodel::PDFGraphicState* state, ASFixed fillAlpha,
                                       ASFixed strokeAlpha, pagemodel::PDFClipContainer* clip, bool opaqueAllowed,
                                       bool clipText);

// The PDF layer's matrix as the page model keeps it, and back.
pagemodel::ASFixedMatrix ToPageMatrix(const ASFixedMatrix& m);
ASFixedMatrix FromPageMatrix(const pagemodel::ASFixedMatrix& m);

// Information-string bytes to text: UTF-16BE or UTF-8 after their marks,
// otherwise PDFDocEncoding; control characters become spaces and the ends
// are trimmed. Absent when nothing is left.
std::optional<std::u16string> DecodeInfoString(const std::string& bytes);

}  // namespace engine
