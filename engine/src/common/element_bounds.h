// Bounds of page elements under a matrix, in that matrix's space (16.16),
// as the link and annotation code measures them: the top is the larger y.
#pragma once

#include "pdfl/fixed.h"
#include "pdfl/pde.h"

namespace engine {

// The rectangle spanned by two corners given in any order.
void NormalizeRect(ASFixedRect* out, ASFixed x0, ASFixed y0, ASFixed x1, ASFixed y1);
// Every point of the path data mapped by m: one for MoveTo and LineTo, three
// for CurveTo, two for the short curve forms, four corners for Rect. False,
// with out untouched, for a path without points.
bool GetPathElementBounds(PDEPath path, const ASFixedMatrix* m, ASFixedRect* out);
// The unit square mapped by m.
void GetUnitSquareBounds(const ASFixedMatrix* m, ASFixedRect* out);
// The quad of each text run mapped by m, written over the last: the last
// run's bounds remain. False for an element without runs.
bool GetTextElementBounds(PDEText text, const ASFixedMatrix* m, ASFixedRect* out);

}  // namespace engine
