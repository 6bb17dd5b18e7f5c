/*
 * Returns two folders beneath the module's own: first the font folder, then the CMap folder.
 */
#include "app/pdf_library_folders.h"

#include "app/path_buffer.h"

namespace app {

std::vector<std::u16string> PdfLibraryFolders() {
  return {PathBuffer().SetModuleFolderFile(u"Datalogics/Font").Text(),
          PathBuffer().SetModuleFolderFile(u"Datalogics/CMap").Text()};
}

}  // namespace app
