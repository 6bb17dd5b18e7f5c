/*
 * Tests a font's stored metrics for serifs.
 */
#include "ocr/glyphs/glyph_model.h"

namespace ocr {

bool FontModel::IsSerif() const {
  const OutlineTextMetricsA* m = Metrics();
  // A metrics block that is too short counts as no serifs.
  if (!m) return false;
  const uint8_t s = m->otmPanoseNumber.bSerifStyle;
  return (s >= 2 && s <= 10) || s == 14 || s == 15;
}

}  // namespace ocr
