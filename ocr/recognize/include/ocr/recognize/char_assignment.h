// Settling a glyph without the classifier. The model of a code comes from
// the context's current font (else "Times New Roman"), in the style block
// its filters allow (else the regular one).
#pragma once

#include <cstdint>

#include "ocr/model/page.h"

namespace ocr {

class ImageView;
class RecognitionContext;

// The view's box becomes a recognised `code`: as many glyphs of that model
// as the width holds at the size read so far, each with `score` as its
// distances. Without a context the size comes from the resolution of
// `page`, the page the view lies on.
void AssignCharFromCode(CharRecord& record, const ImageView& view, const RecognitionContext* context, char16_t code,
                        double score, const OPage* page = nullptr);
// The view's box is given up: unrecognised, the document's replacement
// code; readings it already has are kept, else it gets one unusable reading.
void AssignUnknownChar(CharRecord& record, const ImageView& view, const RecognitionContext* context);

}  // namespace ocr
