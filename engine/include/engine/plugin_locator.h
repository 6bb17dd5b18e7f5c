// Where a conversion finds the OCR plug-in: the caller's answer, asked when
// a conversion first needs the plug-in. The window program may ask the user
// and install the plug-in's data first; the command-line tool only looks.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {

// What the plug-in is wanted for: a whole scanned document, or the glyphs
// of a Type 3 font or of an embedded font program that need identifying.
enum class PluginUse { kDocument, kType3Glyphs, kFontGlyphs };

struct PluginLocation {
  std::u16string library;     // the plug-in's shared library
  std::u16string dataFolder;  // its language pack and dictionary, ending in '/'
};

// Nothing when there is no plug-in to use (none installed, the user said
// no, the installation failed). Asked on the converting thread and on the
// analysis threads, one call at a time.
using PluginLocator = std::function<std::optional<PluginLocation>(PluginUse use)>;

}  // namespace engine
