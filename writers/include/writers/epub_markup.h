// Escaping rules of the EPUB writer's XHTML, CSS and package files.
#pragma once

#include <string>
#include <string_view>

namespace epub {

// UTF-16 text as plain ASCII XHTML: '"' '&' '<' '>' as entity references,
// U+0000..U+0020, surrogates, U+FFFE and U+FFFF as one space each, every
// other unit from U+0080 up as "&#N;" with its decimal value. A character
// outside the Basic Multilingual Plane therefore becomes two spaces.
std::string EscapeText(std::u16string_view text);

// A link target for an href attribute: '&' '<' '>' '"' as entity references,
// and bytes that no URI may hold raw (controls, space, 0x7F and every byte
// from 0x80 up) percent-encoded.
std::string EscapeHref(std::string_view target);

// A Windows-1252 font name as the inside of a double-quoted CSS string:
// '"', '\\', controls and every non-ASCII character as CSS hex escapes, so the
// UTF-8 stylesheet stays valid whatever the name holds.
std::string EscapeCssString(std::string_view cp1252);

}  // namespace epub
