#include "platform/module.h"

#include <dlfcn.h>
#include <link.h>

#include "platform/special_folders.h"

namespace platform {

Module::Module(const std::string& path, bool neverUnload) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (neverUnload ? RTLD_NODELETE : 0));
  if (!handle_) {
    const char* why = dlerror();
    error_ = why ? why : "cannot load " + path;
  }
}

Module::~Module() {
  if (handle_) dlclose(handle_);
}

Module::Module(Module&& other) noexcept : handle_(other.handle_), error_(std::move(other.error_)) {
  other.handle_ = nullptr;
}

Module& Module::operator=(Module&& other) noexcept {
  if (this != &other) {
    if (handle_) dlclose(handle_);
    handle_ = other.handle_;
    error_ = std::move(other.error_);
    other.handle_ = nullptr;
  }
  return *this;
}

void* Module::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

std::string ModuleFilePath(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (!address || dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return std::string();
  // The loader knows the program itself by no file name (dladdr gives the
  // name it was started by, relative to the folder it was started in).
  if (map && map->l_name && !*map->l_name) return ProgramFilePath();
  return info.dli_fname ? info.dli_fname : std::string();
}

}  // namespace platform
