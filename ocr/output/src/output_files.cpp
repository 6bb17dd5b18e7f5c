#include "ocr/output/output_files.h"

#include <string_view>

#include "platform/files.h"
#include "platform/text_codec.h"

namespace ocr {

namespace {

int WriteAtomically(const std::u16string& path, std::string_view bytes) {
  if (path.empty()) return -1;
  platform::AtomicFileWriter file(platform::Utf16ToPath(path));
  if (!file.ok() || !file.Write(bytes) || !file.Commit()) return -1;
  return 0;
}

}  // namespace

int WriteBytesToFile(const std::u16string& path, const std::string& data) { return WriteAtomically(path, data); }

int WriteBytesToFile(const std::u16string& path, const std::vector<uint8_t>& data) {
  return WriteAtomically(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

int WriteWideTextToFile(const std::u16string& path, const std::u16string& text) {
  return WriteAtomically(path, platform::Utf16ToUtf8(text));
}

std::string NarrowText(const std::u16string& text) { return platform::Utf16ToCp1252(text, '?'); }

}  // namespace ocr
