// The horizontal bands of text rows that the first pass cuts a region into,
// one per text line, and the operations on them: whether a component spans
// two lines, the clean-up of the band list (fragments merged, noise bands
// dropped) and the erasing of stray ink before a line is segmented.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/model/area.h"

namespace ocr {

class ImageView;
class ORecognitionTask;

struct TextBand {
  int32_t top = 0;  // inclusive rows
  int32_t bottom = -1;
  uint8_t used = 0;  // 255 once a component was assigned
  std::vector<OSimpleArea> components;
  // Components that straddle this band and its neighbour and belong to both.
  std::vector<OSimpleArea> sharedComponents;
};

// False when component `k` spans two text lines: its rows hold a valley of
// the row profile (index = row + offset) and the other components beside it
// do not share one row. True otherwise.
bool IsSingleLineComponent(int32_t offset, const std::vector<double>& profile,
                           const std::vector<OSimpleArea>& components, int32_t k);

// The largest profile value with index in from..to and its index (the first
// wins a tie); 0 with `index` untouched when `to` is past the profile or
// below `from`.
double ProfileMaxInRange(int32_t from, int32_t to, const std::vector<double>& profile, int32_t* index);

// Merges the fragments of one line into its band and drops noise bands,
// erasing the components of the smallest ones from the view's image. Rows
// of the bands index the profile with `offset` added. Returns 0.
int32_t MergeTextBands(std::vector<TextBand>& bands, const ORecognitionTask* task, ImageView& view,
                       const std::vector<double>& profile, int32_t offset);

// Erases the components of a neighbouring band that reach a little into the
// view (at most a seventh of its height) or lie inside it. Returns 0.
int32_t EraseNeighbourBandInk(ImageView& view, int32_t dx, int32_t dy, const TextBand& band);

// Erases the band's isolated specks, or all its specks when they are many
// or `keep` is set. Returns 0.
int32_t EraseBandSpecks(ImageView& view, int32_t dx, int32_t dy, const TextBand& band, bool keep);

}  // namespace ocr
