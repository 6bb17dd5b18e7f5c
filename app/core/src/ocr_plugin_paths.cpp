#include "app/ocr_plugin_paths.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "platform/special_folders.h"
#include "platform/text_codec.h"

namespace app {

namespace {

constexpr char kDataFolderName[] = "/TarnwickOCRHelper/";
constexpr char kLibraryName[] = "libOrvantOCRConsole.so";

// The build tree's folder when the running program is one of the programs
// it builds; empty for an installed program and for the tests.
std::string BuildTree() {
#if defined(ORVANT_BUILD_TREE) && defined(ORVANT_BUILD_PROGRAM_DIRS)
  const std::string program = platform::ProgramFolder();
  const std::string dirs = ORVANT_BUILD_PROGRAM_DIRS;
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    if (dirs.compare(start, end - start, program) == 0) return ORVANT_BUILD_TREE "/";
    start = end + 1;
  }
#endif
  return std::string();
}

// An installer ran here (its marker is there), or the folder is there and
// cannot be searched: the plug-in will say why it cannot read it.
bool IsInstalledDataFolder(const std::string& folder) {
  if (platform::IsDirectory(folder + "OCR_Languages/OCR3")) return true;
  return platform::IsDirectory(folder) && access(folder.c_str(), R_OK | X_OK) != 0;
}

}  // namespace

std::u16string UserOcrPluginDataFolder() {
  return platform::Utf8ToUtf16(platform::SpecialFolderPath(platform::SpecialFolder::kAppData) + kDataFolderName);
}

std::u16string OcrPluginMarkerFolder() { return UserOcrPluginDataFolder() + u"OCR_Languages/OCR3"; }

std::optional<std::u16string> InstalledOcrPluginDataFolder() {
  std::vector<std::string> candidates{platform::SpecialFolderPath(platform::SpecialFolder::kAppData)};
  for (const std::string& folder : platform::SystemDataFolders()) candidates.push_back(folder);
  for (const std::string& base : candidates) {
    if (base.empty()) continue;
    const std::string folder = base + kDataFolderName;
    if (IsInstalledDataFolder(folder)) return platform::Utf8ToUtf16(folder);
  }
  // The build makes the language pack into its top folder.
  const std::string tree = BuildTree();
  if (!tree.empty() && platform::PathExists(tree + "OCR_Languages/English.lpck")) return platform::Utf8ToUtf16(tree);
  return std::nullopt;
}

std::u16string OcrPluginDataFolder() {
  std::optional<std::u16string> installed = InstalledOcrPluginDataFolder();
  return installed ? *installed : UserOcrPluginDataFolder();
}

std::u16string OcrPluginLibraryPath() {
  if (const char* path = std::getenv("ORVANT_OCR_PLUGIN"); path && *path) return platform::Utf8ToUtf16(path);
  const std::string beside = platform::ProgramFolder() + "/" + kLibraryName;
  if (platform::PathExists(beside)) return platform::Utf8ToUtf16(beside);
#ifdef ORVANT_BUILD_PLUGIN
  if (!BuildTree().empty() && platform::PathExists(ORVANT_BUILD_PLUGIN)) return platform::Utf8ToUtf16(ORVANT_BUILD_PLUGIN);
#endif
  return platform::Utf8ToUtf16(beside);
}

engine::PluginLocator InstalledOcrPluginLocator() {
  return [](engine::PluginUse) {
    return std::optional<engine::PluginLocation>(engine::PluginLocation{OcrPluginLibraryPath(), OcrPluginDataFolder()});
  };
}

}  // namespace app
