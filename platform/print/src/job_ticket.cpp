/*
 * Keeps the fields of one print job as INI keys, with each getter and setter pair sharing a
 * section and key. Since every call goes to the file, a getter sees what the last successful
 * setter stored.
 */
#include "print/job_ticket.h"

#include "print/profile.h"

namespace print {
namespace {

constexpr char16_t kDocument[] = u"Document";
constexpr char16_t kPreprocess[] = u"Preprocess";
constexpr char16_t kPdf[] = u"PDF";
// Used in both the Preprocess and PDF sections; the section tells the two paths apart.
constexpr char16_t kFile0[] = u"File0";

}  // namespace

std::u16string JobTicketIni::GetDocumentName() const { return GetPrivateProfileString(kDocument, u"Name", u"", path_); }

bool JobTicketIni::SetDocumentName(std::u16string_view name) {
  return WritePrivateProfileString(kDocument, u"Name", name, path_);
}

bool JobTicketIni::GetPreprocessingResult() const {
  return GetPrivateProfileString(kDocument, u"PreprocessingResult", u"", path_) != u"Cancel";
}

bool JobTicketIni::SetPreprocessingResult(bool success) {
  // Success stores an empty value, which replaces an earlier "Cancel".
  return WritePrivateProfileString(kDocument, u"PreprocessingResult", success ? u"" : u"Cancel", path_);
}

bool JobTicketIni::IsPreprocessedByMainApp() const {
  return GetPrivateProfileInt(kPreprocess, u"ByMainApp", 0, path_) != 0;
}

bool JobTicketIni::SetPreprocessedByMainApp(bool byMainApp) {
  return WritePrivateProfileString(kPreprocess, u"ByMainApp", byMainApp ? u"1" : u"0", path_);
}

std::u16string JobTicketIni::GetPreprocessFile() const {
  return GetPrivateProfileString(kPreprocess, kFile0, u"", path_);
}

bool JobTicketIni::SetPreprocessFile(std::u16string_view path) {
  std::u16string value(path);
  // The profile reader removes this one pair of quotes, so GetPreprocessFile returns the path as
  // it was given here.
  if (value.find(u' ') != std::u16string::npos) value = u"\"" + value + u"\"";
  return WritePrivateProfileString(kPreprocess, kFile0, value, path_);
}

std::u16string JobTicketIni::GetPdfFile() const { return GetPrivateProfileString(kPdf, kFile0, u"", path_); }

bool JobTicketIni::SetPdfFile(std::u16string_view path) { return WritePrivateProfileString(kPdf, kFile0, path, path_); }

}  // namespace print
