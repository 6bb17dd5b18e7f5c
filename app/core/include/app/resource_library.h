// Another library as the source of the converter's texts. While a
// ResourceLibrary lives, LoadResourceString takes every text from the
// library's exported lookup
//   extern "C" const char16_t* OrvantResourceString(int id)
// (null for a number it lacks, which then shows as "???"). A library that
// cannot be loaded, or lacks the lookup, leaves the program's own texts.
#pragma once

#include <string_view>

namespace app {

class ResourceLibrary {
 public:
  // `fileName` is looked for in the program's folder.
  explicit ResourceLibrary(std::u16string_view fileName);
  ~ResourceLibrary();
  ResourceLibrary(const ResourceLibrary&) = delete;
  ResourceLibrary& operator=(const ResourceLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

// The lookup of the current resource library, or null for the program's
// own texts.
using ResourceLookup = const char16_t* (*)(int id);
ResourceLookup CurrentResourceLookup();

}  // namespace app
