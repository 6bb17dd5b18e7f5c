// Word breaks that a PDF shows only as gaps. Text placed glyph by glyph, or
// word by word with TJ offsets, has no space characters: the gap is the only
// sign of a word break, and a reader sees one wherever it reaches half a
// space. The passes turn such gaps into one-space runs.
#pragma once

#include "pagemodel/domain.h"
#include "pagemodel/text_run.h"

namespace layout {
namespace internal {

// gap is measured from the end of t's ink to the start of b. A run that is
// itself blank already separates the words.
inline bool IsWordGap(const pagemodel::PDFTextRun& t, const pagemodel::PDFTextRun& b, int gap) {
  const int space = t.spaceWidthTwips > b.spaceWidthTwips ? t.spaceWidthTwips : b.spaceWidthTwips;
  return space > 0 && 2 * gap >= space && !t.IsWhiteSpace(true) && !b.IsWhiteSpace(true);
}

// Chains a one-space run between t and b (PDFTextRun::CreateSpaceRunBefore)
// and gives it to the domain; null, with t and b left as they were, when it
// cannot be made.
inline pagemodel::PDFTextRun* AddSpaceRun(pagemodel::PDFObjectDomain& domain,
                                          pagemodel::PDFTextRun* t, pagemodel::PDFTextRun* b) {
  const int gap = t->spacingAfter;
  pagemodel::PDFTextRun* const formerNext = t->NextRun();
  if (!t->CreateSpaceRunBefore(b)) return nullptr;
  pagemodel::PDFTextRun* space = t->NextRun();
  if (!domain.Add(space)) {
    // Not owned by the domain: undo the chaining.
    space->Unlink();
    delete space;
    t->spacingAfter = gap;
    if (formerNext == b) t->LinkNext(b);
    return nullptr;
  }
  return space;
}

}  // namespace internal
}  // namespace layout
