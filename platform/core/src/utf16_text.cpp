/*
 * Splits UTF-16 units into bytes low half first, so the output is little-endian on any host, and
 * starts a writer's file with the byte-order mark.
 */
#include "platform/utf16_text.h"

namespace platform {

std::string EncodeUtf16Le(std::u16string_view text, bool crlf) {
  std::string bytes;
  bytes.reserve(text.size() * 2 + 16);
  auto put = [&bytes](char16_t c) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  };
  for (char16_t c : text) {
    if (crlf && c == u'\n') put(u'\r');
    put(c);
  }
  return bytes;
}

Utf16TextWriter::Utf16TextWriter(const std::string& path) : file_(path) {
  file_.Write(std::string_view(kUtf16LeBom, 2));
}

}  // namespace platform
