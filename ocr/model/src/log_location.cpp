/*
 * Builds the UTF-16 path of the log file and creates its folder on the way; an empty result means
 * no state folder or a failed directory creation.
 */
#include "ocr/model/log_location.h"

#include "platform/files.h"
#include "platform/special_folders.h"
#include "platform/text_codec.h"

namespace ocr {

std::u16string OcrLogPath() {
  const std::string state = platform::SpecialFolderPath(platform::SpecialFolder::kState);
  if (state.empty()) return std::u16string();
  const std::string folder = state + "/TarnwickOCRHelper";
  if (!platform::CreateDirectories(folder)) return std::u16string();
  return platform::PathToUtf16(folder + "/OrvantOCRLog.txt");
}

}  // namespace ocr
