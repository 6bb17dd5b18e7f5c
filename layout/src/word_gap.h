// Word breaks that a PDF shows only as gaps. Text placed glyph by glyph, or
// word by word with TJ offsets, has no space characters: the gap is the only
// sign of a word break, and a reader sees one wherever it reaches half a
// space. The passes turn such gaps into one-space runs.
#pragma once

#include "pagemodel/domain.h"
#include "pagemodel/text_run.h"

namespace layout {
namespace internal {

// The space that decides whether a gap between t and b is a word break: the
// narrower of their spaces. Where a word in a monospaced font meets running
// text, the gap is a space of the running text's font, about half as wide as
// the monospaced one. 0 when neither run knows its space.
inline int WordSpace(const pagemodel::PDFTextRun& t, const pagemodel::PDFTextRun& b) {
  const int x = t.spaceWidthTwips, y = b.spaceWidthTwips;
  if (x <= 0 || y <= 0) return x > y ? x : y;
  return x < y ? x : y;
}

// gap is measured from the end of t's ink to the start of b. A run that is
// itself blank already separates the words.
inline bool IsWordGap(const pagemodel::PDFTextRun& t, const pagemodel::PDFTextRun& b, int gap) {
  const int space = WordSpace(t, b);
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
