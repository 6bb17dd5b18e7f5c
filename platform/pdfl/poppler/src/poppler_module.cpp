#include "pdfl/poppler/poppler_module.h"

#include <limits.h>
#include <stdlib.h>

#include <stdexcept>

#include "platform/files.h"
#include "platform/module.h"

namespace pdfl::poppler {

namespace {

constexpr char kModuleFile[] = "libOrvantPoppler.so";

std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

#ifdef ORVANT_POPPLER_BUILD_MODULE
// Whether `file` lies below `folder`, both with their links resolved.
bool Below(const std::string& file, const char* folder) {
  char resolved_file[PATH_MAX], resolved_folder[PATH_MAX];
  if (!realpath(file.c_str(), resolved_file) || !realpath(folder, resolved_folder)) return false;
  const std::string prefix = std::string(resolved_folder) + "/";
  return std::string(resolved_file).compare(0, prefix.size(), prefix) == 0;
}
#endif

// The module beside the program or library that holds this code, where the
// package installs it. A program or test of the build tree, which keeps its
// programs in folders of their own, takes the module the build made; no
// other program ever looks there.
std::string ModulePath() {
  const std::string here = platform::ModuleFilePath(reinterpret_cast<const void*>(&Poppler));
  const std::string beside = FolderOf(here) + "/" + kModuleFile;
  if (platform::PathExists(beside)) return beside;
#ifdef ORVANT_POPPLER_BUILD_MODULE
  if (Below(here, ORVANT_POPPLER_BUILD_TREE)) return ORVANT_POPPLER_BUILD_MODULE;
#endif
  return beside;
}

const Entries& Load() {
  const std::string path = ModulePath();
  // Kept for the process's life: poppler keeps global state and caches.
  platform::Module module(path, /*neverUnload=*/true);
  if (!module.ok()) throw std::runtime_error("poppler cannot be loaded: " + module.error());
  const auto entries = module.Function<const Entries* (*)()>(kEntriesFunction);
  if (!entries) throw std::runtime_error(path + " is not this program's poppler module");
  module.Release();
  return *entries();
}

}  // namespace

const Entries& Poppler() {
  // A failed load is tried again by the next call (a static's initialiser
  // that throws runs again).
  static const Entries& entries = Load();
  return entries;
}

}  // namespace pdfl::poppler
