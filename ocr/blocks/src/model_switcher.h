// Points a glyph match at another character of the block's own font, in the
// match's style: the corrections change a reading this way, so that later
// steps measure the new character against the font the block is set in.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/glyphs/glyph_model.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"

namespace ocr {

class ModelSwitcher {
 public:
  explicit ModelSwitcher(const PageRegion& region)
      : font_(region.fontModel),
        classMap_(region.page && region.page->document ? &region.page->document->classMap : nullptr) {}

  // Points the match at the block font's model of `code` in its style.
  void To(GlyphMatch& match, int32_t code) const {
    if (!font_ || !classMap_ || !match.model || static_cast<size_t>(code) >= classMap_->size()) return;
    const uint16_t cls = (*classMap_)[code];
    if (cls >= kGlyphClasses) return;
    const GlyphModel& slot = font_->Slot(StyleOf(match.model->bold != 0, match.model->italic != 0), cls);
    if (slot.present != kSlotAbsent) match.model = &slot;
  }

 private:
  const FontModel* font_;
  const std::vector<uint16_t>* classMap_;
};

}  // namespace ocr
