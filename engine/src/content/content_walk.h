// The content walk: a page's element tree into page objects of the
// document's page domain, carrying the matrix, the opacity multipliers, the
// clip container in force, the opaque-allowed flag and the inherited blend
// mode. What the walk leaves unread goes into the document's content
// damage.
#pragma once

#include "document/pdf_document.h"
#include "pagemodel/graphic_state.h"
#include "pagemodel/shape.h"
#include "pdfl/fixed.h"
#include "pdfl/pde.h"

namespace engine {

void WalkContent(PDFDocument& document, PDEContent content, const ASFixedMatrix* matrix, ASFixed fillAlpha,
                 ASFixed strokeAlpha, pagemodel::PDFClipContainer* clip, bool opaqueAllowed, int blendMode);
void WalkFormElement(PDFDocument& document, PDEForm form, const ASFixedMatrix* matrix,
                     const pagemodel::PDFGraphicState* state, ASFixed fillAlpha, ASFixed strokeAlpha,
                     pagemodel::PDFClipContainer* clip, bool opaqueAllowed);

}  // namespace engine
