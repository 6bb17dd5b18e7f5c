// Frames and fills found among the rule segments of a domain: four rules
// around a block of text become a text box (with a fill and a shadow when
// those are drawn too), four rules around a picture become its border, and
// a rectangle (or a few pieces of one) behind a domain becomes its
// background colour.
#pragma once

#include "layout/rule_segments.h"
#include "pagemodel/domain.h"

namespace layout {

// Tries the frame of the four rules from first on. True when a text box or
// a framed picture was made; the rules it used are removed and their
// sources erased from their shapes. With picturesOnly only framed pictures
// are made.
bool DetectFramedBox(pagemodel::PDFObjectDomain& domain, pagemodel::RuleSegment* first,
                     bool picturesOnly);

// The (text-box) domain holds first, by z-order, a picture that fills the
// frame's inside.
bool IsFramedImage(pagemodel::PDFObjectDomain& domain, const pagemodel::RECT& outer,
                   int thickness);

int CountTextBoxes(const pagemodel::PDFObjectDomain& domain);
int CountTables(const pagemodel::PDFObjectDomain& domain);
int CountGraphicText(const pagemodel::PDFObjectDomain& domain);

// Sets the domain's background colour when one rectangle of its own rules
// (or two to four pieces of one) covers area.
void DetectDomainFill(pagemodel::PDFObjectDomain& domain, const pagemodel::RECT& area);

}  // namespace layout
