// Fillable form fields (text fields, check boxes, radio buttons) as text
// boxes of the page, for the word-processor outputs (RTF and Word) only.
#pragma once

#include "pdfl/cos.h"
#include "pdfl/fixed.h"

namespace engine {

class PDFDocument;

// Field flags.
inline constexpr int kFieldReadOnly = 0x1;
inline constexpr int kFieldRadio = 0x8000;
inline constexpr int kFieldPushButton = 0x10000;
inline constexpr int kFieldComb = 0x1000000;

// The key's value in the dictionary, else in its Parent chain (each parent
// must be a dictionary; a chain that loops ends); the null object when no
// level has it.
CosObj GetInheritedKey(CosObj dict, const char* key);

// The field's widget annotation becomes text boxes of the page domain. When
// the page-domain objects firstObject .. endObject - 1 (its walked
// appearance) are all live text runs, they move into one box over the
// field; otherwise the field is split into equal columns (one per comb
// cell, else one), each a box holding an empty run in the field's default
// appearance font. -1 for both says the appearance was not walked.
void AddWidgetField(PDFDocument* document, CosObj annotation, const ASFixedMatrix* contentMatrix,
                    const ASFixedMatrix* pageMatrix, int pageWidth, int pageHeight, int firstObject, int endObject);

}  // namespace engine
