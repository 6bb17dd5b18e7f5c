// The converter's PDF document: one open PDF file with its information
// strings, the settings and callbacks of a conversion, and the page being
// converted (its page objects, image records, colour transforms and fonts).
// What works on a document lives elsewhere: the content walk (content/),
// the page tools (page_tools.h) and the OCR plug-in (plugin/). The members
// are private (pdf_document_members.h), and their code is split by concern:
// the file here, then _info, _settings and _page.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/conversion.h"
#include "engine/plugin_locator.h"
#include "pagemodel/domain.h"
#include "pagemodel/page_model_document.h"
#include "pdfl/document.h"
#include "platform/win_types.h"

namespace engine {

class ImageRecordStore;
class PDFColorTransformCollection;
class TextFontSource;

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

  // ---- the file --------------------------------------------------------

  // Closes any open file first. False (and closed) when the file does not
  // open: missing, damaged beyond repair, or no accepted password. The
  // library session must have been started on this thread.
  bool Open(const std::u16string& path);
  // Opens path trying password (UTF-8) when the file asks for one; the
  // password callback is not called.
  // With readPath, the file read is that one, under the name path.
  bool OpenWithPassword(const std::u16string& path, const std::string& password, const std::string& readPath = {});
  // Opens path into other as this document was opened: the password this
  // one accepted first, then this one's password callback.
  bool OpenAlike(PDFDocument& other, const std::u16string& path) const;
  // A name that opens the very file this document reads while it is open,
  // even when another file has taken its name since (a copy opened on
  // another thread gives it to OpenWithPassword); empty when closed.
  std::string GetReadPath() const;
  // True when the input file changed (its size or modification time) since
  // it was opened: what was read of it may not belong together.
  bool InputChanged() const;
  void Close();
  bool IsOpen() const;
  // Why the last Open failed; kNone after one that succeeded.
  Failure GetOpenFailure() const;
  PDDoc GetPDDoc() const;
  // -1 when closed.
  int GetPageCount() const;

  const std::u16string& GetInputPath() const;
  // The path up to and including its last separator, and the file name
  // after it without its last extension.
  const std::u16string& GetInputFolder() const;
  const std::u16string& GetInputBaseName() const;

  void SetPasswordCallback(PasswordCallback callback, void* userData);
  // The password the open file accepted (UTF-8); empty when none was asked.
  const std::string& GetAcceptedPassword() const;

  // ---- information strings (pdf_document_info.cpp) --------------------

  // Read when the file opens, cleaned; absent when missing or blank. The
  // title falls back on the file's base name.
  const std::optional<std::u16string>& GetInfo(InfoKey key) const;
  void SetInfo(InfoKey key, std::optional<std::u16string> text);

  // ---- the conversion's settings (pdf_document_settings.cpp) -----------

  void SetProgressCallback(ProgressCallback callback, void* userData);
  bool ReportProgress(int done, int total, int kind);
  void MuteProgress();
  void UnmuteProgress();
  // The conversion's context, for the document's own questions (null when
  // there is none); it outlives the conversion.
  void SetConversionContext(const ConversionContext* context);
  const ConversionContext* GetConversionContext() const;
  // Where the OCR plug-in lies, as the conversion's context says; nothing
  // without a context or a locator in it.
  std::optional<PluginLocation> LocatePlugin(PluginUse use) const;

  void SetConversionOptions(const ConversionOptions& options);
  const ConversionOptions& GetConversionOptions() const;
  // The corners are page points in 16.16 fixed point (the preview's units).
  void SetCropArea(bool enable, const platform::POINT* first, const platform::POINT* second);
  bool GetCropArea(platform::POINT* first, platform::POINT* second) const;
  // The PDF page indexes (0-based) the conversion makes into the book, in
  // book order; empty means every page in its own place. Links to a page
  // name its place in the book, where the writers look for it.
  void SetBookPages(std::vector<int> pages);
  // The book's 0-based place of a PDF page, -1 when the book leaves it out.
  int GetBookPage(int pdfPage) const;
  // Page images (OCR pages, exported pages, raster fallbacks): smoothing on
  // or off, and the resolution of pages drawn without a pixel limit.
  void SetExportFlag(bool on);
  bool GetExportFlag() const;
  void SetExportResolution(int dpi);
  int GetExportResolution() const;
  // HTML output pictures a page's drawings instead of writing them one by one.
  void SetHtmlRasterFallback(bool on);
  bool GetHtmlRasterFallback() const;
  // Takes source's conversion options, crop area, output type, export
  // settings, book pages and HTML raster fallback, so that this document converts a page of the
  // same file the way source does.
  void CopyConversionSettings(const PDFDocument& source);

  // ---- the page being converted (pdf_document_page.cpp) ----------------

  pagemodel::PDFObjectDomain& GetPageDomain();
  pagemodel::PDFObjectDomain& GetClipDomain();
  PDFColorTransformCollection& GetColorTransforms();
  // The page's image records; ClearPageData frees them.
  ImageRecordStore& GetImageRecords();
  // The page box in the content walk's space (16.16); a shading without a
  // clip fills it.
  void SetPageBox(const ASFixedRect& box);
  const ASFixedRect& GetPageBox() const;
  // Where text runs find their fonts. The document's own source reads the
  // font dictionaries; another source may replace it.
  void SetFontSource(TextFontSource* source);
  TextFontSource* GetFontSource() const;
  // Frees the page's objects, clip containers and fonts.
  void ClearPageData();

  // The running character number of the page; the page analysis zeroes it
  // and the content walk takes one number per character.
  void ResetCharacterNumber();
  int TakeCharacterNumber();
  // What kept the contents walked since the last take from being read in
  // full (kPDEContent... bits of the PDF layer); taking clears them.
  void AddContentDamage(ASUns32 damage);
  ASUns32 TakeContentDamage();
  // The largest point count of the shapes the walk placed.
  void NoteShapePoints(int points);
  int GetMaxPoints() const;

 private:
  struct Members;
  static ASBool AskPassword(PDDoc doc, void* self);
  bool OpenDocument(const std::u16string& path, const std::string& readPath = {});
  bool RequestPassword(PDDoc doc);
  void ReadInfo();

  std::unique_ptr<Members> m_;
};

// Information-string bytes to text: UTF-16BE or UTF-8 after their marks,
// otherwise PDFDocEncoding; control characters become spaces and the ends
// are trimmed. Absent when nothing is left.
std::optional<std::u16string> DecodeInfoString(const std::string& bytes);

}  // namespace engine
