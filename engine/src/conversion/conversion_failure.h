// Failures of the output, told by their reason.
#pragma once

#include <string>

#include "engine/conversion.h"

namespace engine {

// The reason an errno of writing the output stands for.
Failure FailureOfError(int error);

// Why a writer failed whose errno cannot be trusted to be its own (errno
// after the writer's call): a full disk when that errno or the output's or
// the temporary folder's free room says so, kWriteFailed otherwise. Every
// format names a full disk with the same words, however its writer
// cleaned up after the failed write.
Failure WriterFailure(int error, const std::string& output);

// What can be known of the output before any page is read: its name is too
// long, it is a folder, it is the input itself (under any name), or its disk
// or the temporary folder's is full. kNone when none of these holds.
Failure CheckOutput(const std::string& output, const std::string& input);

}  // namespace engine
