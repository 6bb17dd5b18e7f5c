// The second recognition pass over one text region: doubtful and unresolved
// characters are re-read with what the page has taught the first pass, runs
// of characters are re-chosen as words, and the region is judged: read
// well, it goes on to the block analysis; read badly, it becomes a picture.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ocr/model/page.h"

namespace ocr {

class ImageView;
class OSingleThreadedTask;
class ORecognitionTask;
class OTask;
class PageGlyphCache;
class RecognitionContext;

// One expensive re-segmentation of a character's glyph view.
struct ResegmentRequest {
  ImageView& view;
  RecognitionContext& context;
  CharRecord& record;
  const OTask* owner;  // its cancel flag stops the search
  bool secondSweep;    // the classifier may read cuts the page's glyphs do not cover
};

// Results of a re-segmentation besides the count of complete paths.
constexpr int32_t kResegmentNoColumns = -1;
constexpr int32_t kResegmentCancelled = -5;

// What the pass uses of the rest of the recognition. Every member may be
// left empty: the pass then does without (no re-segmentation, no run
// re-choice, every region well recognised, no block analysis).
struct SecondPassServices {
  // Writes the readings of the complete paths into the record (when there
  // is one at least): the number of complete paths, or one of the codes
  // above.
  std::function<int32_t(ResegmentRequest&)> resegment;
  // The split re-reading of an unresolved character: 6 settled cheaply, 0
  // settled, -9 nothing better found, -5 cancelled.
  std::function<int32_t(ImageView&, RecognitionContext&, CharRecord&)> splitSearch;
  // Reads a glyph view as one glyph, without cuts: 0 read, -5 cancelled.
  std::function<int32_t(ImageView&, RecognitionContext&, CharRecord&)> readWhole;
  // Adds the well-matched glyphs of a settled character to the page's glyphs.
  std::function<void(RecognitionContext&, CharRecord&)> learnGlyphs;
  // Re-chooses the readings of a run as a word; true when it reads well.
  std::function<bool(std::vector<CharRecord>&)> chooseRun;
  std::function<bool(const PageRegion&)> wellRecognized;
  // For a region the gate refuses: which lines still read as text.
  std::function<std::vector<bool>(const PageRegion&)> readableLines;
  std::function<void(PageRegion&)> analyzeBlock;
};

// The job of one region. Reports through `subTask` (started, 0..100, one
// final state) and returns 0 well recognised, -7 picture, -3 outside the
// page image, -5 cancelled.
int32_t RunSecondPass(OSingleThreadedTask* subTask, ORecognitionTask* task, PageRegion* region,
                      const SecondPassServices& services);

// What the plug-in gives the pass today.
SecondPassServices DefaultSecondPassServices(ORecognitionTask* task);

}  // namespace ocr
