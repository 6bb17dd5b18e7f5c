// A message about a file that could not be opened or converted, with the
// reason on a line of its own, so that the user reads why and not only that.
#pragma once

#include <string>

#include "engine/conversion.h"

namespace app {

// The reason as a sentence ("The file is damaged beyond repair."); empty for
// a failure without a reason.
std::u16string FailureSentence(engine::Failure failure);

// `message`, then the reason on the next line when there is one.
std::u16string WithReason(std::u16string message, engine::Failure failure);

}  // namespace app
