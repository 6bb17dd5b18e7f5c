// Connects the application's library sessions to the PDF layer: every
// PdfLibrarySession then starts and ends a real session of the PDF library
// on its thread, with the program's font and CMap folders.
#pragma once

#include <string>
#include <vector>

namespace engine {

void InstallPdfLibraryCalls();

// Starts a session of the PDF library on the calling thread with the given
// font and CMap folders (UTF-8; an empty entry stays an empty entry);
// the library's result, 0 on success. End it with PDFLTerm.
int StartLibrarySession(const std::vector<std::string>& folders);

}  // namespace engine
