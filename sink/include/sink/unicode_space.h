// The white-space test shared by the writers, the emitter and the text runs.
#pragma once

// True for U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+180E,
// U+2000..U+200C, U+2028, U+2029, U+202F, U+205F and U+3000. U+200B and
// U+200C count as spaces; U+200D does not.
bool IsUnicodeSpace(char16_t c);
