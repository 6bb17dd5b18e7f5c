/*
 * Builds the JSON line for one file by joining fixed keys with values, in a fixed order. Each
 * string value goes through Quoted, which adds the quotes and escapes; numbers are written bare.
 */
#include "file_report.h"

#include <cstdio>

#include "exit_status.h"
#include "platform/text_codec.h"

namespace {

// JSON text is UTF-8: a name that is not (Linux names are bytes) has its
// bad bytes replaced first.
std::string Quoted(const std::string& text) {
  // The round trip through UTF-16 does the replacing, so the loop below can copy bytes from 0x80
  // up unchanged.
  const std::string utf8 = platform::Utf16ToUtf8(platform::Utf8ToUtf16(text));
  std::string out = "\"";
  for (const char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string JsonLine(const FileReport& r) {
  std::string line = "{\"file\":" + Quoted(r.input) + ",\"output\":" + Quoted(r.output) +
                     ",\"status\":" + Quoted(StatusName(r.status)) + ",\"code\":" + std::to_string(r.status) +
                     ",\"pages\":" + std::to_string(r.pages) + ",\"ocr_pages\":" + std::to_string(r.ocrPages) +
                     ",\"notices\":[";
  for (std::size_t i = 0; i < r.notices.size(); ++i) {
    // The comma goes before each notice but the first, so an empty list gives [].
    if (i > 0) line += ',';
    line += "{\"page\":" + std::to_string(r.notices[i].first) + ",\"text\":" + Quoted(r.notices[i].second) + "}";
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", r.seconds);
  return line + "],\"seconds\":" + seconds + ",\"error\":" + Quoted(r.error) + "}\n";
}
