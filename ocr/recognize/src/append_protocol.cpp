#include "ocr/recognize/append_protocol.h"

#include "ocr/page/page.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognize_glyph.h"

namespace ocr {

int32_t AppendCharRecord(GlyphRecognitionTask& task, const CharRecord& record, PageRegion& region,
                         RecognitionContext& context, bool last, RecognitionContext* working, uint8_t /*flag*/) {
  if (region.lines.empty()) region.lines.emplace_back();
  TextLine& line = region.lines.back();
  line.characters.push_back(record);
  CharRecord& kept = line.characters.back();
  ORectD::Union(kept.box, line.box);
  if (task.cache && kept.glyphSample && kept.kind == kCharRecognised && IsConfidentReading(kept)) {
    task.cache->Add(kept.glyphSample, kept.hypotheses);
  }
  const int32_t fed = context.AddCharacter(kept, false, working);
  if (fed & 4) return kAppendWordAccepted;
  if (last) {
    if (working) context.CopyTo(*working);
    return kAppendWordAccepted;
  }
  return kAppendPlain;
}

int32_t ResolveAppendResult(AppendCheckpoint& checkpoint, int32_t result, RecognitionContext& saved, int32_t& k,
                            int32_t groupStart, RecognitionContext& context, RecognitionContext& working,
                            PageRegion& region) {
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
  int32_t keep = line == n - 1 && count >= 0 ? count : 0;
  // A large initial glyph opening the line survives the rollback.
  if (line == region.firstLineIndex && count <= 0 && n == region.firstLineIndex + 1) keep += region.dropCapFlag;
  std::vector<CharRecord>& characters = region.lines.back().characters;
  if (keep < static_cast<int32_t>(characters.size())) characters.resize(static_cast<size_t>(keep));
  return 0;
}

}  // namespace ocr
