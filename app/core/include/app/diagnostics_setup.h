// The start-up steps of the converter that need no window: the log under the
// application-data folder, the report settings, the system-information block,
// and the exit status of a failed start.
#pragma once

#include <memory>
#include <string>

#include "app/scope_timer.h"

namespace app {

// Exit status of a run whose PDF library could not start.
constexpr int kExitPdfLibraryFailed = -1;

// The converter's folder in the application-data folder.
std::u16string AppDataFolder();

// Installs the crash handler: its report "ERRORLOG.TXT" goes into the
// converter's application-data folder and is handed to the report program
// beside the converter. Done first thing in main, before any window exists.
bool InstallConverterCrashHandler();

// Opens the log "<app data>/Orvant PDF To EPUB Converter/Orvant PDF To EPUB
// Converter.log", turns on the time prefix, registers the report program
// (when it is installed beside the program) and the OCR plug-in's log as a
// report file (of error and crash reports alike), writes the version and the system information, and installs
// the null-text handler. Returns the application's timer, whose end is the
// run's last log line.
std::unique_ptr<ScopeTimer> InitDiagnostics();

// The null-text handler: shows the first report through the log's error
// message and ignores the later ones.
void ReportNullString(const std::u16string& text);

// Shows text 12 and gives the exit status of a failed library start.
int ReportPdfLibraryFailure();

}  // namespace app
