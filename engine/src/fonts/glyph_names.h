// Glyph names and the Unicode values they stand for.
#pragma once

#include <cstdint>

namespace engine {

// The first value of the glyph list's row for the name; -1 when absent.
int AglFindByName(const char* name);
// The name of the first glyph-list row (in list order) that has the value
// among its values; null when none.
const char* AglFindByCode(int value);
// An "afiiNNNNN" name with a single value becomes the first other name for
// that value; every other name is returned unchanged.
const char* NormalizeAfiiName(const char* name);
// The WinAnsiEncoding code of a Unicode value through the Latin set; -1.
int WinAnsiCodeForUnicode(std::uint16_t value);
// The Latin-set name of a WinAnsiEncoding code; null when none.
const char* LatinNameForWinAnsiCode(int code);
bool IsLatinGlyphName(const char* name);

// The value of a glyph name without a font: the glyph list, the extra
// names, then the numbering conventions ("uniXXXX", "uXXXX", "Cnn", "Lnn",
// "MTnn", single characters, decimal numbers). At most 127 characters of
// the name count. -2 when the name says nothing.
int UnicodeValueForGlyphName(const char* name);

// The first remap partner of a value in the Cyrillic-on-Latin table, or
// the value itself.
int RemapCyrillicLatin(int value);

}  // namespace engine
