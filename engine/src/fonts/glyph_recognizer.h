// One font's road to the OCR plug-in's glyph service: the plug-in is loaded
// when the font first needs a glyph recognised (its recognition cache
// cleared right after the load), and every load and request runs under one
// process-wide lock, since fonts load on several analysis threads and the
// plug-in's glyph service is not reentrant.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "engine/conversion.h"

#include "fonts/glyph_plugin.h"
#include "ocr_api/ocr_abi.h"

namespace engine {

// Held around every load of the plug-in and every glyph request, for Type 3
// glyphs and embedded fonts alike (recursive, as the database lock).
std::recursive_mutex& GlyphRecognitionLock();

class GlyphRecognizer {
 public:
  // The locator (none: no plug-in) outlives the recognizer.
  GlyphRecognizer(const GlyphPlugin* plugins, PluginUse use) : plugins_(plugins), use_(use) {}

  // Recognises the request's bitmap (width, height, line size, bits per
  // pixel and the rectangle's left and top set by the caller) into the
  // result that follows it; true when the plug-in answered 0. The first
  // call loads the plug-in; when that fails, or the plug-in cannot use its
  // data, no later call tries again, and every call tells the plug-in's
  // `unusable` why.
  bool Recognize(CharRecognitionRequest* request);

 private:
  bool LoadLocked();
  bool Unusable(OcrProblem problem);

  const GlyphPlugin* plugins_;
  PluginUse use_;
  bool tried_ = false;
  std::optional<OcrProblem> problem_;  // why the plug-in cannot serve
  std::u16string libDir_;
  RecognizeCharFn recognize_ = nullptr;
};

}  // namespace engine
