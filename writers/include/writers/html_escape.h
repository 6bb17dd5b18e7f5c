// Text escaping shared by the EPUB and Mobipocket writers' markup.
#pragma once

#include <string>
#include <string_view>

namespace html {

// UTF-16 text as plain ASCII (X)HTML for element content, attribute values
// and metadata: '"' '&' '<' '>' as entity references, U+0000..U+0020,
// surrogates, U+FFFE and U+FFFF as one space each, every other unit from
// U+0080 up as "&#N;" with its decimal value. A character outside the Basic
// Multilingual Plane therefore becomes two spaces.
std::string EscapeText(std::u16string_view text);

}  // namespace html
