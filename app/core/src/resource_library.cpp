/*
 * Loads a string library from the module's folder and publishes its lookup function to the whole
 * process while the object lives.
 */
#include "app/resource_library.h"

#include <dlfcn.h>

#include <atomic>

#include "app/path_buffer.h"
#include "platform/text_codec.h"

namespace app {
namespace {

std::atomic<ResourceLookup> current{nullptr};

}  // namespace

ResourceLibrary::ResourceLibrary(std::u16string_view fileName) {
  const std::string path = platform::Utf16ToUtf8(PathBuffer().SetModuleFolderFile(fileName).Text());
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) return;
  auto lookup = reinterpret_cast<ResourceLookup>(dlsym(handle_, "OrvantResourceString"));
  // Without the lookup function the library is unloaded again, and the destructor has nothing to
  // do.
  if (!lookup) {
    dlclose(handle_);
    handle_ = nullptr;
    return;
  }
  current.store(lookup);
}

ResourceLibrary::~ResourceLibrary() {
  if (!handle_) return;
  // Cleared before unloading, so later callers get null, not an address in unloaded code.
  current.store(nullptr);
  dlclose(handle_);
}

ResourceLookup CurrentResourceLookup() { return current.load(); }

}  // namespace app
