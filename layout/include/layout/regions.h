// Cutting the page into regions separated by empty strips, and wrapping each
// line of text into a domain of its own.
#pragma once

#include "pagemodel/domain.h"

namespace layout {

// Moves the page root's horizontal plain text into one nested domain per
// region of an occupancy map; non-black rules do not separate regions.
// Blank runs left at page level go. Does nothing below the page root.
void SplitIntoRegions(pagemodel::PDFObjectDomain& page, int pageWidth, int pageHeight);

// A region that holds nothing but list markers (a bullet, a dash, an item
// number or a footnote mark) set apart from their lines by a wide indent
// gives each marker back to the region whose line it starts: the marker and
// its text then form one line instead of a narrow column of their own that
// reflowable output can only write after the page's text. Returns the
// number of markers moved.
int JoinMarkersToLines(pagemodel::PDFObjectDomain& page);

// Every chain that is not graphic text moves into a new domain of its own;
// returns Compact's result.
int WrapLinesInDomains(pagemodel::PDFObjectDomain& domain);

}  // namespace layout
