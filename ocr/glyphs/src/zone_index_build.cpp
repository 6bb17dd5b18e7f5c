/*
 * Sorts the zone values of every slot with its own model into the index, then lists the present
 * slots the index does not hold, such as borrowed ones.
 */
#include <algorithm>

#include "ocr/glyphs/language_pack.h"
#include "ocr/model/document.h"

namespace ocr {

int32_t BuildZoneIndex(ODocument& document) {
  GlyphModels* models = document.glyphModels.get();
  if (!models || !models->zoneIndex) return -1;
  HistogramIndex& index = *models->zoneIndex;
  const int32_t classes = std::min(document.classCount, kClassStride);
  // Reserve also empties the index, so a rebuild leaves no old entries behind.
  index.Reserve(models->FontCount() * kStyleBlocks * kClassStride);
  // Ids run over every slot of every list entry, absent fonts included.
  for (int32_t f = 0; f < models->FontCount(); ++f) {
    const FontModel* font = models->Font(f);
    if (!font) continue;
    const int32_t fontClasses = std::min(font->classCount, classes);
    for (int32_t style = 0; style < kStyleBlocks; ++style) {
      for (int32_t cls = 0; cls < fontClasses; ++cls) {
        const GlyphModel& g = font->Slot(style, cls);
        // LinkGlyphData must run first: it sets the feature pointers and drops models with
        // non-finite zone values, which would break the sort order.
        if (g.present == kSlotOwnModel) index.PlaceFeatures(g.zones(), GlyphModelId(f, style, cls));
      }
    }
  }
  // PlaceFeatures only appends, so the binary searches are valid only after this sort.
  index.Compact();
  models->unindexedSlots.clear();
  for (int32_t f = 0; f < models->FontCount(); ++f) {
    const FontModel* font = models->Font(f);
    if (!font) continue;
    // Bounded by the font's own class count, not the document's.
    const int32_t fontClasses = std::min(std::max(font->classCount, 0), kClassStride);
    for (int32_t style = 0; style < kStyleBlocks; ++style)
      for (int32_t cls = 0; cls < fontClasses; ++cls) {
        const int32_t id = GlyphModelId(f, style, cls);
        if (font->Slot(style, cls).present != kSlotAbsent && !index.Holds(id)) models->unindexedSlots.push_back(id);
      }
  }
  return 0;
}

}  // namespace ocr
