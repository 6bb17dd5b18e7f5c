#include "file_report.h"

#include <cstdio>

#include "exit_status.h"

namespace {

// The length of the valid UTF-8 sequence at text[i], or 0.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned min = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, min = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, min = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, min = 0x10000;
  else return 0;
  if (i + length > text.size()) return 0;
  unsigned code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out.append(text, i, length);
    }
    i += length;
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
    if (i > 0) line += ',';
    line += "{\"page\":" + std::to_string(r.notices[i].first) + ",\"text\":" + Quoted(r.notices[i].second) + "}";
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", r.seconds);
  return line + "],\"seconds\":" + seconds + ",\"error\":" + Quoted(r.error) + "}\n";
}
