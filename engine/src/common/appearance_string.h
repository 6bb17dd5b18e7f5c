// A form field's default appearance string: its font, size and colour.
#pragma once

#include <string>

#include "pdfl/fixed.h"
#include "platform/win_types.h"

namespace engine {

// A form field's default appearance "/Font size Tf [colour operator]".
// fontNameOut receives the font name with its slash (at most 127 bytes).
bool ParseAppearanceString(const char* text, int length, std::string* fontNameOut, ASFixed* size,
                           platform::COLORREF* colour);
// numbers[0] is the size; numbers[1..] the components of space 1 grey, 2 RGB
// or 3 CMYK.
bool ParseAppearanceColour(const char* const* numbers, int count, int space, ASFixed* size, platform::COLORREF* colour);

}  // namespace engine
