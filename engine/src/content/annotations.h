// The annotations of a page: their normal appearances are walked like form
// XObjects into the page domain, link annotations become link rectangles,
// and fillable fields become text boxes for the word-processor outputs.
#pragma once

#include "pdfl/cos.h"
#include "pdfl/fixed.h"
#include "pdfl/page.h"

namespace engine {

class PDFDocument;

// Annotation flags that keep an annotation off the screen.
inline constexpr int kAnnotInvisible = 0x1;
inline constexpr int kAnnotHidden = 0x2;
inline constexpr int kAnnotNoView = 0x20;
// Reads every annotation of the page into the document's page domain.
// contentMatrix maps user space as the content walk does; pageMatrix and
// the domain's scale then give twips, y downwards.
void ReadAnnotations(PDFDocument* document, PDPage page, const ASFixedMatrix* contentMatrix,
                     const ASFixedMatrix* pageMatrix, int pageWidth, int pageHeight);

// The matrix that maps an appearance's box (its BBox under its Matrix,
// given as left, bottom, right, top) onto the annotation's Rect entries (in
// array order). False when the box has no width or no height: such an
// appearance cannot be fitted and is not drawn.
bool ComputeAppearanceMatrix(const ASFixedRect& mappedBox, const ASFixed rect[4], ASFixedMatrix* out);

}  // namespace engine
