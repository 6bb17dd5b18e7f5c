/*
 * Turns UTF-16 text into ASCII HTML one unit at a time: markup characters become named entities,
 * units from 0x80 up decimal references, while units up to 0x20, surrogate halves and 0xFFFE
 * upwards become spaces.
 */
#include "writers/html_escape.h"

namespace html {

std::string EscapeText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t unit : text) {
    switch (unit) {
      case u'"': out += "&quot;"; continue;
      case u'&': out += "&amp;"; continue;
      case u'<': out += "&lt;"; continue;
      case u'>': out += "&gt;"; continue;
      default: break;
    }
    if (unit <= 0x20 || (unit >= 0xD800 && unit <= 0xDFFF) || unit >= 0xFFFE) {
      out += ' ';
    } else if (unit >= 0x80) {
      out += "&#" + std::to_string(unsigned(unit)) + ";";
    } else {
      out += char(unit);
    }
  }
  return out;
}

}  // namespace html
