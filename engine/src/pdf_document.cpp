/*
 * Opens a PDF through the PDF library and holds what a conversion reads from it: page count, info
 * strings, path parts, page data and settings. Both ways of opening end in OpenDocument, which
 * closes the previous document first; while the library opens the file it calls back into
 * RequestPassword, which tries a preset password or asks the caller. Passwords refused there are
 * counted, and the count helps to turn a library error into a Failure. Library errors are raised,
 * not returned, so calls that may fail stand between DURING and HANDLER.
 */
#include "engine/pdf_document.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "engine/collection_text_font.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"
#include "pdfl/text.h"
#include "platform/text_codec.h"

namespace engine {

namespace {

// OpenDocument fills info_[k] from kInfoKeys[k], so this order must agree with the kInfo indexes:
// kInfoTitle has to find "Title".
constexpr const char* kInfoKeys[kInfoKeyCount] = {"Title",   "Author",   "Subject",      "Keywords",
                                                  "Creator", "Producer", "CreationDate", "ModDate"};

// PDFDocEncoding (PDF 1.7 Annex D) where it differs from Latin-1; 0 marks
// the codes the encoding leaves undefined.
constexpr char16_t kDocEncodingLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Indexed by byte - 0x80, so the 33 entries cover 0x80 to 0xA0: 0x80 gives the bullet U+2022 and
// 0xA0 the euro sign U+20AC.
constexpr char16_t kDocEncodingHigh[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                                           0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                                           0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                                           0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC};

// Undefined codes become U+FFFD, so a bad byte stays visible as one character; bytes outside the
// two tables have their Latin-1 value.
char16_t DocEncodingChar(unsigned char byte) {
  if (byte >= 0x18 && byte <= 0x1F) return kDocEncodingLow[byte - 0x18];
  if (byte >= 0x80 && byte <= 0xA0) return kDocEncodingHigh[byte - 0x80] ? kDocEncodingHigh[byte - 0x80] : 0xFFFD;
  if (byte == 0xAD) return 0xFFFD;
  return byte;
}

ASBool PasswordRequestThunk(PDDoc doc, void* clientData) {
  auto* document = static_cast<PDFDocument*>(clientData);
  return document ? document->RequestPassword(doc) : false;
}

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

}  // namespace

// The leading bytes choose the encoding: UTF-16BE, UTF-8, or PDFDocEncoding when there is no mark.
// The text is then trimmed, and a string with nothing but blanks counts as absent.
std::optional<std::u16string> DecodeInfoString(const std::string& bytes) {
  std::u16string text;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    if (n < 3) return std::nullopt;
    // Starts behind the mark and takes whole pairs only: FE FF 00 41 42 gives "A", and the odd
    // last byte is dropped.
    for (std::size_t i = 2; i + 1 < n; i += 2) text.push_back(static_cast<char16_t>((b[i] << 8) | b[i + 1]));
  } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    // PDF 2.0 allows UTF-8 text strings behind their byte-order mark.
    text = platform::Utf8ToUtf16(std::string_view(bytes).substr(3));
  } else {
    // Widening byte by byte would turn 0x80..0x9F into control characters.
    for (std::size_t i = 0; i < n; ++i) text.push_back(DocEncodingChar(b[i]));
  }
  // Runs before the trimming, so tabs and line breaks at either end are cut off like blanks.
  for (char16_t& c : text)
    if (c < 32) c = u' ';
  const std::size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(u' ');
  return text.substr(first, last - first + 1);
}

pagemodel::ASFixedMatrix ToPageMatrix(const ASFixedMatrix& m) {
  pagemodel::ASFixedMatrix r;
  r.a = m.a, r.b = m.b, r.c = m.c, r.d = m.d, r.h = m.h, r.v = m.v;
  return r;
}

ASFixedMatrix FromPageMatrix(const pagemodel::ASFixedMatrix& m) { return {m.a, m.b, m.c, m.d, m.h, m.v}; }

PDFDocument::PDFDocument() : ownFontSource_(std::make_unique<CollectionTextFontSource>(this)) {
  fontSource_ = ownFontSource_.get();
  SetOutputType(pagemodel::kOutputNone);
  pageDomain_.SetDocument(this);
  clipDomain_.SetDocument(this);
}

