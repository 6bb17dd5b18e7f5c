// The document's file: opening it (with its passwords), closing it, and
// the names taken from its path.
#include "document/pdf_document.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "document/pdf_document_members.h"
#include "fonts/collection_text_font.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"
#include "pdfl/text.h"
#include "platform/text_codec.h"

namespace engine {

namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Whether password opens doc; nothing when the library fails on it.
std::optional<bool> PasswordOpens(PDDoc doc, std::string password) {
  PDPermReqStatus status = PDPermReqDenied;
  DURING
  status = PDDocPermRequest(doc, PDPermReqObjDoc, PDPermReqOprOpen, password.data());
  HANDLER
  return std::nullopt;
  END_HANDLER
  return status == PDPermReqGranted;
}

// Why a file the library could not open failed: the library's code, and a
// look at the file for what it cannot tell (a file that is no PDF at all,
// or one the user may not read).
Failure OpenFailureOf(ASInt32 code, const std::string& path, bool passwordTried) {
  switch (code) {
    case fileErrFNF:
      return Failure::kMissing;
    case fileErrRead:
      return Failure::kUnreadable;
    case pdErrNeedPassword:
      return Failure::kPasswordNeeded;
    case pdErrPassword:
      // A refused password makes it wrong; with none tried, as when no callback is set or the user
      // gave up, one is still needed.
      return passwordTried ? Failure::kWrongPassword : Failure::kPasswordNeeded;
    case genErrNoMemory:
      return Failure::kOutOfMemory;
    default:
      break;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return errno == ENOENT ? Failure::kMissing : Failure::kUnreadable;
  char head[1024];
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  // Readers accept the header anywhere in the first kilobyte.
  return std::string_view(head, got).find("%PDF-") == std::string_view::npos ? Failure::kNotPdf : Failure::kDamaged;
}

}  // namespace

PDFDocument::PDFDocument() : m_(std::make_unique<Members>(this)) {
  m_->ownFontSource =
      std::make_unique<CollectionTextFontSource>([this](PluginUse use) { return LocatePlugin(use); });
  m_->fontSource = m_->ownFontSource.get();
  SetOutputType(pagemodel::kOutputNone);
  m_->pageDomain.SetDocument(this);
  m_->clipDomain.SetDocument(this);
}

PDFDocument::~PDFDocument() { Close(); }

bool PDFDocument::Open(const std::u16string& path) { return OpenDocument(path); }

bool PDFDocument::OpenWithPassword(const std::u16string& path, const std::string& password,
                                   const std::string& readPath) {
  // Borrowed for this one call and reset after it, so a later Open goes back to the callback.
  // password must not refer to this document's own accepted password, which the Close inside
  // OpenDocument empties before it is tried.
  m_->presetPassword = &password;
  const bool opened = OpenDocument(path, readPath);
  m_->presetPassword = nullptr;
  return opened;
}

bool PDFDocument::OpenAlike(PDFDocument& other, const std::u16string& path) const {
  other.SetPasswordCallback(m_->passwordCallback, m_->passwordUserData);
  // A preset password is tried without a prompt, so when it does not fit, the plain Open below
  // asks through the shared callback.
  if (!m_->acceptedPassword.empty() && other.OpenWithPassword(path, m_->acceptedPassword)) return true;
  return other.Open(path);
}

std::string PDFDocument::GetReadPath() const {
  const char* readPath = m_->doc ? PDDocGetReadPath(m_->doc) : nullptr;
  return readPath ? readPath : std::string();
}

bool PDFDocument::InputChanged() const { return m_->doc && PDDocInputChanged(m_->doc); }

bool PDFDocument::OpenDocument(const std::u16string& path, const std::string& readPath) {
  Close();
  Members& m = *m_;
  // Set before the library opens the file, because RequestPassword passes this path to the
  // callback during PDDocOpenEx. Close has just emptied the member, so path must not refer to it.
  m.inputPath = path;
  m.openFailure = Failure::kNone;
  m.passwordsRefused = 0;
  ASInt32 failure = genErrNoError;
  ASPathName pathName = nullptr;
  PDDoc doc = nullptr;
  int pages = -1;
  bool opened = false;
  DURING
  const std::u16string opened16 = readPath.empty() ? path : platform::PathToUtf16(readPath);
  ASText text = ASTextFromUnicode(opened16.c_str(), kUTF16HostEndian);
  pathName = ASFileSysCreatePathName(ASGetDefaultFileSys(), ASAtomFromString("DIPathWithASText"), text, nullptr);
  ASTextDestroy(text);
  doc = PDDocOpenEx(pathName, ASGetDefaultFileSys(), &PDFDocument::AskPassword, this, true);
  pages = PDDocGetNumPages(doc);
  opened = true;
  HANDLER
  failure = ERRORCODE;
  // The file may have opened and the page count failed; the handle is then still held here and has
  // to be closed.
  PDDocClose(doc);
  doc = nullptr;
  END_HANDLER
  if (pathName) ASFileSysReleasePathName(ASGetDefaultFileSys(), pathName);
  if (!opened) {
    m.openFailure = OpenFailureOf(failure, platform::Utf16ToPath(path), m.passwordsRefused > 0);
    // With the path cleared too, the document reads as closed, while openFailure keeps the reason.
    m.inputPath.clear();
    return false;
  }
  m.doc = doc;
  m.pageCount = pages;

  // Folder and name come from path even when the bytes were read from readPath. The loop ends on
  // the last separator: "/a/b.c/report.v2.pdf" gives folder "/a/b.c/" and base name "report.v2".
  std::size_t slash = std::u16string::npos;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (IsSeparator(path[i])) slash = i;
  m.inputFolder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(u'.');
  // A leading dot starts a name, not an extension: ".notes" stays whole, where cutting at 0 would
  // leave it empty.
  m.inputBaseName = dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
  ReadInfo();
  return true;
}

void PDFDocument::Close() {
  Members& m = *m_;
  // Also runs on a document that is not open, from OpenDocument and the destructor. An error while
  // closing is swallowed so the rest is still reset.
  if (m.doc) {
    DURING
    PDDocClose(m.doc);
    HANDLER
    END_HANDLER
    m.doc = nullptr;
  }
  m.pageCount = -1;
  ClearPageData();
  if (m.fontSource) m.fontSource->Clear();
  m.inputPath.clear();
  m.acceptedPassword.clear();
  m.inputFolder.clear();
  m.inputBaseName.clear();
  for (auto& s : m.info) s.reset();
  m.colorTransforms.Clear();
}

bool PDFDocument::IsOpen() const { return m_->doc != nullptr; }
Failure PDFDocument::GetOpenFailure() const { return m_->openFailure; }
PDDoc PDFDocument::GetPDDoc() const { return m_->doc; }
int PDFDocument::GetPageCount() const { return m_->pageCount; }
const std::u16string& PDFDocument::GetInputPath() const { return m_->inputPath; }
const std::u16string& PDFDocument::GetInputFolder() const { return m_->inputFolder; }
const std::u16string& PDFDocument::GetInputBaseName() const { return m_->inputBaseName; }
const std::string& PDFDocument::GetAcceptedPassword() const { return m_->acceptedPassword; }

void PDFDocument::SetPasswordCallback(PasswordCallback callback, void* userData) {
  m_->passwordCallback = callback;
  m_->passwordUserData = userData;
}

ASBool PDFDocument::AskPassword(PDDoc doc, void* self) {
  // self is the pointer OpenDocument gave to PDDocOpenEx, which lets a static function reach the
  // document being opened.
  auto* document = static_cast<PDFDocument*>(self);
  return document ? document->RequestPassword(doc) : false;
}

bool PDFDocument::RequestPassword(PDDoc doc) {
  if (!doc) return false;
  Members& m = *m_;
  if (m.presetPassword) {
    // A library failure counts as a refusal here, so OpenDocument may report kWrongPassword for
    // it.
    if (!PasswordOpens(doc, *m.presetPassword).value_or(false)) {
      ++m.passwordsRefused;
      return false;
    }
    m.acceptedPassword = *m.presetPassword;
    return true;
  }
  if (!m.passwordCallback) return false;
  constexpr int kAttempts = 3;
  std::u16string password;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    password.clear();
    if (!m.passwordCallback(&password, m.inputPath.c_str(), m.passwordUserData)) return false;
    std::string narrow = platform::Utf16ToUtf8(password);
    const std::optional<bool> opens = PasswordOpens(doc, narrow);
    // Here a library failure ends the asking at once and is not counted as a refusal.
    if (!opens) return false;
    if (*opens) {
      m.acceptedPassword = std::move(narrow);
      return true;
    }
    // Two wrong entries and a right third open the file with the count at 2; three wrong ones make
    // it 3 and leave the loop.
    ++m.passwordsRefused;
  }
  // After the third refusal the callback runs once more with ERROR in place of a password; its
  // answer is ignored, so it has to recognise this call as a notice.
  password = u"ERROR";
  m.passwordCallback(&password, m.inputPath.c_str(), m.passwordUserData);
  return false;
}

}  // namespace engine
