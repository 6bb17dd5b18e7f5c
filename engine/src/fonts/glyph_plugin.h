// What the fonts need of the OCR plug-in to identify glyphs their fonts do
// not name: where it lies, and whom to tell when it cannot be used.
#pragma once

#include <functional>

#include "engine/plugin_locator.h"

namespace engine {

enum class OcrProblem;

struct GlyphPlugin {
  // None: the fonts go without the plug-in.
  PluginLocator locate;
  // Told why the plug-in could not identify a glyph (not there, not loading,
  // its data unusable), at every glyph it could not serve and on whichever
  // analysis thread asked; may be empty.
  std::function<void(OcrProblem)> unusable;
};

}  // namespace engine
