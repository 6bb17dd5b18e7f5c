/*
 * Escapes text for two places in a book's markup: link targets inside attributes and strings
 * inside the stylesheet.
 */
#include "writers/epub_markup.h"

#include <cstdio>

#include "platform/text_codec.h"

namespace epub {

// Markup characters become entities and bytes outside 0x21-0x7E become percent codes, so "a b&c"
// gives "a%20b&amp;c". A percent sign passes through, which keeps existing codes intact.
std::string EscapeHref(std::string_view target) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(target.size());
  for (char ch : target) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      default: break;
    }
    if (byte <= 0x20 || byte >= 0x7F) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

// Quotes, backslashes and units outside printable ASCII become hex escapes: a double quote turns
// into \22 and a space.
std::string EscapeCssString(std::string_view cp1252) {
  std::string out;
  const std::u16string wide = platform::Cp1252ToUtf16(cp1252);
  for (char16_t unit : wide) {
    if (unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\') {
      out += char(unit);
    } else {
      // A CSS hex escape ends at the space that follows it.
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\%x ", unsigned(unit));
      out += buf;
    }
  }
  return out;
}

}  // namespace epub
