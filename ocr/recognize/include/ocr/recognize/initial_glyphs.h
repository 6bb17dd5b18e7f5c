// A large initial letter that spans several lines at the start of a
// paragraph: read as one glyph, from a box of the region's image or from a
// small picture region the page analysis put next to the text.
#pragma once

#include <cstdint>

#include "ocr/model/geometry.h"

namespace ocr {

class ImageView;
class OPage;
class PageRegion;
struct CharRecord;
struct GlyphRecognitionTask;

enum InitialGlyphResult : int32_t { kInitialRead = 0, kInitialLineTaken = -12, kInitialNotFound = -13 };

// Reads `box` (in the view's image) as one capital-like glyph into `out`:
// 0, or -13 when it does not read well or reads as a letter that is only
// ever small.
int32_t RecognizeInitialInBox(const ImageView& view, GlyphRecognitionTask& glyphs, CharRecord& out, const ORect& box);

// Looks for a picture region at the start of the text box `text` (page
// pixels) of region `region` within `tolerance` pixels, and appends its
// reading to the region's only line: 0; -12 when the region does not have
// exactly one empty line; -13 when no picture fits or reads well.
int32_t RecognizeInitialFromPicture(GlyphRecognitionTask& glyphs, const ORect& text, PageRegion& region,
                                    int32_t tolerance);

}  // namespace ocr
