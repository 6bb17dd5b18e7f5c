// Opening an encrypted document with a password.
#include <qpdf/QPDFExc.hh>
#include <qpdf/QUtil.hh>

#include <string>
#include <vector>

#include "document_internal.h"
#include "pdfl/errors.h"
#include "platform/text_codec.h"

namespace {

// Text counts as UTF-8 when a trip through UTF-16 brings back the same bytes.
bool IsValidUtf8(const std::string& text) {
  return platform::Utf16ToUtf8(platform::Utf8ToUtf16(text)) == text;
}

// AES-256 documents take the password as UTF-8; the older revisions take
// PDFDocEncoding bytes. A caller's text may be either, so both are tried.
std::vector<std::string> PasswordCandidates(const std::string& password) {
  // The caller's bytes come first, and duplicates are dropped because each candidate costs a load
  // attempt. A plain ASCII password yields one candidate.
  std::vector<std::string> candidates{password};
  auto add = [&](const std::string& candidate) {
    for (const std::string& c : candidates)
      if (c == candidate) return;
    candidates.push_back(candidate);
  };
  if (IsValidUtf8(password)) {
    std::string pdfDoc;
    // The conversion returns false if a character has no PDFDocEncoding form, so no text with '?'
    // filled in is tried. For "é", C3 A9 gains the candidate E9.
    if (QUtil::utf8_to_pdf_doc(password, pdfDoc, '?')) add(pdfDoc);
  } else {
    add(platform::Utf16ToUtf8(platform::Cp1252ToUtf16(password)));
  }
  return candidates;
}

}  // namespace

// Null authData means the empty password; otherwise it must be a NUL-terminated string.
PDPermReqStatus PDDocPermRequest(PDDoc doc, PDPermReqObj obj, PDPermReqOpr opr, void* authData) {
  if (!doc) ASRaise(genErrBadParm);
  if (obj != PDPermReqObjDoc || opr != PDPermReqOprOpen) return PDPermReqUnknownObject;
  if (doc->core) return PDPermReqGranted;
  const std::string password = authData ? static_cast<const char*>(authData) : "";
  for (const std::string& candidate : PasswordCandidates(password)) {
    try {
      doc->core = pdfl::internal::LoadDocument(doc->path, doc->source, candidate, doc->repair, doc->copy);
      return PDPermReqGranted;
    } catch (const QPDFExc& e) {
      // Only a wrong password moves on to the next candidate; any other failure is raised as a bad
      // file.
      if (e.getErrorCode() != qpdf_e_password) ASRaiseWithDetail(pdErrBadFile, e.what());
    } catch (...) {
      pdfl::RethrowAsPdflError(pdErrBadFile);
    }
  }
  return PDPermReqDenied;
}
