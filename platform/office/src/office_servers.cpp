/*
 * Holds what the office servers have in common: raising errors, reading arguments, and printing or
 * saving through a LibreOffice conversion. Both conversion helpers work in a temporary folder and
 * end in Refuse when a step fails, so a normal return means success. RegisterOfficeServers ties
 * the servers to their class names and has to run before those names can be found through the
 * default registry.
 */
#include "office/office_servers.h"

#include <mutex>

#include "platform/files.h"
#include "platform/text_codec.h"
#include "print/spooler.h"
#include "server_support.h"

namespace office {

void Refuse(const std::string& text) {
  throw dispatch::DispatchException(dispatch::kExceptionOccurred, platform::Utf8ToUtf16(text));
}

void Unknown() { throw dispatch::OleException(dispatch::kMemberNotFound); }

const dispatch::Variant& Arg(const std::vector<dispatch::Variant>& args, size_t index) {
  static const dispatch::Variant missing = dispatch::Variant::Missing();
  return index < args.size() ? args[index] : missing;
}

std::string PathArg(const std::vector<dispatch::Variant>& args, size_t index) {
  const dispatch::Variant& value = Arg(args, index);
  if (value.type != dispatch::VarType::kBstr) throw dispatch::OleException(dispatch::kTypeMismatch);
  return platform::Utf16ToUtf8(value.text);
}

void PrintThroughSpooler(OfficeSuite& suite, const std::string& document, const std::string& queue) {
  platform::TempFolder work = platform::TempFolder::ForThisProcess("orvant-office-print-");
  std::string error;
  // When the folder could not be made, Convert is not called and the message ends without a
  // reason.
  const std::string pdf = work.ok() ? suite.Convert(document, "pdf", work.path(), &error) : std::string();
  if (pdf.empty()) Refuse("The document could not be printed: " + error);
  const size_t slash = document.rfind('/');
  // The job is titled with the bare file name: "/docs/report.doc" is spooled as "report.doc".
  if (!print::SpoolPdfDocument(queue, slash == std::string::npos ? document : document.substr(slash + 1), pdf))
    Refuse("The printer \"" + queue + "\" did not take the document.");
}

void SaveConverted(OfficeSuite& suite, const std::string& document, const std::string& format,
                   const std::string& target) {
  platform::TempFolder work = platform::TempFolder::ForThisProcess("orvant-office-save-");
  std::string error, bytes;
  const std::string converted = work.ok() ? suite.Convert(document, format, work.path(), &error) : std::string();
  if (converted.empty()) Refuse("The document could not be saved: " + error);
  // The target is written only after the conversion has succeeded, from bytes already read in
  // full, so a failed conversion leaves an existing file as it was.
  if (!platform::ReadFile(converted, bytes) || !platform::WriteFileAtomic(target, bytes))
    Refuse("The file \"" + target + "\" could not be written.");
}

void RegisterOfficeServers() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The once flag is used up even when LibreOffice is absent, so installing it later has no
    // effect until the process restarts.
    if (!OfficeSuite::Available()) return;
    dispatch::ClassRegistry::Default().Add(
        [](const std::u16string& name) -> std::shared_ptr<dispatch::DispatchObject> {
          if (name == u"Word.Application") return CreateWordApplication();
          if (name == u"Excel.Application") return CreateExcelApplication();
          if (name == u"Powerpoint.Application") return CreatePowerPointApplication();
          return nullptr;
        },
        true);
  });
}

}  // namespace office
