// Accents drawn as separate glyphs over their base letters: each row gives
// the spacing accent, a base letter and the letter they compose to.
#pragma once

#include <cstddef>

namespace layout {

struct AccentComposition {
  char16_t accent;
  char16_t base;
  char16_t composed;
};

// Sorted by accent and, within an accent, by base letter.
extern const AccentComposition kAccentCompositionTable[];
extern const std::size_t kAccentCompositionCount;

// The first row of the accent, or null when the character is no accent.
const AccentComposition* FindAccentRows(char16_t accent);
// The letter the accent and base compose to, or 0 when they do not.
char16_t ComposeAccent(char16_t accent, char16_t base);

}  // namespace layout
