// The digit one of a serif face read as a capital I standing alone: decided
// by the numbers around it.
#pragma once

#include <cstdint>

namespace ocr {

struct CharRecord;
class PageRegion;

// Whether one of the record's readings is a single '1': the glyph is in
// doubt between the digit and the letter it was read as.
bool ReadsAsOne(const CharRecord& record);

// A lone 'I' (or 'l') that also reads as '1' becomes '1' when the text
// around it is numeric: before a decimal part ("1.3"), a parenthesised label
// among parenthesised numbers ("(1) ... (2)"), a word followed by a number
// ("1, 2009", "1 and 2"), or a line's leading label "1." in a block whose
// other line labels are numbers. A leading label of the shapes digits share
// that is no roman numeral ("IO.") becomes a number, and two lone I's side
// by side ("I I", a split 11) become ones. Always 0.
int32_t ResolveNumeralOnes(PageRegion& region);

}  // namespace ocr
