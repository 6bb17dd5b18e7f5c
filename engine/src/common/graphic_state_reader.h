// Fills the page model's graphic state from the PDF layer's record of a
// content element: colours converted to 0x00BBGGRR, dash, line parameters,
// blend mode and opacities.
#pragma once

#include "common/color_collector.h"
#include "pagemodel/graphic_state.h"
#include "pdfl/pde.h"

namespace engine {

void SetFromPDEGraphicState(pagemodel::PDFGraphicState* out, const PDEGraphicState& state,
                            PDFColorTransformCollection* cache);

}  // namespace engine
