// One text line of a region read into characters: the band's ink is cut
// into pieces, the pieces are grouped into glyph boxes left to right and
// classified, and every record joins the region's last line, with the
// blank space and dashes of underlines and rules.
#pragma once

#include <cstdint>

namespace ocr {

class ImageView;
class ORecognitionTask;
class PageRegion;
class RecognitionContext;
struct GlyphRecognitionTask;
struct LineEdgeRecords;
struct LineWork;

enum SegmentResult : int32_t { kSegmentDone = 0, kSegmentCancelled = -5, kSegmentNotText = -10 };

// Reads the band of `band` (its line height set, its image the line's own)
// into the region's last line. 0 done (also for a band without ink, a lone
// rule or a frame); -5 cancelled (the records so far stay); -10 the band
// holds too many pieces for its proportions (nothing appended). The band's
// rectangle is restored. `task` may be null (no cancelling).
int32_t SegmentTextRegion(ORecognitionTask* task, GlyphRecognitionTask& glyphs, ImageView& band, PageRegion& region,
                          RecognitionContext& context);

// The grouping and recognition loop over the pieces of `work`, with the
// records of an underline running past the line's ends: 0 or -5.
int32_t GroupAndRecognizePieces(LineWork& work, LineEdgeRecords& edges);

}  // namespace ocr
