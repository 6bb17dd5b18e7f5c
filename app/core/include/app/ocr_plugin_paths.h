// Where the OCR plug-in lies: its library beside the program, its data (the
// language pack, the dictionary, its log) in the user's application-data
// folder, where its installer also leaves the marker of an installed plug-in.
#pragma once

#include <string>

#include "engine/plugin_locator.h"

namespace app {

// The plug-in's data folder, with a trailing '/'.
std::u16string OcrPluginDataFolder();
// The folder whose existence tells that the plug-in's installer has run.
std::u16string OcrPluginMarkerFolder();
// The plug-in library beside the program; the environment variable
// ORVANT_OCR_PLUGIN names another file instead (tests, a build tree).
std::u16string OcrPluginLibraryPath();

// A locator that answers where the plug-in is installed, never offering to
// download it (the command-line tool's).
engine::PluginLocator InstalledOcrPluginLocator();

}  // namespace app
