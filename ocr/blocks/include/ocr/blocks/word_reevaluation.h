// Words read again as wholes after the character corrections, and the ink
// of their elements checked once more.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/blocks/word_search.h"

namespace ocr {

class PageRegion;
struct CharRecord;

// Lets the search choose the readings of every word (a word hyphenated over
// a line end is read as one run) and revalidates the word's elements.
// Always 0.
int32_t ReevaluateWords(PageRegion& region, const WordSearch& search);

// Appends copies of the elements from (firstLine, firstElement) to the end
// of that line, of every line strictly between, and of lastLine's elements
// before lastElement. On one line only the first part is taken. Always 0.
int32_t CopyElementRange(const PageRegion& region, int32_t firstLine, int32_t firstElement, int32_t lastLine,
                         int32_t lastElement, std::vector<CharRecord>& out);

// Visits (firstLine, firstElement) up to (lastLine, endElement) exclusive
// (endElement 0: to the end of the line before lastLine), writes the next
// replacement into each element when a list is given, checks the element's
// glyph ink and erases the elements left without a glyph. Returns minus the
// number of elements erased from lastLine.
int32_t RevalidateElementRange(PageRegion& region, int32_t firstLine, int32_t firstElement, int32_t lastLine,
                               int32_t endElement, const std::vector<CharRecord>* replacements);

}  // namespace ocr
