// Records the segmentation of a line writes itself: blank space (how many
// blanks a gap stands for, judged by the glyph size and the width of a
// blank in the current font), a character known by its code, and a box
// that could not be read.
#pragma once

#include <cstdint>

namespace ocr {

class ImageView;
class ODocument;
struct ORectD;
class OPage;
class RecognitionContext;
struct CharRecord;

// Turns `record` into a space covering the view's rectangle (in page
// pixels) that counts max(1, round(width / blank width)) blanks in its
// `chosen` field. Without a context the glyph size comes from the page's
// resolution.
void MakeSpaceRecord(const RecognitionContext* context, CharRecord& record, const OPage* page, const ImageView& view);

}  // namespace ocr
