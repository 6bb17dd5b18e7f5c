// What the steps of reading one text line share: the classifier's task,
// the region and context, the working view (the band, enlarged 2x for small
// text), the ordered pieces with their gaps, the underline segments, the
// readings of runs of pieces already classified, and the checkpoint of the
// append protocol.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ocr/model/image_view.h"
#include "ocr/model/page.h"
#include "ocr/recognize/append_protocol.h"
#include "ocr/recognize/ink_components.h"
#include "ocr/recognize/line_pieces.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/word_reading_task.h"

namespace ocr {

class LanguageJudge;
class ORecognitionTask;
struct GlyphRecognitionTask;

// The share of the line height below which a box counts as small.
constexpr double kSmallShare = 0.30303030303030304;

// An underline that runs past the first or the last glyph of a line: the
// rectangles (W's pixels) still to be read and the records built for them.
struct LineEdgeRecords {
  bool leadingPending = false, trailingPending = false;
  bool leadingBuilt = false, trailingBuilt = false;
  ORect leadingRect, trailingRect;
  CharRecord leading, trailing;
};

struct LineWork {
  LineWork(GlyphRecognitionTask& glyphs, ORecognitionTask* owner, PageRegion& line, RecognitionContext& ctx);
  ~LineWork();

  GlyphRecognitionTask& task;
  ORecognitionTask* recognition;  // its cancel flag and word judge; may be null
  // What the commit of a record uses: the classifier's task, the word judge
  // (the task's, else one of the line's own) and the cancel flag.
  WordReadingTask words;
  std::unique_ptr<LanguageJudge> ownJudge;
  PageRegion& region;
  RecognitionContext& context;
  ImageView view;     // the working view W
  double height = 0;  // H, band pixels
  float scale = 1.0f;
  LinePieces line;
  std::vector<StrokeSpan> segments;  // underline bars, band pixels
  // runs[k][m]: the reading of pieces k..k+m; kind 0 until read.
  std::vector<std::vector<CharRecord>> runs;
  RecognitionContext saved;    // the checkpoint C
  RecognitionContext working;  // the working copy K
  AppendCheckpoint checkpoint;

  int32_t Count() const { return static_cast<int32_t>(line.pieces.size()); }
  const ORect& Box(int32_t k) const { return line.pieces[static_cast<size_t>(k)].box; }
  int32_t SlantFilter() const;
  bool Cancelled() const;
  ODocument* Document() const;
  const OPage* Page() const;
  // Whether a box is small against the line height `h`.
  bool IsSmall(const ORect& r, double h) const;
  // The page row of the base line that the line's own pieces show: the
  // middle bottom of those not small against `h`; -kNoFigure when all are.
  // The context knows the base line only once a glyph has been read, too
  // late for a mark that starts the line.
  double PieceBaseline(double h) const;
  // The slots of the run cache: pieces that fit in 1.5 line heights, plus 2.
  void BuildRunCache();
  // A copy of W limited to `rect` (clipped) with an image of its own that
  // holds only the ink of `areas`.
  ImageView InkOnlyView(const ORect& rect, const OSimpleArea* areas, int32_t count) const;
  // The page box of a rectangle of W.
  ORectD PageBox(const ORect& r) const;
  // The union of pieces first..last grown by one pixel.
  OSimpleArea RunArea(int32_t first, int32_t last) const;
  // Reads pieces first..last as one glyph through the run cache; -5 when
  // cancelled.
  int32_t ReadRun(int32_t first, int32_t last, CharRecord*& reading);
  // The append protocol for a record ending at piece `k` (possibly moved
  // back by a rollback): the record is committed, `last` closing the line,
  // and the verdict on the word is acted upon.
  void Append(const CharRecord& record, bool last, int32_t& k, int32_t groupStart);
  // Commits a record whose verdict nobody acts upon.
  void Commit(CharRecord& record);
};

}  // namespace ocr
