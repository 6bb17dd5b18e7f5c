// Corrections of characters by the company they keep inside a word: the
// shapes digits and letters share, capital I against small l, and the final
// character codes through the language.
#pragma once

#include <cstdint>

namespace ocr {

class PageRegion;

// '0' and 'o', '1' and 'l', '8' and 'S' by whether the word is mostly
// letters or mostly digits. Always 0.
int32_t ResolveDigitsAndLetters(PageRegion& region);
// 'I' and 'l' by the case of the rest of the word, the letter after a first
// glyph, and whether the word reads as a roman numeral. Always 0.
int32_t ResolveIAndL(PageRegion& region);
// Every recognised element's code through the current language; a
// character outside it gets the document's replacement code. -1 when no
// language is in use (nothing changes), else 0.
int32_t AssignElementCodes(PageRegion& region);

}  // namespace ocr
