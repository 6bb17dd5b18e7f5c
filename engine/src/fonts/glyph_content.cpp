/*
 * Walks the elements of a glyph's content to measure it, to classify it or to take its bitmap.
 * Library calls run between DURING and HANDLER, so an error raised by the library comes back as an
 * ordinary result: false, the "other" kind or empty bits. GetSingleImageMaskBits checks that there
 * is exactly one image and leaves the reading to GetImageMaskBits.
 */
#include "fonts/glyph_content.h"

#include <memory>

#include "common/graphic_state_reader.h"
#include "common/path_shape.h"
#include "pagemodel/shape.h"
#include "pdfl/errors.h"

namespace engine {

namespace {

// The empty bounds start inside out, so the first point sets all four sides. The smaller y goes to
// top.
void AddPoint(GlyphBounds* b, ASFixed x, ASFixed y) {
  b->left = std::min(b->left, x);
  b->right = std::max(b->right, x);
  b->top = std::min(b->top, y);
  b->bottom = std::max(b->bottom, y);
}

}  // namespace

// The bounds are widened, not reset, so several contents can be gathered into one. After false
// they may already hold the elements before the failure.
bool GetGlyphContentBounds(PDEContent content, const ASFixedMatrix& matrix, GlyphBounds* bounds) {
  if (!content || !bounds) return false;
  bool ok = true;
  DURING
  const ASInt32 n = PDEContentGetNumElems(content);
  for (ASInt32 i = 0; i < n && ok; ++i) {
    PDEElement element = PDEContentGetElem(content, i);
    pagemodel::PDFGraphicState state;
    PDEGraphicState record{};
    if (PDEElementHasGState(element, &record, sizeof record)) SetFromPDEGraphicState(&state, record, nullptr);
    ASFixedMatrix m;
    GetElementMatrix(element, &matrix, &m);
    switch (PDEObjectGetType(element)) {
      case kPDEPath: {
        std::unique_ptr<pagemodel::PDFShape> shape(
            BuildShapeFromPath(reinterpret_cast<PDEPath>(element), &m, &state, fixedOne, fixedOne, false, 1));
        pagemodel::RECT r;
        // A path neither stroked nor filled leaves no mark and must not widen the bounds.
        if (shape && (shape->IsStroked() || shape->IsFilled()) && shape->GetPathBounds(&r, false)) {
          AddPoint(bounds, r.left, r.top);
          AddPoint(bounds, r.right, r.bottom);
        }
        break;
      }
      case kPDEImage: {
        // All four corners are needed once the matrix turns the image: at 45 degrees (0,0) and
        // (1,1) land on the same x, and the width shows only in the other two.
        const ASFixedPoint corners[4] = {{0, 0}, {fixedOne, 0}, {fixedOne, fixedOne}, {0, fixedOne}};
        for (const ASFixedPoint& c : corners) {
          ASFixedPoint p;
          ASFixedMatrixTransform(&p, &m, &c);
          AddPoint(bounds, p.h, p.v);
        }
        break;
      }
      default:
        ok = false;
        break;
    }
  }
  HANDLER
  ok = false;
  END_HANDLER
  return ok;
}

int GetGlyphContentKind(PDEContent content) {
  if (!content) return kGlyphContentEmpty;
  int kind = kGlyphContentEmpty;
  DURING
  const ASInt32 n = PDEContentGetNumElems(content);
  for (ASInt32 i = 0; i < n; ++i) {
    const ASInt32 type = PDEObjectGetType(PDEContentGetElem(content, i));
    // A path settles the answer at once, even after images, and what follows it is not looked at.
    // An image only sets the kind provisionally, since a later element can still change it.
    if (type == kPDEPath) return kGlyphContentPaths;
    if (type == kPDEImage)
      kind = kGlyphContentImages;
    else
      return kGlyphContentOther;
  }
  HANDLER
  return kGlyphContentOther;
  END_HANDLER
  return kind;
}

std::vector<std::uint8_t> GetImageMaskBits(PDEImage image, int* width, int* height) {
  std::vector<std::uint8_t> bits;
  DURING
  PDEImageAttrs attrs{};
  PDEImageGetAttrs(image, &attrs, sizeof attrs);
  if (!(attrs.flags & kPDEImageIsMask) || PDEImageHasSMask(image, nullptr)) return {};
  if (attrs.width <= 0 || attrs.height <= 0) return {};
  // Rows are padded to whole bytes: a width of 10 takes 2.
  const std::size_t rowBytes = (static_cast<std::size_t>(attrs.width) + 7) / 8;
  // One spare row, as the readers of the bits expect.
  bits.assign(rowBytes * (static_cast<std::size_t>(attrs.height) + 1), 0);
  PDEImageGetData(image, 0, bits.data(), static_cast<ASInt32>(rowBytes * attrs.height));
  // A stencil's 0 paints by default; [1 0] makes 1 paint.
  const bool onePaints = (attrs.flags & kPDEImageHaveDecode) && attrs.decode[0] == fixedOne && attrs.decode[1] == 0;
  // Only the image's own rows are turned and the spare one stays zero. A stored byte 0x7F becomes
  // 0x80, its leftmost pixel painted.
  if (!onePaints)
    for (std::size_t i = 0; i < rowBytes * attrs.height; ++i) bits[i] = static_cast<std::uint8_t>(~bits[i]);
  *width = attrs.width;
  *height = attrs.height;
  HANDLER
  bits.clear();
  END_HANDLER
  return bits;
}

std::vector<std::uint8_t> GetSingleImageMaskBits(PDEContent content, int* width, int* height) {
  DURING
  if (!content || PDEContentGetNumElems(content) != 1) return {};
  PDEElement element = PDEContentGetElem(content, 0);
  if (PDEObjectGetType(element) != kPDEImage) return {};
  return GetImageMaskBits(reinterpret_cast<PDEImage>(element), width, height);
  HANDLER
  return {};
  END_HANDLER
}

}  // namespace engine
