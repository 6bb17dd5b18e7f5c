// Fills the page model's graphic state from the PDF layer's record of a
// content element: colours converted to 0x00BBGGRR, dash, line parameters,
// blend mode and opacities.
#pragma once

#include "common/color_collector.h"
#include "pagemodel/graphic_state.h"
#include "pdfl/atoms.h"
#include "pdfl/fixed.h"
#include "pdfl/pde.h"

namespace engine {

void SetFromPDEGraphicState(pagemodel::PDFGraphicState* out, const PDEGraphicState& state,
                            PDFColorTransformCollection* cache);

// A graphic object's state as an enumeration of drawn objects reports it:
// colours by device space name and up to four components (16.16, 0..1),
// the dash and the line parameters.
struct PDGraphicColor {
  ASAtom space = ASAtomNull;
  ASFixed values[4] = {};
};
struct PDGraphicState {
  PDGraphicColor fillColor;
  PDGraphicColor strokeColor;
  ASFixed lineWidth = fixedOne;
  ASFixed miterLimit = 10 * fixedOne;
  ASFixed flatness = 0;
  ASInt32 lineCap = 0;
  ASInt32 lineJoin = 0;
  ASFixed dashPhase = 0;
  ASInt32 dashCount = 0;
  ASFixed dashes[10] = {};
};

// Fills the state from such a record: colours of DeviceGray, DeviceRGB and
// DeviceCMYK are converted (-1 when that fails), colours of other spaces
// keep what the state held; no blending, full opacity.
void SetFromPDGraphicState(pagemodel::PDFGraphicState* out, const PDGraphicState& state,
                           PDFColorTransformCollection* cache);

// A drawn object's box, matrix and state, as an object enumeration hands
// them over: the state is read into a page-model state that nothing keeps.
// Always true (go on).
bool GraphicObjectThunk(const ASFixedRect* box, const ASFixedMatrix* matrix, const PDGraphicState* state,
                        void* document);

}  // namespace engine
