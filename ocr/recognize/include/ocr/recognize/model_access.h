// How the classifier reaches the language pack's fonts and glyph models of
// a document: slots by style and class, borrowed slots resolved, fonts by
// name, and the serif test of a font.
#pragma once

#include <cstdint>

namespace ocr {

class ODocument;
struct FontModel;
struct GlyphModel;

int32_t DocumentFontCount(const ODocument* document);
// Null outside the list or for a font the pack did not supply.
FontModel* DocumentFont(const ODocument* document, int32_t index);
FontModel* FindFontByName(const ODocument* document, const char16_t* name);
// The glyph class of a UTF-16 code, -1 without one.
int32_t ClassOfCode(const ODocument* document, char16_t code);

// The slot of `font` for a style (bold x 2 + italic) and class; null
// outside the font or for an empty slot.
const GlyphModel* FontSlot(const FontModel* font, int32_t style, int32_t glyphClass);
// The same slot in the font, for the style and class of `model`.
const GlyphModel* FontSlotLike(const FontModel* font, const GlyphModel* model);
// A borrowed slot resolved to the model it borrows (null when that font is
// missing); a font's own model as it is; null for an empty slot.
const GlyphModel* ResolveSlot(const ODocument* document, const GlyphModel* slot);

int32_t StyleOf(const GlyphModel* model);
int32_t FontIndexOf(const GlyphModel* model);
int32_t ClassOf(const GlyphModel* model);
char16_t CodeOf(const GlyphModel* model);
// 0 empty, 1 the font's own model, 2 borrowed from another font.
int32_t SlotKind(const GlyphModel* model);
FontModel* FontOf(const ODocument* document, const GlyphModel* model);

// The PANOSE serif style of the font's metrics: 2..10 and 14..15 serif,
// 11..13 sans serif.
int32_t SerifStyle(const FontModel* font);
inline bool IsSerifStyle(int32_t s) { return (s >= 2 && s <= 10) || s == 14 || s == 15; }
inline bool IsSansStyle(int32_t s) { return s >= 11 && s <= 13; }

}  // namespace ocr
