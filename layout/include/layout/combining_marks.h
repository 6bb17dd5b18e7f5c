// Combining marks (the vowel signs of vocalised Arabic, Hebrew points,
// accents set apart) drawn as glyphs of their own, above or below their
// letter and off its baseline.
#pragma once

#include "pagemodel/domain.h"

namespace layout {

// Moves every horizontal run made only of combining marks into the text of
// the letter it is drawn on, right after that letter (and after any mark it
// already carries): the marks then travel with their letter through line
// building, joining and reordering, instead of making lines of their own.
// A mark goes to the letter next to it in the content stream that could
// carry it (after it in reading order, or before it in a right-to-left
// shaper's visual order, as the page's other marks show), else to the letter
// whose ink its centre lies over, within an em of that letter's baseline; a
// mark with no such letter is left alone.
// Returns how many runs were moved.
int AttachCombiningMarks(pagemodel::PDFObjectDomain& domain);

// A run made only of marks that belong to a letter. The Quran's pause signs
// (small high ligatures) are non-spacing marks too, but they stand between
// words and belong to none.
bool IsCombiningMarkRun(const pagemodel::PDFTextRun& run);

}  // namespace layout
