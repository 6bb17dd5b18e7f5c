// Shared libraries loaded at run time (dlopen), and the file of the module
// that holds a given address (dladdr).
#pragma once

#include <string>

namespace platform {

class Module {
 public:
  Module() = default;
  // Loads the library at `path` (UTF-8) with all its symbols bound now.
  // neverUnload keeps its code mapped for the rest of the process even once
  // every handle is closed, for libraries that may leave threads, timers or
  // callbacks behind.
  explicit Module(const std::string& path, bool neverUnload = false);
  ~Module();
  Module(Module&& other) noexcept;
  Module& operator=(Module&& other) noexcept;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  bool ok() const { return handle_ != nullptr; }
  // Why loading failed; empty when it did not.
  const std::string& error() const { return error_; }
  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;
  template <typename Fn>
  Fn Function(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }
  // Sets *into to the exported function `name`; false when there is none.
  template <typename Fn>
  bool Resolve(const char* name, Fn* into) const {
    *into = Function<Fn>(name);
    return *into != nullptr;
  }
  // Keeps the library loaded for the rest of the process.
  void Release() { handle_ = nullptr; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// The file of the module (program or library) that holds `address`; empty
// when none does.
std::string ModuleFilePath(const void* address);

}  // namespace platform
