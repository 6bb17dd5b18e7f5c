// The real conversion document: PDFDocument and its conversion driver behind
// the engine's conversion interface.
#include <vector>

#include "engine/conversion.h"
#include "engine/conversion_driver.h"
#include "engine/pdf_document.h"
#include "engine/real_conversion_document.h"
#include "platform/files.h"

namespace engine {

// False tells the caller to stop, either because the callback declined or because a stop was
// requested. Without a callback only the stop request counts.
bool ConversionContext::ReportProgress(int done, int total, int kind) const {
  if (progress && !progress(done, total, kind)) return false;
  return !StopRequested();
}

namespace {

// Joins a document and its converter behind one interface. Both hold the address of context_, and
// the callbacks hold this, so the object must stay where it was built.
class RealConversionDocument : public ConversionDocument {
 public:
  RealConversionDocument(int analysisThreads, std::unique_ptr<PDFDocument> document)
      : document_(document ? std::move(document) : std::make_unique<PDFDocument>()), converter_(*document_) {
    converter_.SetAnalysisThreads(analysisThreads);
    converter_.SetContext(&context_);
    document_->SetPasswordCallback(&AskPassword, this);
    document_->SetProgressCallback(&ReportProgress, this);
    document_->SetConversionContext(&context_);
  }

  // Overwrites the contents in place: the document and the converter see the new context without
  // being registered again.
  void SetContext(const ConversionContext& context) override { context_ = context; }
  bool Open(const std::u16string& path) override {
    // Set before the work starts, so that GetLastFailure asks the document about this call even if
    // it fails. Each conversion clears it for the same reason, which turns the question to the
    // converter.
    lastWasOpen_ = true;
    // Work folders of conversions killed outright go with the next one.
    platform::RemoveTempFoldersOfDeadProcesses();
    return document_->Open(path);
  }
  int GetPageCount() const override { return document_->GetPageCount(); }
  std::optional<std::u16string> GetTitle() const override { return document_->GetTitle(); }
  std::optional<std::u16string> GetAuthor() const override { return document_->GetAuthor(); }
  void SetTitle(const std::u16string& title) override { document_->SetTitle(title); }
  void SetAuthor(const std::u16string& author) override { document_->SetAuthor(author); }
  void SetCropArea(bool enable, const CropPoint& first, const CropPoint& second) override {
    const platform::POINT a{first.x, first.y}, b{second.x, second.y};
    document_->SetCropArea(enable, &a, &b);
  }
  void SetConversionOptions(const ConversionOptions& options) override { document_->SetConversionOptions(options); }
  bool ConvertToEpub(const std::u16string& outputPath, int count, const PageRange* ranges) override {
    lastWasOpen_ = false;
    return converter_.ConvertToEpub(outputPath, count, ranges);
  }
  bool ConvertToMobi(const std::u16string& outputPath, int count, const PageRange* ranges) override {
    lastWasOpen_ = false;
    return converter_.ConvertToMobi(outputPath, count, ranges);
  }
  bool ConvertToRtf(const std::u16string& outputPath, int count, const PageRange* ranges) override {
    lastWasOpen_ = false;
    return converter_.ConvertToRtf(outputPath, count, ranges);
  }
  bool ConvertToText(const std::u16string& outputPath, int count, const PageRange* ranges) override {
    lastWasOpen_ = false;
    return converter_.ConvertToText(outputPath, count, ranges);
  }
  bool ConvertToHtml(const std::u16string& outputPath, int count, const PageRange* ranges) override {
    lastWasOpen_ = false;
    return converter_.ConvertToHtml(outputPath, count, ranges, false, false);
  }
  bool ConvertToDoc(const std::u16string& outputPath, int count, const PageRange* ranges) override {
    lastWasOpen_ = false;
    return converter_.ConvertToDoc(outputPath, count, ranges);
  }
  bool ConvertToXls(const std::u16string& outputPath, int count, const PageRange* ranges) override {
    lastWasOpen_ = false;
    return converter_.ConvertToXls(outputPath, count, ranges);
  }
  // Leaves lastWasOpen_ alone, so GetLastFailure goes on answering for the open or conversion
  // before it.
  bool IsScannedDocument() override { return document_->IsScannedDocument(); }
  Failure GetLastFailure() const override {
    // Before the first Open the flag is false and the converter answers.
    return lastWasOpen_ ? document_->GetOpenFailure() : converter_.GetLastFailure();
  }

 private:
  // A static function because the document takes a plain function pointer with an untyped self.
  // The context is read at the time of the call, so the latest SetContext applies; with no
  // password callback the answer is false, as if none was given.
  static bool AskPassword(std::u16string* password, const char16_t* path, void* self) {
    const ConversionContext& context = static_cast<RealConversionDocument*>(self)->context_;
    return context.password && context.password(password, path);
  }
  static bool ReportProgress(void* self, int done, int total, int kind) {
    return static_cast<RealConversionDocument*>(self)->context_.ReportProgress(done, total, kind);
  }

  // Members are built in this order and destroyed in reverse. context_ comes first because the
  // other two point at it, and document_ must precede converter_, which is constructed from a
  // reference to it. Reordering them would leave those references dangling.
  ConversionContext context_;
  bool lastWasOpen_ = false;
  std::unique_ptr<PDFDocument> document_;
  DocumentConverter converter_;
};

}  // namespace

// The null document makes the constructor create an empty PDFDocument of its own.
std::unique_ptr<ConversionDocument> CreateRealConversionDocument(int analysisThreads) {
  return std::make_unique<RealConversionDocument>(analysisThreads, nullptr);
}

// Takes ownership of a document the caller has prepared and replaces its password, progress and
// context hooks with this object's. A null document is accepted and gives the same result as the
// overload above.
std::unique_ptr<ConversionDocument> CreateRealConversionDocument(int analysisThreads,
                                                                 std::unique_ptr<PDFDocument> document) {
  return std::make_unique<RealConversionDocument>(analysisThreads, std::move(document));
}

}  // namespace engine
