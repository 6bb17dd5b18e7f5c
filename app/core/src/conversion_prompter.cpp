/*
 * Keeps the process-wide prompter behind a mutex; callers get their own shared_ptr, so a prompter
 * replaced meanwhile lives until they drop it.
 */
#include "app/conversion_prompter.h"

#include <mutex>

namespace app {
namespace {

std::mutex g_prompterLock;
std::shared_ptr<ConversionPrompter> g_prompter;

}  // namespace

void SetConversionPrompter(std::shared_ptr<ConversionPrompter> prompter) {
  std::lock_guard<std::mutex> hold(g_prompterLock);
  g_prompter = std::move(prompter);
}

std::shared_ptr<ConversionPrompter> GetConversionPrompter() {
  std::lock_guard<std::mutex> hold(g_prompterLock);
  return g_prompter;
}

}  // namespace app
