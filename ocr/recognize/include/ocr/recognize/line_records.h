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

// `record` becomes a recognised `code` at `box` (page pixels): one reading
// of the context's current font (else the first font of the pack that has
// the character) with `score` as its distances.
void AssignCharFromCode(const ODocument* document, const RecognitionContext* context, char16_t code, double score,
                        const ORectD& box, CharRecord& record);
// `record` becomes an unrecognised box: no reading, the document's
// replacement code.
void AssignUnknownChar(const ODocument* document, const ORectD& box, CharRecord& record);

}  // namespace ocr
