// Path elements as page-model shapes, and an element's placement matrix:
// what the content walk and the Type 3 glyph drawing share.
#pragma once

#include "pagemodel/graphic_state.h"
#include "pagemodel/shape.h"
#include "pdfl/fixed.h"
#include "pdfl/pde.h"

namespace engine {

// The shape of a path element under matrix; null when it paints nothing
// visible or has no segments. force marks clip members (blue, 25 %).
pagemodel::PDFShape* BuildShapeFromPath(PDEPath path, const ASFixedMatrix* matrix,
                                        const pagemodel::PDFGraphicState* state, ASFixed fillAlpha, ASFixed strokeAlpha,
                                        bool force, int blendMode);

// current × the element's matrix; an unreadable or all-zero element matrix
// counts as the identity.
void GetElementMatrix(PDEElement element, const ASFixedMatrix* current, ASFixedMatrix* out);

}  // namespace engine
