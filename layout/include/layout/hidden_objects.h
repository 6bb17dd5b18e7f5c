// Early clean-up of what a reader never sees twice or at all: text drawn
// twice (stroke then fill, shadows, fake bold), accents drawn over their base
// letters, blanks lying under real text, and content painted over by opaque
// images and rectangles. Also the chaining of similar shapes into one path.
#pragma once

#include "pagemodel/domain.h"

namespace layout {

// Folds runs drawn twice into one: exact copies go, a stroke pass and a fill
// pass become one run, offset copies become simulated bold or a shadow.
void RemoveDuplicateRuns(pagemodel::PDFObjectDomain& domain);

// One-character accents lying over a base letter turn it into the composed
// letter and go; returns Compact's result.
int ComposeAccents(pagemodel::PDFObjectDomain& domain);

// Blank runs inside or mostly over another run of their baseline go
// (recursive); false only when the domain holds no horizontal text.
bool RemoveCoveredSpaces(pagemodel::PDFObjectDomain& domain);

// Content wholly under an opaque image or a large opaque rectangle drawn
// after it goes; returns Compact's result.
int RemoveHiddenObjects(pagemodel::PDFObjectDomain& domain);

// Deletes the objects drawn before coverZ that lie wholly inside the cover;
// returns how many.
int RemoveObjectsUnder(pagemodel::PDFObjectDomain& domain, const pagemodel::Quad& cover,
                       int coverZ);

// Links consecutive unfilled shapes painted alike into chains of at most
// 8000 points, when the domain's chain-shapes switch is on (recursive).
void ChainSimilarShapes(pagemodel::PDFObjectDomain& domain);

}  // namespace layout
