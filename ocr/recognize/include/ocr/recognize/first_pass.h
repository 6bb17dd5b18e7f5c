// The first pass over one text region or table cell: the region's image is
// prepared (background, contrast, cell borders, what other regions cover,
// broken strokes), its ink is grouped into line bands, and each band is
// read into a line of characters; a large initial letter is read first.
#pragma once

#include <cstdint>

namespace ocr {

class ImageView;
class ORecognitionTask;

// Moves the sides of a table cell's view inwards off its ruling: 0 and the
// rectangle shrunk, or -1 and the rectangle unchanged when the ink reaches
// too far in.
int32_t TrimCellBorders(ImageView& view);

// Gives the task the page glyph cache and the word judge, which every job
// of the page uses.
void PrepareGlyphWork(ORecognitionTask& task);

}  // namespace ocr
