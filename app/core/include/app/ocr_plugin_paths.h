// Where the OCR plug-in lies, found the same way by every program of the
// converter. Its library: the file $ORVANT_OCR_PLUGIN names, else the one
// beside the program (the installed layout keeps programs and plug-in in
// one folder), else the build tree's when the program runs from it. Its
// data (the language pack, the dictionary, its log): the first installed
// TarnwickOCRHelper folder of the user's data folder and then of the
// system's data folders, else the build tree's when the program runs from
// it, else the user's folder, where the window program's installer puts it.
#pragma once

#include <optional>
#include <string>

#include "engine/plugin_locator.h"

namespace app {

// The user's own data folder of the plug-in, with a trailing '/'; the
// installer unpacks there.
std::u16string UserOcrPluginDataFolder();
// The folder whose existence tells that the installer has run in the user's
// data folder.
std::u16string OcrPluginMarkerFolder();
// The first installed data folder (see above), with a trailing '/'; none
// when there is none. A folder that is there but cannot be read counts, so
// that the conversion can tell why the plug-in could not read it.
std::optional<std::u16string> InstalledOcrPluginDataFolder();
// The installed data folder, else the user's.
std::u16string OcrPluginDataFolder();
// The plug-in library (see above): the first that is there, else the path
// beside the program.
std::u16string OcrPluginLibraryPath();

// A locator that answers where the plug-in is installed, never offering to
// download it (the command-line tools').
engine::PluginLocator InstalledOcrPluginLocator();

}  // namespace app
