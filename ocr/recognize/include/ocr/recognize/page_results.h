// What is done to a page once its second recognition pass is over: list
// numbers that nothing continues are taken back, and every character is
// slimmed down to its chosen reading.
#pragma once

#include <cstdint>

namespace ocr {

class OPage;
class ORecognitionTask;

// Keeps the numbering of a numbered line only when another numbered line of
// the page continues or nests with it; a lone one loses its numbering and,
// where the line spacing around it is regular, joins the line above. 0.
int32_t ValidateNumberedItems(OPage* page);
int32_t ValidateNumberedItems(ORecognitionTask* task);

// Rebuilds every character of the page's text regions and table cells with
// only its chosen hypothesis (no glyph sample), and empties the text of
// picture regions. Running it again changes nothing. -1 without a page, 0.
int32_t CompactPageResults(OPage* page);
int32_t CompactPageResults(ORecognitionTask* task);

}  // namespace ocr
