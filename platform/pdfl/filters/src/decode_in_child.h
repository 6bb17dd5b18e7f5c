#pragma once
// Runs a third-party decoder in a child process with a time limit. Some
// damaged streams send a decoder into a loop that never ends, and a loop
// inside a library cannot be stopped from the calling thread; a child
// process can be killed, and the conversion goes on without that image.

#include <functional>

#include "pdfl/filters/decoded_image.h"

namespace pdfl::filters::internal {

// decode() run in a forked child; its image comes back through a pipe.
// Throws FilterError (named after filter) when decode throws, the child
// dies, or it has not finished after seconds (the child is then killed).
// Where no child can be made, decode runs here.
DecodedImage DecodeInChild(const std::function<DecodedImage()>& decode, double seconds, const char* filter);

}  // namespace pdfl::filters::internal
