// The converter's names and version as it shows and logs them.
#pragma once

#include <string>

#include "orvant_version.h"

namespace app {

inline constexpr char16_t kDisplayName[] = u"Orvant PDF To EPUB Converter";
inline constexpr char16_t kProductVersion[] = u"" ORVANT_VERSION;
// "name version", as logs and books name the program.
inline std::u16string ProductNameAndVersion() { return std::u16string(kDisplayName) + u" " + kProductVersion; }
// What a program's --version prints: "PROGRAM (display name) version" and
// the licence.
std::string VersionText(const char* program);
// The folder of the converter's files in the application-data folder.
inline constexpr char16_t kAppDataFolderName[] = u"Orvant PDF To EPUB Converter";
inline constexpr char16_t kLogFileName[] = u"Orvant PDF To EPUB Converter.log";
// The log of the run before, kept when a new run starts its own.
inline constexpr char16_t kPreviousLogFileName[] = u"Orvant PDF To EPUB Converter.previous.log";
// The report program beside the converter that error reports start.
inline constexpr char16_t kReportProgramName[] = u"ErrorReport";
// The OCR plug-in's log, relative to the user's state folder (never in the
// plug-in's data folder, which may be the system's).
inline constexpr char16_t kOcrLogRelativePath[] = u"TarnwickOCRHelper/OrvantOCRLog.txt";

}  // namespace app
