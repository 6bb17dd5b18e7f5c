// What the reading of glyph groups and words uses of its recognition task:
// the classifier's task (page, page glyph cache, counters), the word judge,
// the owner whose cancel flag stops the searches, and the pass.
#pragma once

#include <atomic>
#include <cstdint>

namespace ocr {

class LanguageJudge;
class OTask;
struct GlyphRecognitionTask;

struct WordReadingTask {
  GlyphRecognitionTask* glyphs = nullptr;  // required: the page and its glyph cache
  LanguageJudge* judge = nullptr;          // null: runs are never re-chosen
  const OTask* owner = nullptr;            // null: never cancelled
  int32_t pass = 1;                        // 1: badly fitting characters are sent back (kind 7)
  // Counts every validated glyph sample given to the page glyph cache.
  std::atomic<int32_t> runsReclassified{0};

  bool Cancelled() const;
};

}  // namespace ocr
