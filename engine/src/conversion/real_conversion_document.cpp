// The real conversion document: PDFDocument and its conversion driver behind
// the engine's conversion interface.
#include <vector>

#include "conversion/conversion_driver.h"
#include "document/pdf_document.h"
#include "engine/conversion.h"
#include "plugin/ocr_bridge.h"
#include "platform/files.h"

namespace engine {

// False means stop: either the progress callback declined or a stop was requested. With no
// callback set, only the stop request counts.
bool ConversionContext::ReportProgress(int done, int total, int kind) const {
  if (progress && !progress(done, total, kind)) return false;
  return !StopRequested();
}

namespace {

class RealConversionDocument : public ConversionDocument {
 public:
  // The converter and the document both get the address of context_, and the callbacks get this,
  // so the object must stay where it was built. document_ has to be made before converter_, which
  // is constructed from the document it points to.
  explicit RealConversionDocument(int analysisThreads) : document_(std::make_unique<PDFDocument>()), converter_(*document_) {
    converter_.SetAnalysisThreads(analysisThreads);
    converter_.SetContext(&context_);
    document_->SetPasswordCallback(&AskPassword, this);
    document_->SetProgressCallback(&ReportProgress, this);
    document_->SetConversionContext(&context_);
  }

  // Assigns into the existing member, so the pointers handed out in the constructor see the new
  // context without being set again.
  void SetContext(const ConversionContext& context) override { context_ = context; }
  bool Open(const std::u16string& path) override {
    lastWasOpen_ = true;
    // Work folders of conversions killed outright go with the next one.
    platform::RemoveTempFoldersOfDeadProcesses();
    return document_->Open(path);
  }
  int GetPageCount() const override { return document_->GetPageCount(); }
  std::optional<std::u16string> GetTitle() const override { return document_->GetInfo(kInfoTitle); }
  std::optional<std::u16string> GetAuthor() const override { return document_->GetInfo(kInfoAuthor); }
  void SetTitle(const std::u16string& title) override { document_->SetInfo(kInfoTitle, title); }
  void SetAuthor(const std::u16string& author) override { document_->SetInfo(kInfoAuthor, author); }
  void SetCropArea(bool enable, const CropPoint& first, const CropPoint& second) override {
    const platform::POINT a{first.x, first.y}, b{second.x, second.y};
    document_->SetCropArea(enable, &a, &b);
  }
  void SetConversionOptions(const ConversionOptions& options) override { document_->SetConversionOptions(options); }
  bool Convert(sink::OutputFormat format, const std::u16string& outputPath, int count,
               const PageRange* ranges) override {
    // Set before the conversion starts, so that a failure asked for afterwards comes from the
    // converter and not from an earlier Open.
    lastWasOpen_ = false;
    return converter_.Convert(format, outputPath, count, ranges);
  }
  // The engine:: qualifier is needed: inside the class the plain name would find this member
  // instead of the free function.
  bool IsScannedDocument() override { return engine::IsScannedDocument(*document_); }
  Failure GetLastFailure() const override {
    // The latest of Open and Convert decides whose failure is told; before either has been called
    // it is the converter's.
    return lastWasOpen_ ? document_->GetOpenFailure() : converter_.GetLastFailure();
  }
  OcrProblem GetOcrProblem() const override { return converter_.GetOcrProblem(); }
  OcrProblem GetGlyphOcrProblem() const override { return converter_.GetGlyphOcrProblem(); }
  bool WasReadByOcr() const override { return converter_.WasReadByOcr(); }

 private:
  // self is the object registered in the constructor. Without a password callback in the context
  // the answer is false and password is left untouched.
  static bool AskPassword(std::u16string* password, const char16_t* path, void* self) {
    const ConversionContext& context = static_cast<RealConversionDocument*>(self)->context_;
    return context.password && context.password(password, path);
  }
  static bool ReportProgress(void* self, int done, int total, int kind) {
    return static_cast<RealConversionDocument*>(self)->context_.ReportProgress(done, total, kind);
  }

  // Declared first and so destroyed last: document_ and converter_ hold pointers to it. For the
  // same reason converter_ comes after document_ and goes before it.
  ConversionContext context_;
  bool lastWasOpen_ = false;
  std::unique_ptr<PDFDocument> document_;
  DocumentConverter converter_;
};

}  // namespace

std::unique_ptr<ConversionDocument> CreateRealConversionDocument(int analysisThreads) {
  return std::make_unique<RealConversionDocument>(analysisThreads);
}

}  // namespace engine
