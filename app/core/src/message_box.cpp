/*
 * Passes message boxes to a replaceable handler. With none set it answers at once: No to yes/no,
 * Cancel to retry/cancel and OK to other styles.
 */
#include "app/message_box.h"

#include <mutex>

namespace app {
namespace {

std::mutex g_handlerLock;
MessageBoxHandler g_handler;

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> hold(g_handlerLock);
  g_handler = std::move(handler);
}

int ShowMessageBox(const std::u16string& text, unsigned style) {
  MessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> hold(g_handlerLock);
    // Copying under the lock and calling outside it lets a handler show another box or replace
    // itself without deadlocking on the non-recursive mutex.
    handler = g_handler;
  }
  if (handler) return handler(text, style);
  switch (style & 0x0F) {
    case kMbYesNo: return kIdNo;
    case kMbRetryCancel: return kIdCancel;
    default: return kIdOk;
  }
}

}  // namespace app
