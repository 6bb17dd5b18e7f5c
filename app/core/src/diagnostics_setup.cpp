#include "app/diagnostics_setup.h"

#include <atomic>
#include <cstdio>

#include "app/diagnostic_log.h"
#include "app/message_box.h"
#include "app/path_buffer.h"
#include "app/product.h"
#include "app/resource_strings.h"
#include "app/text_helpers.h"
#include "platform/crash_report.h"
#include "platform/file_version.h"
#include "platform/files.h"

namespace app {
namespace {

std::atomic<bool> g_report_null{true};

}  // namespace

std::u16string AppDataFolder() {
  return PathBuffer().SetSpecialFolder(platform::SpecialFolder::kAppData).Append(kAppDataFolderName).Text();
}

bool InstallConverterCrashHandler() {
  platform::crash::CrashSettings settings;
  settings.report_folder = PathBuffer(AppDataFolder()).ToUtf8();
  settings.report_program = PathBuffer().SetModuleFolderFile(kReportProgramName).ToUtf8();
  settings.application_name = PathBuffer(kDisplayName).ToUtf8();
  // The report names the program's version in its module entry.
  platform::crash::SetProgramVersion("Tarnwick", settings.application_name, settings.application_name,
                                     Utf16ToUtf8(kProductVersion));
  return platform::crash::InstallCrashHandler(settings);
}

std::unique_ptr<ScopeTimer> InitDiagnostics() {
  const PathBuffer folder(AppDataFolder());
  // The parents too: a new account may have no ~/.local/share yet.
  platform::CreateDirectories(folder.ToUtf8());
  PathBuffer log = folder;
  log.Append(kLogFileName);
  // The log starts empty each run; the last run's is kept beside it, since a
  // user who restarts to report a problem needs what happened before.
  PathBuffer previous = folder;
  previous.Append(kPreviousLogFileName);
  if (log.Exists()) std::rename(log.ToUtf8().c_str(), previous.ToUtf8().c_str());
  if (DiagnosticLog::Open(log.GetPath())) platform::crash::CrashReport::SetLogFile(log.ToUtf8());
  DiagnosticLog::SetTimePrefix(true);

  // A report can only be offered when the report program is installed.
  const PathBuffer report = PathBuffer().SetModuleFolderFile(kReportProgramName);
  if (report.Exists()) DiagnosticLog::SetReportProgram(report.Text());

  auto timer = std::make_unique<ScopeTimer>(u"Application: %s %s", kDisplayName, kProductVersion);
  DiagnosticLog::Write(u"Product Version: %s", kProductVersion);
  DiagnosticLog::WriteSystemInfo();
  DiagnosticLog::SetProductName(ProductNameAndVersion());
  DiagnosticLog::Write(u"BuildWithLineInfo");

  const PathBuffer ocr_log = PathBuffer().SetSpecialFolder(platform::SpecialFolder::kState).Append(kOcrLogRelativePath);
  DiagnosticLog::AddReportFile(ocr_log.Text());
  platform::crash::CrashReport::AddFile(ocr_log.ToUtf8());
  if (previous.Exists()) {
    DiagnosticLog::AddReportFile(previous.Text());
    platform::crash::CrashReport::AddFile(previous.ToUtf8());
  }

  SetNullStringHandler(&ReportNullString);
  return timer;
}

void ReportNullString(const std::u16string& text) {
  if (g_report_null.exchange(false)) DiagnosticLog::ShowMessage(u"%s", text);
}

int ReportPdfLibraryFailure() {
  ShowMessageBox(LoadResourceString(12), kMbOk);
  return kExitPdfLibraryFailed;
}

}  // namespace app
