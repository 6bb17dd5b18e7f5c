// How the segmentation of a line hands its records over: each record is
// committed (CommitCharacter: it joins the region's last line and feeds the
// recognition context; when a word ends the word is judged), and a rejected
// word is read once more from the last checkpoint with the classifier told
// so.
#pragma once

#include <cstdint>

namespace ocr {

class PageRegion;
class RecognitionContext;

// The commit results the protocol acts on (CommitResult).
enum AppendResult : int32_t { kAppendPlain = 0, kAppendWordAccepted = 3, kAppendWordRejected = 4 };

// The checkpoint of the append protocol: where the words read so far were
// accepted, and the context as it stood there.
struct AppendCheckpoint {
  int32_t index = -1;    // the first piece after the accepted words
  uint8_t rollback = 0;  // 255 while the pieces since the checkpoint are read again
};

// Acts on an append result: 3 (or 4 during a second reading) takes a new
// checkpoint at `groupStart` (saved <- working); 4 otherwise rolls back:
// `k` returns to the checkpoint, the context to `saved`, and the records
// since the word start that `working` remembers leave the region's last
// line (an initial glyph at the start of its line stays). Returns 0.
int32_t ResolveAppendResult(AppendCheckpoint& checkpoint, int32_t result, RecognitionContext& saved, int32_t& k,
                            int32_t groupStart, RecognitionContext& context, RecognitionContext& working,
                            PageRegion& region);

}  // namespace ocr
