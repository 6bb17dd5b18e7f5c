/*
 * Drives Word through automation calls to get one document out as a PDF. The constructor starts
 * Word hidden and opens the document; SaveAsPdf then writes the file directly, and when it returns
 * false the document is still open, so Print can send it to the PDF printer instead. Neither may
 * be called after Close, which gives up both the document and Word.
 */
#include "app/word_document_printer.h"

#include <cstdio>
#include <stdexcept>

#include "app/diagnostic_log.h"
#include "app/image_printer.h"
#include "app/office_automation.h"
#include "platform/text_codec.h"

namespace app {

using dispatch::InvokeKind;
using dispatch::Variant;

const char16_t kWordProgId[] = u"Word.Application";
const char16_t kWordClassId[] = u"{000209FF-0000-0000-C000-000000000046}";

namespace {

constexpr dispatch::DispId kVisible = 0x17;
constexpr dispatch::DispId kDisplayAlerts = 0x5E;
constexpr dispatch::DispId kDocuments = 0x06;
constexpr dispatch::DispId kOpen = 0x0C;
constexpr dispatch::DispId kDocumentFlag = 0x13C;
constexpr dispatch::DispId kActivePrinter = 0x42;
constexpr dispatch::DispId kPrintOut = 0x6D;
constexpr dispatch::DispId kSaveAs = 0x66;
// One number serves both the application's Quit and the document's Close, because dispatch ids
// belong to the object they are called on.
constexpr dispatch::DispId kCloseOrQuit = 0x451;
constexpr std::int32_t kFormatPdf = 17;

bool NamesPdfPrinter(const std::u16string& printer) { return printer.find(kPdfPrinterQueue) != std::u16string::npos; }

}  // namespace

WordApplication::WordApplication() { StartOfficeApplication(*this, kWordProgId, kWordClassId); }

void WordApplication::Quit() {
  InvokeHelper(kCloseOrQuit, InvokeKind::kMethod, {VariantFalse.ByRef(), VariantTrue.ByRef(), VariantFalse.ByRef()});
  ReleaseDispatch();
}

WordOpenDocument::WordOpenDocument(WordApplication& application, const std::u16string& path) {
  documents_ = application.GetObject(kDocuments);
  path_ = path;
  const Variant file = Variant::Bstr(path).ByRef();
  const Variant f = VariantFalse.ByRef(), t = VariantTrue.ByRef(), m = VariantMissing.ByRef();
  // In Word's argument order: no conversion prompt, read-only, not added to the recent files; the
  // missing ones take Word's defaults.
  document_ = documents_.GetObject(kOpen, InvokeKind::kMethod, {file, f, t, f, m, m, f, m, m, m});
  document_.Put(kDocumentFlag, Variant::Bool(false));
}

void WordOpenDocument::Close() {
  document_.InvokeHelper(kCloseOrQuit, InvokeKind::kMethod,
                         {VariantFalse.ByRef(), VariantMissing.ByRef(), VariantMissing.ByRef()});
  document_.ReleaseDispatch();
  documents_.ReleaseDispatch();
}

WordPrinterSwitch::WordPrinterSwitch(WordApplication& application) : application_(application) {
  previous_ = application_.GetString(kActivePrinter);
  // The destructor makes the same test on previous_, so a printer that was not switched is not
  // restored either.
  if (NamesPdfPrinter(previous_)) return;
  application_.Put(kActivePrinter, Variant::Bstr(kPdfPrinterQueue));
  // Read back, since otherwise the document could go to some other printer.
  if (!NamesPdfPrinter(application_.GetString(kActivePrinter)))
    throw std::runtime_error("Word did not take the PDF printer as its printer");
}

WordPrinterSwitch::~WordPrinterSwitch() {
  if (NamesPdfPrinter(previous_)) return;
  try {
    application_.Put(kActivePrinter, Variant::Bstr(previous_));
  } catch (...) {
    // The document has been printed (or has failed); the old printer not
    // coming back must not hide that.
  }
}

WordDocumentPrinter::WordDocumentPrinter(const std::u16string& path) {
  auto application = std::make_unique<WordApplication>();
  try {
    application->Put(kVisible, Variant::Bool(false));
    application->Put(kDisplayAlerts, Variant::I4(0));
    document_ = std::make_unique<WordOpenDocument>(*application, path);
  } catch (...) {
    // A throwing constructor gets no destructor call, so Word has to be told to quit here.
    try {
      application->Quit();
    } catch (...) {
      // The first failure is the one the caller must see.
    }
    throw;
  }
  application_ = std::move(application);
}

// Separate try blocks, so that a document that fails to close does not keep Word from quitting.
WordDocumentPrinter::~WordDocumentPrinter() {
  try {
    if (document_) document_->Close();
  } catch (...) {
  }
  try {
    if (application_) application_->Quit();
  } catch (...) {
  }
}

void WordDocumentPrinter::Print() {
  // Restores the previous printer on return, also when printing throws.
  WordPrinterSwitch printer(*application_);
  const Variant m = VariantMissing.ByRef();
  // The first argument turns background printing off: the call must not return while Word still
  // needs the switched printer.
  std::vector<Variant> args{VariantFalse.ByRef()};
  args.insert(args.end(), 13, m);
  document_->document().InvokeHelper(kPrintOut, InvokeKind::kMethod, args);
}

bool WordDocumentPrinter::SaveAsPdf(const std::u16string& pdfPath) {
  try {
    DiagnosticLog::Write(u"[print word document] trying to save as pdf...");
    std::vector<Variant> args{Variant::Bstr(pdfPath).ByRef(), Variant::I4(kFormatPdf).ByRef()};
    args.insert(args.end(), 9, VariantMissing.ByRef());
    document_->document().InvokeHelper(kSaveAs, InvokeKind::kMethod, args);
    bool isPdf = false;
    if (std::FILE* file = std::fopen(platform::Utf16ToUtf8(pdfPath).c_str(), "rb")) {
      // A call that returns without error is not taken as proof: the file must begin with the
      // bytes %PDF, and one shorter than four bytes fails.
      char head[4];
      isPdf =
          std::fread(head, 1, 4, file) == 4 && head[0] == 0x25 && head[1] == 0x50 && head[2] == 0x44 && head[3] == 0x46;
      std::fclose(file);
    }
    if (!isPdf) DiagnosticLog::Write(u"[save as pdf] the file doesn't begin with \"%cPDF\"", 0x25);
    return isPdf;
  } catch (const dispatch::OleException& failure) {
    DiagnosticLog::Write(u"[print word document] ... falling back to print because save as pdf failed with error:\n%s",
                         dispatch::ErrorMessage(failure).substr(0, 999));
  } catch (const dispatch::DispatchException& failure) {
    DiagnosticLog::Write(u"[print word document] ... falling back to print because save as pdf failed with error:\n%s",
                         dispatch::ErrorMessage(failure).substr(0, 999));
  }
  return false;
}

void WordDocumentPrinter::Close() {
  if (document_) {
    // Moved out before the call, so if closing throws, the destructor does not close the document
    // again but still quits Word through application_. Unlike there, the failure reaches the
    // caller.
    std::unique_ptr<WordOpenDocument> document = std::move(document_);
    document->Close();
  }
  if (application_) {
    std::unique_ptr<WordApplication> application = std::move(application_);
    application->Quit();
  }
}

}  // namespace app
