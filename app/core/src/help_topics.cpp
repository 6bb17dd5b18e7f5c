/*
 * Builds the help file's path and, for certain context numbers, appends a page inside it. Only the
 * low 16 bits count, so 0x10023 selects the same page as 35.
 */
#include "app/help_topics.h"

#include "app/path_buffer.h"

namespace app {

std::u16string HelpFilePath() { return PathBuffer().SetModuleFolderFile(kHelpFileName).Text(); }

std::u16string HelpPathForContext(uint32_t data) {
  std::u16string path = HelpFilePath();
  switch (data & 0xFFFF) {
    case 35: case 37: case 39: case 41: case 60:
      path += u"::/advanced.htm";
      break;
    case 87: case 88: case 89:
      path += u"::/pdfprops.htm";
      break;
    default:
      break;
  }
  return path;
}

}  // namespace app
