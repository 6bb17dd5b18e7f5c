// Anchoring pictures, drawings and framed blocks in the text flow: each is
// attached to the line of the main flow beside it, so that reflowable
// output carries it with that text. Objects that overlap keep their drawing
// order by sharing one anchor, or by staying at page level together.
#pragma once

#include "pagemodel/domain.h"

namespace layout {

// The box the object takes on the page (empty for plain text and for
// shapes that draw nothing).
void GetDisplayBox(pagemodel::PDFObject* object, int* left, int* top, int* right,
                   int* bottom);

// The text lines of a block: its runs that head a line (a paragraph chains
// its lines, each head keeping its extents) and hold more than white space.
int TextLines(const pagemodel::PDFObjectDomain& d);

// With selfIsFlow the domain itself is the flow, else its first nested
// main-flow domain. With skipEmptyLines empty one-run lines never anchor.
void ReflowText(pagemodel::PDFObjectDomain& domain, bool selfIsFlow, bool skipEmptyLines);

}  // namespace layout
