/*
 * Looks up a document's fonts, glyph classes and model slots. A character code leads to a class, a
 * style and class lead to a font's slot, and ResolveSlot leads from that slot to the model that
 * serves it. A missing document, font or model gives null, 0 or -1, so calls can be chained
 * without checks between them.
 */
#include "ocr/recognize/model_access.h"

#include "ocr/model/document.h"
#include "ocr/recognize/models.h"

namespace ocr {

int32_t DocumentFontCount(const ODocument* document) {
  const GlyphModels* models = document ? GlyphModelsOf(*document) : nullptr;
  return models ? models->FontCount() : 0;
}

// The pointer is mutable although the document is const: a write through it changes the document's
// own font model.
FontModel* DocumentFont(const ODocument* document, int32_t index) {
  const GlyphModels* models = document ? GlyphModelsOf(*document) : nullptr;
  return models ? const_cast<FontModel*>(models->Font(index)) : nullptr;
}

FontModel* FindFontByName(const ODocument* document, const char16_t* name) {
  const GlyphModels* models = document ? GlyphModelsOf(*document) : nullptr;
  return models ? const_cast<FontModel*>(models->FindFontModel(name)) : nullptr;
}

int32_t ClassOfCode(const ODocument* document, char16_t code) {
  if (!document || document->classMap.size() <= code) return -1;
  const uint16_t c = document->classMap[code];
  return c == 0xFFFF || c >= kGlyphClasses ? -1 : c;
}

const GlyphModel* FontSlot(const FontModel* font, int32_t style, int32_t glyphClass) {
  if (!font || style < 0 || style >= kStyleBlocks || glyphClass < 0 || glyphClass >= kGlyphClasses) return nullptr;
  const GlyphModel& slot = font->Slot(style, glyphClass);
  return slot.present == kSlotAbsent ? nullptr : &slot;
}

const GlyphModel* FontSlotLike(const FontModel* font, const GlyphModel* model) {
  return model ? FontSlot(font, StyleOf(model), model->glyphClass) : nullptr;
}

// Follows a loan one step only. A lender slot that is itself borrowed gives null, so slots lending
// to each other cannot cause a loop.
const GlyphModel* ResolveSlot(const ODocument* document, const GlyphModel* slot) {
  if (!slot) return nullptr;
  if (slot->present == kSlotOwnModel) return slot;
  if (slot->present != kSlotBorrowed) return nullptr;
  // The lender must be a loaded font whose own slot holds the model.
  const GlyphModel* lent = FontSlotLike(DocumentFont(document, slot->lenderFont), slot);
  return lent && lent->present == kSlotOwnModel ? lent : nullptr;
}

// The 0 for a null model is also a style FontSlot accepts, so it does not reveal a missing model;
// the -1 from ClassOf does, since FontSlot rejects it.
int32_t StyleOf(const GlyphModel* model) { return model ? StyleOf(model->bold != 0, model->italic != 0) : 0; }
int32_t FontIndexOf(const GlyphModel* model) { return model ? model->fontIndex : -1; }
int32_t ClassOf(const GlyphModel* model) { return model ? model->glyphClass : -1; }
char16_t CodeOf(const GlyphModel* model) { return model ? static_cast<char16_t>(model->utf16) : 0; }
int32_t SlotKind(const GlyphModel* model) { return model ? model->present : 0; }
FontModel* FontOf(const ODocument* document, const GlyphModel* model) {
  return model ? DocumentFont(document, model->fontIndex) : nullptr;
}

int32_t SerifStyle(const FontModel* font) {
  const OutlineTextMetricsA* m = font ? font->Metrics() : nullptr;
  return m ? m->otmPanoseNumber.bSerifStyle : 0;
}

}  // namespace ocr
