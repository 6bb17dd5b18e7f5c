// The shell's verbs on a document, as the desktop offers them here:
// "open" hands the file to the desktop's default program for it (xdg-open),
// and "printto" prints it to a named printer queue: LibreOffice lays the
// document out as a PDF, which is spooled on the local queue of that name or
// handed to the system's print service (see print/spooler.h).
//
// Results keep the shell's convention: above 32 the verb was carried out (or,
// for "open", the default program was started); 32 or less names why not.
#pragma once

#include <string>

namespace office {

// Results of 32 or less.
constexpr int kShellFileNotFound = 2;
constexpr int kShellAccessDenied = 5;
constexpr int kShellNoAssociation = 31;
// A result above 32.
constexpr int kShellDone = 42;

constexpr int kShowHidden = 0;
constexpr int kShowNormal = 5;

// `file` and `parameters` may carry the double quotation marks the shell's
// callers put around paths with blanks (PathQuoteSpaces) and queue names;
// one pair around the whole text is dropped. `show` is the window state the
// program is asked to start in; programs of this desktop choose their own.
int ShellExecute(const std::string& verb, const std::string& file, const std::string& parameters, int show);

}  // namespace office
