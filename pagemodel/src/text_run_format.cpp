/*
 * Flattens a text run's style, font and size into one MSWordCharFormat, value-initialised first so
 * nothing of an earlier run survives in it. A run without a font still gets its style fields,
 * while the font-only ones keep their defaults.
 */
#include <cstring>

#include "pagemodel/text_run.h"

namespace pagemodel {

void PDFTextRun::GetCharFormat(MSWordCharFormat* out, int lineBaseline) const {
  if (!out) return;
  *out = MSWordCharFormat{};
  out->size = GetFormatSize();
  if (font) {
    char family[128] = {};
    font->CopyFamilyName(family);
    // Keeps the name terminated even if CopyFamilyName fills the whole buffer.
    family[127] = 0;
    std::memcpy(out->fontName, family, sizeof out->fontName);
    font->GetPanose(out->panose);
    out->family = font->GetFamilyClass();
    font->GetFontSignature(out->fontSignature);
    out->smallCaps = style.smallCaps || font->IsSmallCaps();
    out->allCaps = font->IsAllCaps();
    out->fixedPitch = font->IsFixedPitch();
    // The face width counts thousandths of the size: 250 at 240 twips gives 60.
    out->spaceWidth = font->GetFaceSpaceWidth() * sizeTwips / 1000;
  } else {
    out->smallCaps = style.smallCaps;
  }
  out->bold = IsBold();
  out->italic = IsItalic();
  out->underline = style.underline;
  out->strike = style.strike;
  out->shadow = style.shadow;
  out->subscript = style.subscript;
  out->superscript = style.superscript;
  out->shadowColor = style.shadowColour;
  out->shadowOffsetX = style.shadowOffsetX;
  out->shadowOffsetY = style.shadowOffsetY;
  out->color = style.colour;
  out->baselineShift = GetFormatBaselineShift(lineBaseline);
  out->spacing = spacingAfter;
  out->horizontalScale = GetHorizontalScale();
  out->link = linkTarget;
}

}  // namespace pagemodel
