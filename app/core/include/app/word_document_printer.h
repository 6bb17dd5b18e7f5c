// Prints one Word document on the PDF printer queue through Word automation:
// a hidden Word of its own opens the document read-only, prints it once and
// is quit by Close. Word's printer is switched to the PDF printer only for the
// print call. Automation failures arrive as dispatch::OleException or
// dispatch::DispatchException; a printer that cannot be switched as
// std::runtime_error.
#pragma once

#include <memory>
#include <string>

#include "dispatch/dispatch.h"

namespace app {

extern const char16_t kWordProgId[];
extern const char16_t kWordClassId[];

class WordApplication : public dispatch::DispatchDriver {
 public:
  // Starts Word (throws the OleException of the last attempt).
  WordApplication();
  // Quits Word without saving and releases it.
  void Quit();
};

class WordOpenDocument {
 public:
  // Opens the document read-only; on failure releases what it holds and throws.
  WordOpenDocument(WordApplication& application, const std::u16string& path);
  // Closes the document without saving and releases it and the collection.
  void Close();
  dispatch::DispatchDriver& document() { return document_; }

 private:
  dispatch::DispatchDriver documents_;
  dispatch::DispatchDriver document_;
  std::u16string path_;
};

// Makes the PDF printer Word's printer for its lifetime and puts the
// previous printer back when it ends (a failure of that is dropped).
class WordPrinterSwitch {
 public:
  explicit WordPrinterSwitch(WordApplication& application);
  ~WordPrinterSwitch();
  WordPrinterSwitch(const WordPrinterSwitch&) = delete;
  WordPrinterSwitch& operator=(const WordPrinterSwitch&) = delete;

 private:
  std::u16string previous_;
  WordApplication& application_;
};

class WordDocumentPrinter {
 public:
  explicit WordDocumentPrinter(const std::u16string& path);
  // A printer still open is closed quietly (a failure is dropped), so an
  // exception passing through the caller never leaves Word running.
  ~WordDocumentPrinter();
  WordDocumentPrinter(const WordDocumentPrinter&) = delete;
  WordDocumentPrinter& operator=(const WordDocumentPrinter&) = delete;

  // Prints the whole document once and returns when Word has printed it.
  void Print();
  // Asks Word to save the document as PDF; true when the file then begins
  // with "%PDF". Automation failures are logged and give false.
  bool SaveAsPdf(const std::u16string& pdfPath);
  // Closes the document and quits Word. A failing close skips the quit and
  // propagates; a second call does nothing.
  void Close();

 private:
  std::unique_ptr<WordApplication> application_;
  std::unique_ptr<WordOpenDocument> document_;
};

}  // namespace app
