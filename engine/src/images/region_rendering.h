// Rendering pages, or the kinds of content of a page that should show in a
// picture, into bitmaps; the crop pass of the page analysis.
#pragma once

#include <cstdint>

#include "imagekit/image.h"
#include "pagemodel/image.h"
#include "pdfl/document.h"
#include "pdfl/fixed.h"
#include "pdfl/render.h"

namespace engine {

class PDFDocument;

// Pixel limit of the OCR page images; the crop area whitens only these.
constexpr std::uint64_t kPageImagePixelLimit = 25'000'000;

struct RenderRequest {
  const ASFixedMatrix* extra = nullptr;  // applied after the resolution scale
  int dpi = 72;
  bool smoothing = true;
  bool grey = false;
  // Pixels a rendering may hold; 0 or less, or anything above the pixel
  // cap, means the cap: no rendering is unlimited.
  std::int64_t pixelLimit = 0;
  // Only these kinds of content show; all when null.
  const PDPageDrawKinds* kinds = nullptr;
  // Set true when the drawing was given up: it took longer than the
  // renderer's page budget, or the conversion was asked to stop. Another
  // try of the same page (another resolution) would fare no better.
  bool* gaveUp = nullptr;
};

// Drawings given up, counted in the document's statistics.
constexpr const char* kRenderGaveUpCounter = "render.gaveUp";

// Renders page index of pdDoc on white into out (24-bit RGB or 8-bit
// grey). document (may be null) gives the crop area, counts failures, and
// its conversion's stop flag ends a drawing under way. False without a
// picture: no page, an empty page box, a picture above the limit, a drawing
// given up, or a library failure.
bool RenderPageToImage(PDDoc pdDoc, int pageIndex, const RenderRequest& request, PDFDocument* document,
                       imagekit::Image* out);

// The page rendered as a new picture object for the raster fallback: the
// kinds of content the options keep, text only when keepText (rotated text
// only for HTML output). Null when it cannot be rendered. The caller places
// it.
pagemodel::PDFImage* RenderRegionImage(PDFDocument* document, int pageIndex, const ASFixedMatrix* matrix, int dpi,
                                       bool keepText);

// Pages with more drawing objects that head a chain than this become one
// picture behind their text.
constexpr int kRasterFallbackObjects = 3500;

// The raster fallback of the page analysis: when the page domain (in twips,
// width x height) holds more than kRasterFallbackObjects shapes and images
// that head a chain, its shapes and images give way to one picture of the
// page behind everything (text drawn into it only when the page has none).
// Margins (left, top, right, bottom) are computed again when both pointers
// are given. True when the page was replaced. Plain-text and HTML output
// are left alone.
bool RasterFallback(PDFDocument* document, int pageIndex, const ASFixedMatrix* turn, int width, int height,
                    pagemodel::RECT* margins, const pagemodel::RECT* defaults);

// Removes the page objects outside the document's crop area. pageMatrix
// maps the walk's space to twips at scale.
void ApplyCropArea(PDFDocument* document, const ASFixedMatrix& fullMatrix, const ASFixedMatrix& pageMatrix,
                   double scale);

}  // namespace engine
