// List markers at the start of lines: a bullet, or a numbering label such
// as "3.", "2.1.", "a)", "(iv)" or "B.".
#pragma once

#include <cstdint>
#include <string>

namespace ocr {

class PageRegion;
struct ListNumbering;

// Every line's numbering and the number of elements its marker occupies.
// Always 0.
int32_t DetectListMarkers(PageRegion& region);
// The marker of line `line`: fills `numbering` and returns the number of
// leading elements the marker and the space after it occupy (0: none).
int32_t DetectListMarker(PageRegion& region, ListNumbering& numbering, int32_t line);
// The value of the roman numeral (one case) at the start of `text`, read up
// to `stop`; 0 when it is none. `consumed` receives the characters used.
int32_t RomanNumeralValue(int32_t& consumed, const std::string& text, bool upper, char stop);

}  // namespace ocr
