// Escaping rules of the EPUB writer's XHTML, CSS and package files.
#pragma once

#include <string>
#include <string_view>

// Text itself is escaped by html::EscapeText, as in the Mobipocket writer.
#include "writers/html_escape.h"

namespace epub {

// A link target for an href attribute: '&' '<' '>' '"' as entity references,
// and bytes that no URI may hold raw (controls, space, 0x7F and every byte
// from 0x80 up) percent-encoded.
std::string EscapeHref(std::string_view target);

// A Windows-1252 font name as the inside of a double-quoted CSS string:
// '"', '\\', controls and every non-ASCII character as CSS hex escapes, so the
// UTF-8 stylesheet stays valid whatever the name holds.
std::string EscapeCssString(std::string_view cp1252);

}  // namespace epub
