#include "app/conversion_document.h"

#include <mutex>

namespace app {
namespace {

std::mutex g_lock;
ConversionDocumentFactory g_factory;

}  // namespace

void SetConversionDocumentFactory(ConversionDocumentFactory factory) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_factory = std::move(factory);
}

std::unique_ptr<engine::ConversionDocument> CreateConversionDocument() {
  ConversionDocumentFactory factory;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    factory = g_factory;
  }
  return factory ? factory() : nullptr;
}

}  // namespace app
