// A numbered paragraph's leading "1." read as "I." when the paragraph is a
// block of its own: the block alone cannot tell the digit from the roman
// numeral, the numbered lines of the page's other blocks can.
#pragma once

#include <cstdint>

namespace ocr {

class OPage;

// A line's leading label "I." or "II." (each I or l also reading as '1')
// becomes "1." or "11." when another item of the page numbers next to it
// ("0.", "2.", "1.1."; "10.", "12."), none bears the number already, none
// continues the label's own reading ("H.", "J."), and the page numbers no
// item in roman numerals ("III.", "IV."). The line's numbering and codes are
// made anew. Run once every region of the page is analysed. Always 0.
int32_t ResolvePageLabelOnes(OPage& page);

}  // namespace ocr
