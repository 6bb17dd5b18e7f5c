// Failures of the output, told by their reason.
#pragma once

#include <string>

#include "engine/conversion.h"

namespace engine {

// The reason an errno of writing the output stands for.
Failure FailureOfError(int error);

// What can be known of the output before any page is read: its name is too
// long, it is a folder, it is the input itself (under any name), or its disk
// or the temporary folder's is full. kNone when none of these holds.
Failure CheckOutput(const std::string& output, const std::string& input);

}  // namespace engine
