// PDF text elements into text runs, one per character.
#pragma once

#include "common/text_font.h"
#include "document/pdf_document.h"
#include "pagemodel/graphic_state.h"
#include "pagemodel/shape.h"
#include "pagemodel/text_run.h"
#include "pdfl/pde.h"

namespace engine {

// Characters left out because their place lies past what 16.16 fixed point
// holds (about 32,767 points from the page's origin, cut to that edge when
// read): the conversion tells the user of them.
constexpr const char* kTextBeyondRangeCounter = "text.beyondRange";

// The element's characters into domain, one run each, each taking the
// document's next character number; clipText makes them clip members, read
// without their graphic state.
void AddTextElement(PDFDocument& document, pagemodel::PDFObjectDomain* domain, PDEText text,
                    const ASFixedMatrix* matrix, ASFixed fillAlpha, ASFixed strokeAlpha,
                    pagemodel::PDFClipContainer* clip, bool opaqueAllowed, bool clipText);

// The text run of one character of a text element, or null when the
// character gives none (see the extraction's reasons in its source).
pagemodel::PDFTextRun* ExtractTextRuns(PDFDocument* document, PDEText text, int charIndex, const ASFixedMatrix* matrix,
                                       TextFont* font, const pagemodel::PDFGraphicState* state, ASFixed fillAlpha,
                                       ASFixed strokeAlpha, pagemodel::PDFClipContainer* clip, bool opaqueAllowed,
                                       bool clipText);

}  // namespace engine
