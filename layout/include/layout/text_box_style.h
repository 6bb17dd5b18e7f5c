// A domain drawn as a framed box: its style, the writer record computed from
// it, and the insets that fit the box to the text it holds.
#pragma once

#include "pagemodel/domain.h"
#include "sink/msword_records.h"

namespace layout {

// Stores the style, makes the domain a text box and zeroes its insets.
void SetTextBoxStyle(pagemodel::PDFObjectDomain& domain, bool lineOn,
                     pagemodel::COLORREF lineColour, int lineWidth, bool fillOn,
                     pagemodel::COLORREF fillColour, bool shadowOn,
                     pagemodel::COLORREF shadowColour, int shadowDx, int shadowDy);

// The writer's record of the domain: its box, the inner box inside the line
// and, for a text box, its style and insets. Updates the domain's bounds.
void GetTextBoxInfo(pagemodel::PDFObjectDomain& domain, MSWordTextBox* out);

// The inner rectangle of the record, shrunk by the insets for a text box:
// where the text of the domain lies.
pagemodel::RECT GetTextArea(pagemodel::PDFObjectDomain& domain);

// Sets each text box's insets from its content (nested boxes first).
void FitTextBoxesToContent(pagemodel::PDFObjectDomain& domain);

}  // namespace layout