PDFDocument::~PDFDocument() { Close(); }

bool PDFDocument::GetPluginPath(std::u16string*, std::u16string*, int) { return false; }

bool PDFDocument::Open(const std::u16string& path) { return OpenDocument(path); }

// The pointer to the caller's string is set only while OpenDocument runs, which is when
// RequestPassword reads it; it must not outlive this call.
bool PDFDocument::OpenWithPassword(const std::u16string& path, const std::string& password) {
  presetPassword_ = &password;
  const bool opened = OpenDocument(path);
  presetPassword_ = nullptr;
  return opened;
}

// Takes over settings only: the open file, its page data, the passwords and the callbacks stay
// this document's own. The options go through their setter so that layout mode and hidden-object
// option follow them.
void PDFDocument::CopyConversionSettings(const PDFDocument& source) {
  SetConversionOptions(source.options_);
  SetOutputType(source.GetOutputType());
  cropEnabled_ = source.cropEnabled_;
  cropFirst_ = source.cropFirst_;
  cropSecond_ = source.cropSecond_;
  exportResolution_ = source.exportResolution_;
  exportFlag_ = source.exportFlag_;
  bookPages_ = source.bookPages_;
  htmlRasterFallback_ = source.htmlRasterFallback_;
}

namespace {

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
      // The same library code covers a password that was refused and one that was never given;
      // only the count of refusals tells them apart.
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

bool PDFDocument::OpenDocument(const std::u16string& path) {
  Close();
  // Set before the library opens the file, because RequestPassword hands this path to the password
  // callback.
  inputPath_ = path;
  openFailure_ = Failure::kNone;
  passwordsRefused_ = 0;
  ASInt32 failure = genErrNoError;
  ASPathName pathName = nullptr;
  PDDoc doc = nullptr;
  int pages = -1;
  bool opened = false;
  DURING
  ASText text = ASTextFromUnicode(path.c_str(), kUTF16HostEndian);
  pathName = ASFileSysCreatePathName(ASGetDefaultFileSys(), ASAtomFromString("DIPathWithASText"), text, nullptr);
  ASTextDestroy(text);
  doc = PDDocOpenEx(pathName, ASGetDefaultFileSys(), PasswordRequestThunk, this, true);
  pages = PDDocGetNumPages(doc);
  opened = true;
  HANDLER
  failure = ERRORCODE;
  PDDocClose(doc);
  doc = nullptr;
  END_HANDLER
  if (pathName) ASFileSysReleasePathName(ASGetDefaultFileSys(), pathName);
  if (!opened) {
    openFailure_ = OpenFailureOf(failure, platform::Utf16ToUtf8(path), passwordsRefused_ > 0);
    inputPath_.clear();
    return false;
  }
  doc_ = doc;
  pageCount_ = pages;

  // GetInfoString reads through doc_, so this has to come after doc_ is set.
  for (int k = 0; k < kInfoKeyCount; ++k) info_[k] = GetInfoString(kInfoKeys[k]);

  std::size_t slash = std::u16string::npos;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (IsSeparator(path[i])) slash = i;
  // The folder keeps its separator: "/in/a.b.pdf" gives the folder "/in/" and the base name "a.b".
  // A path without a separator gives an empty folder.
  inputFolder_ = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(u'.');
  // A dot in first place starts no extension, so ".pdf" stays whole and the base name does not
  // become empty.
  inputBaseName_ = dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
  if (!info_[kInfoTitle]) info_[kInfoTitle] = inputBaseName_;
  return true;
}

std::optional<std::u16string> PDFDocument::GetInfoString(const char* key) const {
  if (!doc_) return std::nullopt;
  std::optional<std::u16string> result;
  DURING
  const ASInt32 length = PDDocGetInfo(doc_, key, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length) + 1, '\0');
  const ASInt32 got = PDDocGetInfo(doc_, key, bytes.data(), length + 1);
  // Drops the extra byte kept for the terminator and holds the size within 0 to length, whatever
  // the second call returns.
  bytes.resize(static_cast<std::size_t>(std::max(0, std::min(got, length))));
  result = DecodeInfoString(bytes);
  HANDLER
  result.reset();
  END_HANDLER
  return result;
}

