// Measuring the content of a Type 3 glyph procedure: its bounds, what kind
// of content it is, and the bits of a glyph drawn as one image mask.
#pragma once

#include <cstdint>
#include <vector>

#include "pdfl/fixed.h"
#include "pdfl/pde.h"

namespace engine {

// Glyph content bounds in 16.16, started empty.
struct GlyphBounds {
  ASFixed left = 2147483647, top = 2147483647, right = -2147483647 - 1, bottom = -2147483647 - 1;
  bool IsEmpty() const { return left > right; }
};

// Adds the bounds of every painted path and every image (its unit square)
// of the content under matrix. False when the content holds another kind
// of element.
bool GetGlyphContentBounds(PDEContent content, const ASFixedMatrix& matrix, GlyphBounds* bounds);

enum GlyphContentKind : int {
  kGlyphContentOther = 0,
  kGlyphContentEmpty = 1,
  kGlyphContentImages = 2,
  kGlyphContentPaths = 3,
};
int GetGlyphContentKind(PDEContent content);

// The rows ((width + 7) / 8 bytes each) of a stencil mask without a soft
// mask, with 1 for painted pixels: the bits are inverted unless the decode
// array is [1 0]. Empty when the image is not such a mask or cannot be read.
std::vector<std::uint8_t> GetImageMaskBits(PDEImage image, int* width, int* height);
// The same for a content that is exactly one image.
std::vector<std::uint8_t> GetSingleImageMaskBits(PDEContent content, int* width, int* height);

}  // namespace engine
