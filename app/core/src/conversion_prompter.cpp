#include "app/conversion_prompter.h"

#include <mutex>

namespace app {
namespace {

std::mutex g_lock;
std::shared_ptr<ConversionPrompter> g_prompter;

}  // namespace

void SetConversionPrompter(std::shared_ptr<ConversionPrompter> prompter) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_prompter = std::move(prompter);
}

std::shared_ptr<ConversionPrompter> GetConversionPrompter() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_prompter;
}

}  // namespace app
