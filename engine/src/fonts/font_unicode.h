// Turning code-to-Unicode table values into text, cleaning that text, and
// judging a font's ToUnicode translations before they override the table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// The text of one table value: -10/-11/-12 the pairs "Th", "fj", "ft", -1 a
// space, 0 and above the value itself. Any other negative value gives a
// space that counts as unmapped unless `realBlank` says the code's glyph is
// a real blank one. -2 gives nothing (empty text, unmapped).
std::u16string TextForCodeValue(int value, bool realBlank, bool* unmapped);

// Cleans the text of a code: white space to spaces, soft hyphen and minus
// to "-", ligatures spelt out, old-style and small-capital private-use
// letters to plain ones (*smallCaps is set then), some Arabic presentation
// forms to their letters. `faceHasGlyph` answers for the font's regular
// installed face (null when there is none).
std::u16string NormalizeUnicodeText(const std::u16string& text, bool* smallCaps,
                                    const std::function<bool(char16_t)>& faceHasGlyph);

// What a font's ToUnicode map gives for every code of its table, judged as
// a whole. `translations[code]` holds up to 8 units; `isBlankDot(code)`
// says the code's glyph is a flat, wide one (a "." drawn as a blank);
// `symbolFamily` is true for Wingdings and Webdings. Fills `out` (one value
// per code, -2 where nothing is given) and returns false when the map is
// rejected.
bool JudgeToUnicode(const std::vector<std::u16string>& translations, bool symbolFamily,
                    const std::function<bool(int)>& isBlankDot, std::vector<int>* out);

}  // namespace engine
