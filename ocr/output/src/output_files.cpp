/*
 * Turns UTF-16 paths into file system paths and passes strings, byte vectors and wide text to
 * WriteOutputFile, whose status the writers return unchanged.
 */
#include "ocr/output/output_files.h"

#include <string_view>

#include "platform/files.h"
#include "platform/text_codec.h"
#include "rtf_html_files.h"

namespace ocr {

namespace {

int WriteAtomically(const std::u16string& path, std::string_view bytes) {
  return WriteOutputFile(platform::Utf16ToPath(path), bytes);
}

}  // namespace

int WriteBytesToFile(const std::u16string& path, const std::string& data) { return WriteAtomically(path, data); }

int WriteBytesToFile(const std::u16string& path, const std::vector<uint8_t>& data) {
  return WriteAtomically(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// The text is stored as UTF-8, with no byte order mark added here.
int WriteWideTextToFile(const std::u16string& path, const std::u16string& text) {
  return WriteAtomically(path, platform::Utf16ToUtf8(text));
}

// Passes '?' as the replacement for characters that code page 1252 lacks.
std::string NarrowText(const std::u16string& text) { return platform::Utf16ToCp1252(text, '?'); }

}  // namespace ocr
