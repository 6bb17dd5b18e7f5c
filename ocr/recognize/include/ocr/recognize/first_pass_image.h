// Clean-up of a region's image before its lines are cut: the view grown
// over the blank rows around it, broken strokes of a bi-level scan closed,
// and tall thin areas (rules, frame edges) painted over.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/model/area.h"

namespace ocr {

class ImageView;

// Grows the view's box up and down over up to six rows, to the last of the
// first four blank rows met on each side (ink between them is passed over).
void ExtendViewOverBlankRows(ImageView& view);

// 255 when a bi-level view's dark pixels are broken by many short gaps
// (more than 15 % of them a few rows below the previous dark pixel), else 0.
uint8_t HasBrokenStrokes(const ImageView& view);

// Paints black the light pixels of the view that close a stroke: three or
// four dark neighbours, or two that a pixel further on confirms.
void FillStrokeGaps(ImageView& view);

// Paints over, in the view's background, the thin lines of every component
// that frames the region's text: a box of lines around most of the view,
// with paper just inside them. Traced whole, such a frame would hide every
// letter it holds. True when one was painted over: the components are then
// to be found again.
bool EraseEnclosingFrames(ImageView& view, const std::vector<OSimpleArea>& components, int32_t dpi);

// Paints over, in the view's background, the listed areas (moved by dx, dy)
// that meet the view and are far taller than wide against the reference
// width last - first + 1. An empty reference erases nothing. Returns 0.
int32_t EraseTallAreas(int32_t first, int32_t last, ImageView& view, const std::vector<OSimpleArea>& areas,
                       const std::vector<int32_t>& indexes, int32_t dx, int32_t dy);

}  // namespace ocr
