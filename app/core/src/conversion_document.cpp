/*
 * Keeps one process-wide factory for conversion documents, guarded by a mutex.
 */
#include "app/conversion_document.h"

#include <mutex>

namespace app {
namespace {

std::mutex g_factoryLock;
ConversionDocumentFactory g_factory;

}  // namespace

void SetConversionDocumentFactory(ConversionDocumentFactory factory) {
  std::lock_guard<std::mutex> hold(g_factoryLock);
  g_factory = std::move(factory);
}

std::unique_ptr<engine::ConversionDocument> CreateConversionDocument() {
  ConversionDocumentFactory factory;
  {
    std::lock_guard<std::mutex> hold(g_factoryLock);
    factory = g_factory;
  }
  // Called on a copy after the lock is gone, so a factory may itself call
  // SetConversionDocumentFactory without deadlock.
  return factory ? factory() : nullptr;
}

}  // namespace app
