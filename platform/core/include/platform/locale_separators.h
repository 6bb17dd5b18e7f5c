// The user's decimal and thousands separators, for the numbers the program
// shows to people (never for numbers it writes into files, which use the C
// locale). Tests set them.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct LocaleSeparators {
  std::u16string decimal = u".";
  std::u16string thousands = u",";
};

// The separators of the user's locale (LC_NUMERIC from the environment), or
// the ones set by SetLocaleSeparators.
LocaleSeparators GetLocaleSeparators();
void SetLocaleSeparators(std::optional<LocaleSeparators> separators);

}  // namespace platform
