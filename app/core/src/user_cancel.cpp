/*
 * One stop flag shared by all callers, false until one sets it.
 */
#include "app/user_cancel.h"

namespace app {

std::atomic<bool>& IsStopRequested() {
  static std::atomic<bool> stop{false};
  return stop;
}

}  // namespace app
