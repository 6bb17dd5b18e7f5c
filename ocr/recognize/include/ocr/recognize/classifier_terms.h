// The classifier's shared terms and constants, settled once for every file
// of the glyph classifier and the glyph service.
//
// - Glyph classes: every font holds 4 style blocks (style = bold x 2 +
//   italic) of kClassStride slots, whatever number of classes the language
//   pack lists; a model id is (font x 4 + style) x kClassStride + class.
// - Zone values: the 16 values of a glyph or model are stored column by
//   column, zone (column i, row j) at 4 i + j, in the features, the pack and
//   the zone index alike; ZoneAt reads one (models.h).
// - A slot of kind 2 borrows the model of the same style and class from the
//   font it names; that font index is checked against the font list before
//   use, and a slot that names no loaded font counts as empty.
// - Candidate scoring runs on the thread that recognises the glyph: it
//   starts no sub-tasks and takes no lock.
// - The page glyph cache takes glyphs whose best reading fits better than
//   kDistanceStrict (a confident reading); the recognition context is fed
//   the result of every glyph in reading order, and the context's fonts are
//   asked first once it has seen enough characters.
#pragma once

#include <cstdint>

#include "ocr/glyphs/glyph_model.h"

namespace ocr {

constexpr int32_t kStyleCount = kStyleBlocks;

// Fit limits of a glyph reading: strict (confident), good, fair, acceptable.
constexpr double kDistanceStrict = 0.09775;
constexpr double kDistanceGood = 0.10625;
constexpr double kDistanceFair = 0.1377;
constexpr double kDistanceAcceptable = 0.17425;

// Style filters of the candidate selection.
enum StyleFilter : int32_t { kFilterPlain = 1, kFilterMarked = 2, kFilterBoth = 3 };

inline int32_t ModelId(int32_t font, int32_t style, int32_t glyphClass) {
  return GlyphModelId(font, style, glyphClass);
}

}  // namespace ocr
