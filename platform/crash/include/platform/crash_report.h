// The crash handler. A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// writes the report "ERRORLOG.TXT" (UTF-16LE with a byte-order mark): the
// cause, the time, the system, the registers, the bytes at the faulting
// instruction, the mapped modules and a stack dump. The report program is
// then started with the report files, and the process ends with the signal's
// default action, so a parent still sees the signal.
//
// Everything the handler needs is prepared by InstallCrashHandler and
// AddFile; the handler itself only uses async-signal-safe calls, never
// allocates or locks, and runs on an alternate stack so that a stack overflow
// of the installing thread is reported too. A fault inside the handler ends
// the process at once. Termination requests (SIGTERM, SIGINT) are left alone.
#pragma once

#include <string>

namespace platform {
namespace crash {

struct CrashSettings {
  // Folder of the report (UTF-8); created, with its parents, when the crash
  // happens and it does not exist.
  std::string report_folder;
  // The program started with the report; empty, or not executable, for none.
  std::string report_program;
  // The report program's first argument.
  std::string application_name;
};

// The report's file name inside the report folder.
inline constexpr char kReportFileName[] = "ERRORLOG.TXT";

// Installs the handler for the fault signals on an alternate stack; false
// when a path does not fit the handler's fixed buffers or a signal could not
// be taken. Calling it again replaces the settings.
bool InstallCrashHandler(const CrashSettings& settings);

namespace CrashReport {

// Appends a file handed to the report program; false when the list is full
// or the path too long.
bool AddFile(const std::string& path);
// The diagnostic log that is open now (empty: none); handed to the report
// program after the files added with AddFile and before the report itself.
bool SetLogFile(const std::string& path);

}  // namespace CrashReport

namespace testing {
// Called by the handler in the middle of a report, so that tests can fault
// inside the handler.
void SetReportHook(void (*hook)());
}  // namespace testing

}  // namespace crash
}  // namespace platform
