// The connected pieces of ink inside a view. The segmentation of a line
// also passes its list of column spans: an underline bar running through
// the bottom of the glyphs is then erased so that the glyphs come apart,
// and thin tall strokes that cross earlier glyphs' columns are recorded as
// spans instead of glyphs.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/model/area.h"

namespace ocr {

class ImageView;
class ORecognitionTask;
class PageRegion;

// A range of columns, kept in column order.
struct StrokeSpan {
  int32_t left = 0;
  int32_t right = -1;
  uint8_t flag = 0;  // 255 for a recorded bar or stroke
};

// How many of the rectangle's columns the spans cover.
int32_t CountSpanOverlap(const std::vector<StrokeSpan>& spans, const ORect& rect);
// Adds the rectangle's columns to the spans, joining those they overlap.
void MergeSpan(std::vector<StrokeSpan>& spans, const ORect& rect);

// Appends to `out` every component of ink in the source area's rectangle
// (or the view's): seeded at pixels above half the view's largest contrast,
// grown by the contour trace with `mode` (non-zero: the view's own ink
// threshold) and `threshold` (a share of the largest contrast). Components
// touching the region's excluded rectangles are dropped. Returns 0.
int32_t ExtractInkComponents(const OArea* source, std::vector<StrokeSpan>* spans, ORecognitionTask* task,
                             ImageView& view, std::vector<OSimpleArea>& out, int32_t mode, const PageRegion* region,
                             double threshold);

// Erases an underline bar through the bottom of a wide component, except
// where strokes come down onto it: -1 when the view's image was changed (or
// the spans already cover the bar), else 0.
int32_t RemoveUnderlineBar(ImageView& view, const OSimpleArea& component, const std::vector<StrokeSpan>* spans);

}  // namespace ocr
