/*
 * Connects the conversion's image hooks to the functions that do the work. Most of the installed
 * lambdas only unpack the document and page geometry into the arguments those functions take; the
 * raster fallback also converts margins to a rectangle and back. GetEncodedImage serves as the
 * image data hook and describes a picture's stored record to its reader.
 */
#include "engine/image_hooks.h"

#include "engine/clip_paths.h"
#include "engine/image_merging.h"
#include "engine/image_passes.h"
#include "engine/region_rendering.h"

namespace engine {

// The data and pixel pointers are borrowed from the image's record, so they must not be used once
// it is gone or its buffers change. On false, *out is left untouched.
bool GetEncodedImage(const pagemodel::PDFImage& image, EncodedImage* out) {
  const auto* r = static_cast<const PDF_IMAGE_DATA*>(image.GetRecord());
  if (!r || r->data.empty() || r->width <= 0 || r->height <= 0) return false;
  out->pixelWidth = r->width;
  out->pixelHeight = r->height;
  out->transparentColour = r->transparentColor;
  out->data = r->data.data();
  out->length = static_cast<int>(r->data.size());
  out->format = r->format;  // the record formats are the writers' picture formats
  out->hasMask = r->HasMask();
  out->quick = r->quick != 0;
  out->pixels = r->quick ? r->pixels.get() : nullptr;
  return true;
}

// Fills only the empty hooks, so those the caller set beforehand stay and a second call changes
// nothing.
void InstallImageHooks(ConversionHooks* hooks) {
  if (!hooks->normalizePageImages)
    hooks->normalizePageImages = [](PDFDocument& doc, const PageGeometry& geometry) {
      NormalizePageImages(doc.GetPageDomain(), doc.GetImageRecords(), geometry.pageScale);
    };
  if (!hooks->applyPageBox)
    hooks->applyPageBox = [](PDFDocument& doc, const PageGeometry& geometry) {
      ApplyPageBox(doc.GetClipDomain(), pagemodel::RECT{0, 0, geometry.width, geometry.height});
    };
  if (!hooks->applyCropArea)
    hooks->applyCropArea = [](PDFDocument& doc, const PageGeometry& geometry) {
      ApplyCropArea(&doc, geometry.fullMatrix, geometry.pageMatrix, geometry.pageScale);
    };
  if (!hooks->applyClipping)
    hooks->applyClipping = [](PDFDocument& doc, const PageGeometry&) {
      // The option is read at each call, not at installation, so it follows the document being
      // converted.
      if (doc.GetConversionOptions().clipping) ApplyClipping(doc.GetPageDomain(), doc.GetImageRecords());
    };
  if (!hooks->mergeAdjacentImages)
    hooks->mergeAdjacentImages = [](PDFDocument& doc, pagemodel::PDFObjectDomain& page) {
      MergeAdjacentImages(page, doc.GetImageRecords());
    };
  if (!hooks->rasterFallback)
    hooks->rasterFallback = [](PDFDocument& doc, int pageIndex, const PageGeometry& geometry, Margins* margins,
                               const Margins* defaults) {
      // Null margins or defaults are passed on as null, not as zero rectangles. Only the margins
      // are copied back afterwards; changes to the defaults' copy are dropped.
      pagemodel::RECT m{}, d{};
      if (margins) m = pagemodel::RECT{margins->left, margins->top, margins->right, margins->bottom};
      if (defaults) d = pagemodel::RECT{defaults->left, defaults->top, defaults->right, defaults->bottom};
      RasterFallback(&doc, pageIndex, &geometry.turnMatrix, geometry.width, geometry.height, margins ? &m : nullptr,
                     defaults ? &d : nullptr);
      if (margins) *margins = Margins{m.left, m.top, m.right, m.bottom};
    };
  if (!hooks->imageData) hooks->imageData = GetEncodedImage;
}

}  // namespace engine
