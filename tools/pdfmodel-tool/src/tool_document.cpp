/*
 * Ties a document to its library session: the constructor starts the library before opening the
 * file, and the destructor closes the document before ending the session.
 */
#include "tool_document.h"

#include "pdfl/atoms.h"
#include "pdfl/errors.h"
#include "pdfl/session.h"

namespace {

ASBool TryPassword(PDDoc doc, void* clientData) {
  auto* password = static_cast<std::string*>(clientData);
  return PDDocPermRequest(doc, PDPermReqObjDoc, PDPermReqOprOpen, password->data()) == PDPermReqGranted;
}

}  // namespace

ToolDocument::ToolDocument(const std::string& path, const std::string& password) {
  PDFLInit(nullptr);
  ASPathName name = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
  std::string pw = password;
  // No destructor runs for a constructor that throws, so the path name and the session must be
  // released here before the error passes on.
  try {
    doc_ = PDDocOpenEx(name, nullptr, TryPassword, &pw, true);
  } catch (...) {
    ASFileSysReleasePathName(nullptr, name);
    PDFLTerm();
    throw;
  }
  ASFileSysReleasePathName(nullptr, name);
}

ToolDocument::~ToolDocument() {
  PDDocClose(doc_);
  PDFLTerm();
}
