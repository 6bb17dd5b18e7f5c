// Text styles of a block's words: bold by the weight of the ink against the
// regular and bold models, italic and underline by vote, size by glyph
// height.
#pragma once

#include <cstdint>
#include <vector>

namespace ocr {

class PageRegion;

// The weight ratio that splits a block's regular glyphs from its bold ones,
// or -1.0 when the ratios show no such split. `ratios` is sorted and
// thinned to distinct values when it holds at least three.
double FindWeightSplit(std::vector<double>& ratios, double threshold);

// Gives every element of the block a style: builds the region's styles word
// by word and writes the elements' style indexes. Does nothing without a
// font model. Always 0.
int32_t AssignWordStyles(PageRegion& region);
// Gives the numbering prefix of every numbered line the style of the first
// numbered line's first element. Always 0.
int32_t CopyNumberingStyle(PageRegion& region);

}  // namespace ocr
