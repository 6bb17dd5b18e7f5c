// Cutting the page into regions separated by empty strips, and wrapping each
// line of text into a domain of its own.
#pragma once

#include "pagemodel/domain.h"

namespace layout {

// Moves the page root's horizontal plain text into one nested domain per
// region of an occupancy map; non-black rules do not separate regions.
// Blank runs left at page level go. Does nothing below the page root.
void SplitIntoRegions(pagemodel::PDFObjectDomain& page, int pageWidth, int pageHeight);

// Every chain that is not graphic text moves into a new domain of its own;
// returns Compact's result.
int WrapLinesInDomains(pagemodel::PDFObjectDomain& domain);

}  // namespace layout
