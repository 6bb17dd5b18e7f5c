// Passes over the non-text objects of a page and over the page as a whole:
// the full-page-image test, objects off the page, white rectangles that hide
// nothing, rows of underscores drawn as rules, and a check table cells run.
#pragma once

#include "pagemodel/domain.h"

namespace layout {

// The domain holds exactly one image, and it covers at least 80 % of the
// page. empty tells that the domain holds nothing at all; greyImage that the
// image is greyscale.
bool IsFullPageImage(pagemodel::PDFObjectDomain& domain, bool* greyImage, bool* empty);

// Deletes objects lying (almost) wholly outside the page rectangle; returns
// Compact's result.
int RemoveObjectsOffPage(pagemodel::PDFObjectDomain& domain, const pagemodel::RECT* page);

// Deletes white or unpainted rectangles that are drawn in Darken mode or
// that lie over nothing drawn before them.
void RemoveWhiteRectangles(pagemodel::PDFObjectDomain& domain);

// Lines of five or more "_" runs become one drawn rule in the root domain
// (recursive, text boxes excluded); true when any rule was made.
bool UnderscoresToRules(pagemodel::PDFObjectDomain& domain);

// Every image of a table cell is written behind the cell's text: it gets the
// background flag and its z-order is raised by 1,000,000.
void MarkBackgroundImages(pagemodel::PDFObjectDomain& domain);

// Asks every shape of a table cell whether it is a set of disjoint
// rectangles; the answer changes nothing.
void CheckShapeRectangles(pagemodel::PDFObjectDomain& domain);

}  // namespace layout
