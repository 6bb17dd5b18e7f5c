// Ink that reads equally well one way or another: "m" as "r" + "n", the
// dotless i of an "fi" ligature as l, I, 1 or z, the whole ligature read
// as "h", "tl" as the "fl" ligature, an "m" under the hook of an "f" as
// "i" + "n", the "ti" ligature between letters as "6", and capitals
// touching at their bars as an "n" or "r" as tall as the capitals beside
// them. Every such pattern in a character's readings gains the other
// reading as one more hypothesis; which one wins is left to the word and
// block analysis.
#pragma once

#include <cstdint>

namespace ocr {

class ODocument;
class PageRegion;

// Walks every character of the region once; never removes or changes a
// reading. 0.
int32_t AddConfusableReadings(ODocument* document, PageRegion& region);

}  // namespace ocr