// Can be called repeatedly, also with nothing open. openFailure_ and passwordsRefused_ are left
// alone; OpenDocument resets them at its next start.
void PDFDocument::Close() {
  if (doc_) {
    DURING
    PDDocClose(doc_);
    HANDLER
    END_HANDLER
    doc_ = nullptr;
  }
  pageCount_ = -1;
  ClearPageData();
  if (fontSource_) fontSource_->Clear();
  inputPath_.clear();
  acceptedPassword_.clear();
  inputFolder_.clear();
  inputBaseName_.clear();
  for (auto& s : info_) s.reset();
  withinLimits_ = true;
  colorTransforms_.Clear();
}

void PDFDocument::ClearPageData() {
  // Runs point at their fonts: the objects go first.
  pageDomain_.Clear(true);
  clipDomain_.Clear(true);
  imageRecords_.ClearImageRecords();
  if (fontSource_) fontSource_->ClearPage();
}

// Gives the position in the book's page list: with pages 4, 2, 7, page 2 gives 1 and page 5 gives
// -1. An empty list means the PDF's own order.
int PDFDocument::GetBookPage(int pdfPage) const {
  if (bookPages_.empty()) return pdfPage;
  const auto found = std::find(bookPages_.begin(), bookPages_.end(), pdfPage);
  return found == bookPages_.end() ? -1 : static_cast<int>(found - bookPages_.begin());
}

void PDFDocument::SetPasswordCallback(PasswordCallback callback, void* userData) {
  passwordCallback_ = callback;
  passwordUserData_ = userData;
}

// A preset password gets one try and the callback is then not asked. The password that opened the
// file is kept in acceptedPassword_ until Close.
bool PDFDocument::RequestPassword(PDDoc doc) {
  if (!doc) return false;
  if (presetPassword_) {
    if (!PasswordOpens(doc, *presetPassword_).value_or(false)) {
      ++passwordsRefused_;
      return false;
    }
    acceptedPassword_ = *presetPassword_;
    return true;
  }
  if (!passwordCallback_) return false;
  constexpr int kAttempts = 3;
  std::u16string password;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    password.clear();
    // A callback that gives up adds no refusal, so giving up at the first question is reported as
    // a password needed, not a wrong one.
    if (!passwordCallback_(&password, inputPath_.c_str(), passwordUserData_)) return false;
    std::string narrow = platform::Utf16ToUtf8(password);
    const std::optional<bool> opens = PasswordOpens(doc, narrow);
    // The library failed on the check itself, so asking again is pointless and nothing is counted
    // as refused.
    if (!opens) return false;
    if (*opens) {
      acceptedPassword_ = std::move(narrow);
      return true;
    }
    ++passwordsRefused_;
  }
  // After three refusals the callback is called a fourth time with "ERROR" in place of a password,
  // to tell it that the attempts are over; its answer is ignored.
  password = u"ERROR";
  passwordCallback_(&password, inputPath_.c_str(), passwordUserData_);
  return false;
}

void PDFDocument::SetProgressCallback(ProgressCallback callback, void* userData) {
  progressCallback_ = callback;
  progressUserData_ = userData;
}

// True means carry on, so a muted document or one without a callback never stops the conversion.
bool PDFDocument::ReportProgress(int done, int total, int kind) {
  if (progressMute_ > 0 || !progressCallback_) return true;
  return progressCallback_(progressUserData_, done, total, kind);
}

void PDFDocument::SetConversionOptions(const ConversionOptions& options) {
  options_ = options;
  SetLayoutMode(options.layoutMode);
  SetHiddenObjectOption(options.hiddenObjects);
}

// The corners change only when the area is enabled with both points given; switching it off keeps
// the last ones.
void PDFDocument::SetCropArea(bool enable, const platform::POINT* first, const platform::POINT* second) {
  if (enable && first && second) {
    cropFirst_ = *first;
    cropSecond_ = *second;
  }
  cropEnabled_ = enable;
}

// The corners are handed out even when cropping is off, so the result has to be checked before
// they are used. Either pointer may be null.
bool PDFDocument::GetCropArea(platform::POINT* first, platform::POINT* second) const {
  if (first) *first = cropFirst_;
  if (second) *second = cropSecond_;
  return cropEnabled_;
}

}  // namespace engine
