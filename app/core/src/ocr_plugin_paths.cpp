#include "app/ocr_plugin_paths.h"

#include <cstdlib>

#include "app/path_buffer.h"
#include "platform/text_codec.h"

namespace app {

std::u16string OcrPluginDataFolder() {
  return PathBuffer()
      .SetSpecialFolder(platform::SpecialFolder::kAppData)
      .Append(u"TarnwickOCRHelper")
      .AddBackslash()
      .Text();
}

std::u16string OcrPluginMarkerFolder() {
  return PathBuffer(OcrPluginDataFolder()).Append(u"OCR_Languages/OCR3").Text();
}

std::u16string OcrPluginLibraryPath() {
  if (const char* path = std::getenv("ORVANT_OCR_PLUGIN"); path && *path) return platform::Utf8ToUtf16(path);
  return PathBuffer().SetModuleFolderFile(u"libOrvantOCRConsole.so").Text();
}

engine::PluginLocator InstalledOcrPluginLocator() {
  return [](engine::PluginUse) {
    return std::optional<engine::PluginLocation>(engine::PluginLocation{OcrPluginLibraryPath(), OcrPluginDataFolder()});
  };
}

}  // namespace app
