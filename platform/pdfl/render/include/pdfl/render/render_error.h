#pragma once

#include <stdexcept>
#include <string>

namespace pdfl::render {

// Why a renderer could not be opened or a region could not be drawn.
enum class RenderErrorCode {
  kOpenFailed,       // missing, unreadable, not a PDF or damaged beyond repair
  kBadPassword,      // encrypted and the password does not open it
  kPageOutOfRange,   // no page with that index
  kBadRequest,       // empty or malformed region, matrix or buffer
  kTooLarge,         // more pixels than one request may hold
  kRenderFailed,     // the renderer itself failed (out of memory, ...)
  kTimedOut,         // the drawing took longer than the request allowed
  kStopped,          // the request's stop check asked to give it up
};

// The one error type this library throws; the message is meant for a log or
// an error report and names the file or the request at fault.
class RenderError : public std::runtime_error {
 public:
  RenderError(RenderErrorCode code, const std::string& message)
      : std::runtime_error(message), code_(code) {}

  RenderErrorCode code() const { return code_; }

 private:
  RenderErrorCode code_;
};

}  // namespace pdfl::render
