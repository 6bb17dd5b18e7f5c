/*
 * Settles the outcome of appending a word: acceptance moves the checkpoint forward, while
 * rejection restores the saved state, sends `k` back to the checkpoint and cuts the characters
 * already added.
 */
#include "ocr/recognize/append_protocol.h"

#include "ocr/model/page.h"
#include "ocr/recognize/recognition_context.h"

namespace ocr {

int32_t ResolveAppendResult(AppendCheckpoint& checkpoint, int32_t result, RecognitionContext& saved, int32_t& k,
                            int32_t groupStart, RecognitionContext& context, RecognitionContext& working,
                            PageRegion& region) {
  // A second rejection, with `rollback` still at 255, counts as acceptance, so that the same
  // stretch is not rewound again and again.
  const bool accept = result == kAppendWordAccepted || (result == kAppendWordRejected && checkpoint.rollback == 255);
  if (accept) {
    checkpoint.index = groupStart;
    working.CopyTo(saved);
    saved.wordStartLine = context.wordStartLine;
    saved.wordStartCount = context.wordStartCount;
    checkpoint.rollback = 0;
    return 0;
  }
  if (result != kAppendWordRejected) return 0;
  k = checkpoint.index;
  const int32_t line = working.wordStartLine, count = working.wordStartCount;
  saved.CopyTo(context);
  checkpoint.rollback = 255;
  context.wordStartLine = line;
  context.wordStartCount = count;
  if (region.lines.empty()) return 0;
  const int32_t n = static_cast<int32_t>(region.lines.size());
  // Only the last line is cut: with three lines, `line` 2 and `count` 5 keep its first five
  // characters, while a word begun on an earlier line leaves none.
  int32_t keep = line == n - 1 && count >= 0 ? count : 0;
  // A large initial glyph opening the line survives the rollback.
  if (line == region.firstLineIndex && count <= 0 && n == region.firstLineIndex + 1) keep += region.dropCapFlag;
  std::vector<CharRecord>& characters = region.lines.back().characters;
  if (keep < static_cast<int32_t>(characters.size())) characters.resize(static_cast<size_t>(keep));
  return 0;
}

}  // namespace ocr
