// The Unicode properties page analysis asks of characters, and the inverse
// bidirectional reordering of right-to-left lines. ICU answers them; it is
// loaded on the first character that needs it rather than with the program,
// since Latin text never does. Where it cannot be loaded, no character is a
// mark or written right to left, and lines keep their order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::unicode {

// General category Mn: a combining mark that takes no room of its own.
bool IsNonSpacingMark(char32_t c);
// Canonical combining class: the order in which a letter's marks are kept
// (an Arabic vowel before its shadda); 0 for a letter.
int CombiningClass(char32_t c);
// Bidirectional class R or AL.
bool IsRightToLeft(char32_t c);
// Bidirectional class L.
bool IsLeftToRight(char32_t c);

// Where each character of `text`, shown from left to right on a line of the
// given direction, goes in reading order: ICU's bidirectional algorithm run
// inversely (like direct). map[i] is the place in text of the i-th character
// in reading order, -1 for none. False when ICU cannot reorder the text.
bool ReadingOrderMap(const std::u16string& text, bool rightToLeftLine, std::vector<std::int32_t>* map);

}  // namespace platform::unicode
