/*
 * Writes the bytes through an atomic writer, committing only after the whole write has succeeded.
 */
#include "rtf_html_files.h"

#include "platform/files.h"

namespace ocr {

int32_t WriteOutputFile(const std::string& path, std::string_view bytes) {
  if (path.empty()) return -1;
  platform::AtomicFileWriter file(path);
  if (!file.ok() || !file.Write(bytes) || !file.Commit()) return -1;
  return 0;
}

}  // namespace ocr
