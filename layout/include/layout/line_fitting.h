// Line fitting before paragraphs: the writers set text in their own fonts,
// so each line of a stacked block is cut into tab segments (at wide blanks,
// dot leaders and font changes) and each segment's gaps or horizontal scale
// are set so that it takes its page width again. Also records each line's
// offset from the content's left edge, the right indent of the main flow,
// the space before the first line and every run's baseline shift.
#pragma once

#include "pagemodel/domain.h"

namespace layout {

// Recursive; nothing when content is null.
void PrepareParagraphs(pagemodel::PDFObjectDomain& domain, const pagemodel::RECT* content);

}  // namespace layout
