// A system library opened on first use rather than with the program, for
// codecs that few conversions need: every library linked to the program is
// loaded and relocated at each start, used or not.
#pragma once

#include <dlfcn.h>

namespace imagekit::internal {

class LoadedLibrary {
 public:
  // Kept for the process's life once opened, like any linked library.
  explicit LoadedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

  // Sets `into` to the library's function `name`; false (and every later
  // call false) when the library or the function is missing.
  template <typename Function>
  bool Resolve(const char* name, Function* into) {
    *into = handle_ ? reinterpret_cast<Function>(dlsym(handle_, name)) : nullptr;
    return *into != nullptr;
  }

 private:
  void* handle_;
};

}  // namespace imagekit::internal
