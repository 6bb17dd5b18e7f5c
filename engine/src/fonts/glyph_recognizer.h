// One font's road to the OCR plug-in's glyph service: the plug-in is loaded
// when the font first needs a glyph recognised, and every load and request
// runs under one process-wide lock, since fonts load on several analysis
// threads and the plug-in's glyph service is not reentrant.
//
// The plug-in learns the font from the glyphs it is shown (its recognition
// cache ranks the fonts it has matched), so a font's answers depend on the
// requests before them. A font's requests therefore run together, inside a
// `GlyphSession`, and start from a cleared cache: the answers are the same
// whichever analysis thread loads the font and whatever the others do.
// Being the same, they are kept (glyph_answers.h): the copies of a book on
// the other threads read their fonts without asking the plug-in again.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "engine/conversion.h"

#include "fonts/glyph_answers.h"
#include "fonts/glyph_plugin.h"
#include "ocr_api/ocr_abi.h"

namespace engine {

// Held around every load of the plug-in and every glyph request, for Type 3
// glyphs and embedded fonts alike (recursive, as the database lock).
std::recursive_mutex& GlyphRecognitionLock();

// Open while one font identifies its glyphs, on the thread that loads it.
// The font's first request takes the recognition lock for the rest of the
// session, so no other font's requests come between its own; a font that
// asks nothing holds no lock. Sessions may nest (a font loaded while
// another is analysed): the inner font's requests clear the cache again.
class GlyphSession {
 public:
  GlyphSession();
  ~GlyphSession();
  GlyphSession(const GlyphSession&) = delete;
  GlyphSession& operator=(const GlyphSession&) = delete;

 private:
  friend class GlyphRecognizer;
  std::unique_lock<std::recursive_mutex> hold_{GlyphRecognitionLock(), std::defer_lock};
  GlyphSession* outer_;
};

class GlyphRecognizer {
 public:
  // The locator (none: no plug-in) outlives the recognizer.
  GlyphRecognizer(const GlyphPlugin* plugins, PluginUse use);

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
  static bool Accepted(std::int32_t answer, const CharRecognitionResult& result);
  // Clears the plug-in's cache and asks it this font's requests so far
  // again, answers unread; false when it failed.
  bool Replay();

  const GlyphPlugin* plugins_;
  PluginUse use_;
  bool tried_ = false;
  std::optional<OcrProblem> problem_;  // why the plug-in cannot serve
  std::u16string libDir_;
  RecognizeCharFn recognize_ = nullptr;
  ClearRecognitionCacheFn clear_ = nullptr;
  std::uint64_t id_;  // tells this recognizer's requests from another's
  // This font's requests since the cache was cleared, in the kept answers
  // (null: not kept).
  const GlyphAnswers::Step* step_ = nullptr;
};

}  // namespace engine
