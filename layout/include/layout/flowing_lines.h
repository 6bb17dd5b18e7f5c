// Flowing lines: each line of a stacked block gets a descriptor of its
// vertical extent, overlapping lines are pulled apart, and larger gaps are
// filled with empty spacer lines of a standard height, so that reflowable
// output can reproduce the page's vertical spacing with plain paragraphs.
#pragma once

#include <vector>

#include "pagemodel/domain.h"
#include "pagemodel/text_run.h"

namespace layout {

// The domain's document asks for a reflowable layout (EPUB, Mobi, text, or
// a layout mode other than 0).
bool IsFlowingLayout(const pagemodel::PDFObjectDomain& domain);

// An empty run copied from model with a descriptor of the given extent;
// null when it cannot be made.
pagemodel::PDFTextRun* MakeSpacerRun(const pagemodel::PDFTextRun& model, int left, int top,
                                     int right, int bottom, int baseline, int size);

// Pulls overlapping lines (in reading order) apart, first in proportion to
// their sizes within their inner edges, then a few twips at a time, and
// closes the small gaps that leaves. areaTop bounds the first line.
void ResolveLineOverlaps(std::vector<pagemodel::FLOWING_LINE_DESC*>& lines, int areaTop);

// The descriptor pass for one domain, inside rect.
void BuildFlowingLines(pagemodel::PDFObjectDomain& domain, const pagemodel::RECT& rect);

// Builds flowing lines for the main flow, stacked blocks, text boxes and
// table cells below the domain (recursive). rect may be null.
void FitToPage(pagemodel::PDFObjectDomain& domain, bool asTextBox, bool asGroup,
               const pagemodel::RECT* rect);

}  // namespace layout
