// Connects the application's library sessions to the PDF layer: every
// PdfLibrarySession then starts and ends a real session of the PDF library
// on its thread, with the program's font and CMap folders.
#pragma once

namespace pdfmodel {

void InstallPdfLibraryCalls();

}  // namespace pdfmodel
