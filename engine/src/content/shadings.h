// Shadings as page objects: axial shadings along a page axis become a strip
// image of 256 colour samples stretched over the shaded region; other axial
// and radial shadings fill the region with their average colour; function
// and mesh shadings give nothing.
#pragma once

#include "pagemodel/graphic_state.h"
#include "pagemodel/page_object.h"
#include "pdfl/pde.h"

namespace engine {

class PDFDocument;

// Adds the objects for one shading element to the page domain. False when
// nothing was added.
bool AddShadingObjects(PDFDocument* document, PDEShading shading, const ASFixedMatrix* matrix,
                       const pagemodel::PDFGraphicState* state, ASFixed fillAlpha, ASFixed strokeAlpha,
                       pagemodel::PDFClipContainer* clip, bool opaqueAllowed);

}  // namespace engine
