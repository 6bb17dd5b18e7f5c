// The PDF library's resource folders beside the program, in the order its
// session takes them: the font folder, then the CMap folder. Every thread
// that reads PDFs starts an engine::PdfLibrarySession with them.
#pragma once

#include <string>
#include <vector>

namespace app {

std::vector<std::u16string> PdfLibraryFolders();

}  // namespace app
