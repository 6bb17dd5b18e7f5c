// Stopping a conversion at the user's request: the Stop command's flag, which
// task lists hand to their conversions unless given another, and the
// exception that ends a whole task list.
#pragma once

#include <atomic>
#include <exception>

namespace app {

class user_cancel_error : public std::exception {
 public:
  const char* what() const noexcept override { return "Stop"; }
};

// Written by the user-interface thread, read by the conversion thread.
std::atomic<bool>& IsStopRequested();

}  // namespace app
