// Page rendering through the PDF layer's renderer into kit images.
#include "images/region_rendering.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "common/image_records.h"
#include "document/pdf_document.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"
#include "pdfl/page.h"

namespace engine {

namespace {

// A null document is accepted, so a caller that renders without one loses the counting and nothing
// else.
void Count(PDFDocument* document, const char* name) {
  if (document) document->CountStatistic(name);
}

// Whole pixels of a 16.16 device coordinate. The 16.16 scale of a
// resolution such as 96 dpi falls short of exact by up to one part in
// 87,000 (one 16.16 step of 4/3); that share is given back before
// truncating, so a 40-inch page at 96 dpi is 3840 pixels, not 3839.
int Trunc(ASFixed v) {
  const double pixels = v / 65536.0;
  // At 96 dpi the scale is 87381 / 65536, so 2880 points come out as 3839.985 pixels; adding
  // 1.2e-5 of that gives 3840.03, which truncates to 3840.
  return static_cast<int>(pixels + pixels * 1.2e-5);
}

// The renderer asks this while it draws: a Stop ends the drawing too.
ASBool StopRequested(void* data) {
  const auto* context = static_cast<const ConversionContext*>(data);
  // Without a document the context is null, and the drawing then runs on without a stop request
  // from here.
  return context && context->StopRequested();
}

}  // namespace

bool RenderPageToImage(PDDoc pdDoc, int pageIndex, const RenderRequest& request, PDFDocument* document,
                       imagekit::Image* out) {
  if (!pdDoc || pageIndex < 0 || request.dpi <= 0) return false;
  // The test for a positive limit comes before the cast, since a negative one would turn into a
  // huge unsigned number. The cap is also the upper bound for larger requests.
  const std::uint64_t limit = request.pixelLimit > 0 && std::uint64_t(request.pixelLimit) < kImagePixelCap
                                  ? std::uint64_t(request.pixelLimit)
                                  : kImagePixelCap;
  // Both live outside the DURING block because the release and the cleanup after the handler need
  // them, whether or not the drawing raised an error.
  PDPage page = nullptr;
  bool ok = false;
  DURING
  page = PDDocAcquirePage(pdDoc, pageIndex);
  ASFixedRect crop{};
  ASFixedMatrix flipped{}, m{}, scaled{};
  PDPageGetCropBox(page, &crop);
  PDPageGetFlippedMatrix(page, &flipped);
  const ASFixed s = static_cast<ASFixed>(request.dpi * (1.0 / 72) * 65536);
  const ASFixedMatrix scale{s, 0, 0, s, 0, 0};
  // The last argument takes effect first: the page is flipped, then scaled, and the extra matrix,
  // when given, works on the scaled result.
  ASFixedMatrixConcat(&scaled, &scale, &flipped);
  m = scaled;
  if (request.extra) ASFixedMatrixConcat(&m, request.extra, &scaled);
  ASFixedRect box{};
  ASFixedMatrixTransformRect(&box, &m, &crop);
  // A turn or flip can swap the edges of the box, hence the min and max. Each edge is cut to whole
  // pixels before subtracting, so a 612 x 792 point page at 96 dpi gives 816 x 1056.
  const int left = Trunc(std::min(box.left, box.right)), right = Trunc(std::max(box.left, box.right));
  const int bottom = Trunc(std::min(box.bottom, box.top)), top = Trunc(std::max(box.bottom, box.top));
  const int width = right - left, height = top - bottom;
  if (width < 1 || height < 1) {
    Count(document, "render.emptyBox");
  } else if (std::uint64_t(width) * std::uint64_t(height) > limit) {
    Count(document, "render.beyondLimit");
  } else {
    // The target is rebuilt from the whole-pixel edges, so the renderer draws exactly width x
    // height pixels.
    const ASFixedRect dest{left * 65536, top * 65536, right * 65536, bottom * 65536};
    const ASAtom space = ASAtomFromString(request.grey ? "DeviceGray" : "DeviceRGB");
    const ASUns32 smooth = request.smoothing ? 7 : 0;
    void* cancel = reinterpret_cast<void*>(&StopRequested);
    void* context = document ? const_cast<ConversionContext*>(document->GetConversionContext()) : nullptr;
    // Called with no buffer and size 0, the renderer only reports the bytes it needs. Matrix,
    // smoothing, colour space and target must stay the same in the drawing call below, or the size
    // no longer fits.
    const ASSize_t size =
        request.kinds
            ? PDPageDrawContentsToMemoryWithKinds(page, &m, smooth, space, &dest, nullptr, 0, request.kinds)
            : PDPageDrawContentsToMemory(page, 1, &m, nullptr, smooth, space, 8, &dest, nullptr, 0, nullptr, nullptr);
    if (size == 0) {
      Count(document, "render.noSize");
    } else {
      // 0xFF is white in grey as well as in RGB, so whatever the drawing leaves untouched shows as
      // white paper.
      std::vector<char> buffer(size, static_cast<char>(0xFF));
      if (request.kinds)
        PDPageDrawContentsToMemoryWithKinds(page, &m, smooth, space, &dest, buffer.data(), static_cast<ASInt32>(size),
                                            request.kinds, cancel, context);
      else
        PDPageDrawContentsToMemory(page, 65, &m, nullptr, smooth, space, 8, &dest, buffer.data(),
                                   static_cast<ASInt32>(size), cancel, context);
      const int channels = request.grey ? 1 : 3;
      // Rows are padded to a multiple of 4 bytes: an RGB row 101 pixels wide holds 303 bytes and
      // takes up 304.
      const std::size_t stride = (std::size_t(width) * std::size_t(channels) + 3) / 4 * 4;
      // The size check keeps the row copies inside the buffer. If either test fails, ok stays
      // false and the picture is dropped at the end.
      if (out->Create(width, height, request.grey ? 8 : 24) && buffer.size() >= stride * std::size_t(height)) {
        for (int y = 0; y < height; ++y) {
          const auto* src = reinterpret_cast<const std::uint8_t*>(buffer.data()) + std::size_t(y) * stride;
          std::uint8_t* dst = out->Row(y);
          if (request.grey) {
            std::memcpy(dst, src, std::size_t(width));
          } else {
            for (int x = 0; x < width; ++x) {  // RGB from the renderer, BGR in the kit
              dst[3 * x] = src[3 * x + 2];
              dst[3 * x + 1] = src[3 * x + 1];
              dst[3 * x + 2] = src[3 * x];
            }
          }
        }
        // OCR page images leave out what lies outside the crop area.
        platform::POINT a{}, b{};
        // The pixel limit doubles as the mark of an OCR page image: a request with any other
        // limit, 0 included, keeps its full content.
        if (document && request.pixelLimit == std::int64_t(kPageImagePixelLimit) && document->GetCropArea(&a, &b)) {
          ASFixedPoint pa{a.x, a.y}, pb{b.x, b.y}, ta, tb;  // the points are 16.16 already
          ASFixedMatrixTransform(&ta, &m, &pa);
          ASFixedMatrixTransform(&tb, &m, &pb);
          // The corners pass through the drawing's own matrix, and subtracting left and bottom
          // makes them columns and rows of the picture. Column x0 and row y0 are kept, x1 and y1
          // are already whitened.
          const int x0 = Trunc(std::min(ta.h, tb.h)) - left, x1 = Trunc(std::max(ta.h, tb.h)) - left;
          const int y0 = Trunc(std::min(ta.v, tb.v)) - bottom, y1 = Trunc(std::max(ta.v, tb.v)) - bottom;
          const imagekit::Rgb white = imagekit::Rgb::Of(255, 255, 255);
          for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
              if (x < x0 || x >= x1 || y < y0 || y >= y1) {
                if (request.grey)
                  out->Row(y)[x] = 255;
                else
                  out->SetPixelColor(x, y, white);
              }
        }
        ok = true;
      }
    }
  }
  HANDLER
  const bool gaveUp = ERRORCODE == pdErrRenderTimeOut || ERRORCODE == pdErrRenderCancelled;
  // Drawings given up have a counter of their own because RasterFallback compares it before and
  // after a try to decide on a second one.
  Count(document, gaveUp ? kRenderGaveUpCounter : "render.failed");
  if (gaveUp && request.gaveUp) *request.gaveUp = true;
  ok = false;
  END_HANDLER
  if (page) {
    // The release has its own handler, so an error in it neither leaves this function nor changes
    // the result.
    DURING
    PDPageRelease(page);
    HANDLER
    END_HANDLER
  }
  // A failure at any step ends here, so the caller is not left with a half-filled picture.
  if (!ok) out->Destroy();
  return ok;
}

pagemodel::PDFImage* RenderRegionImage(PDFDocument* document, int pageIndex, const ASFixedMatrix* matrix, int dpi,
                                       bool keepText) {
  if (!document || document->GetConversionOptions().mediaBox || !document->IsOpen() || document->GetPageCount() < 1)
    return nullptr;
  const ConversionOptions& options = document->GetConversionOptions();
  PDPageDrawKinds kinds;
  kinds.text = keepText;
  kinds.images = options.images;
  kinds.pathsAndShadings = options.shapes;
  kinds.rotatedTextOnly = document->GetOutputType() == pagemodel::kOutputHtml;
  // The pixel limit stays 0, so only the general cap applies and the crop area is not whitened.
  // Grey stays off, which the 24 bits per pixel of the record below rely on.
  RenderRequest request;
  request.extra = matrix;
  request.dpi = dpi;
  request.smoothing = document->GetExportFlag();
  request.kinds = &kinds;
  imagekit::Image picture;
  if (!RenderPageToImage(document->GetPDDoc(), pageIndex, request, document, &picture)) return nullptr;
  ImageRecordRequest req;
  req.dib = picture.DibBlock();
  req.width = picture.Width();
  req.height = picture.Height();
  req.bitsPerPixel = 24;
  req.forcePng = true;
  req.dpi = dpi;
  picture.Destroy();
  PDF_IMAGE_DATA* record = CreateImageRecord(std::move(req), &document->GetImageRecords());
  if (!record) return nullptr;
  auto* image = new (std::nothrow) pagemodel::PDFImage;
  if (!image) return nullptr;
  image->interpolate = 1;
  image->SetRecord(record);
  return image;
}

namespace {

struct DrawingCount {
  int heads = 0;  // shapes and images that start a chain
  bool text = false;
};

// Totals add up across nested domains. A deleted domain is skipped with all it holds.
void CountDrawings(const pagemodel::PDFObjectDomain& domain, DrawingCount* count) {
  for (int i = 0; i < domain.GetCount(); ++i) {
    const pagemodel::PDFObject* o = domain.GetAt(i);
    if (!o || o->deleted) continue;
    const int type = o->GetType();
    if (type == pagemodel::kTypeShape || type == pagemodel::kTypeImage) {
      // Only objects without a predecessor count, so a chain of three shapes adds one.
      if (!o->prev) ++count->heads;
    } else if (type == pagemodel::kTypeDomain) {
      CountDrawings(*static_cast<const pagemodel::PDFObjectDomain*>(o), count);
    } else {
      // Whatever is neither shape, image nor domain counts as text, and one such object is enough
      // to keep text out of the picture.
      count->text = true;
    }
  }
}

}  // namespace

bool RasterFallback(PDFDocument* document, int pageIndex, const ASFixedMatrix* turn, int width, int height,
                    pagemodel::RECT* margins, const pagemodel::RECT* defaults) {
  if (!document) return false;
  const int output = document->GetOutputType();
  if (output == pagemodel::kOutputText) return false;
  const bool html = output == pagemodel::kOutputHtml;
  pagemodel::PDFObjectDomain& page = document->GetPageDomain();
  DrawingCount count;
  CountDrawings(page, &count);
  // HTML output pictures any drawing when asked to; the others only pages
  // too rich in drawings to be written object by object.
  if (html ? !document->GetHtmlRasterFallback() || count.heads < 1 : count.heads <= kRasterFallbackObjects)
    return false;

  document->CountStatistic("page.rasterFallback");
  // The page's text stays text; it goes into the picture only when there is
  // none to keep.
  const bool keepText = !count.text;
  // The counter runs on over the whole document, so only a rise during this call shows that this
  // drawing was given up.
  const int gaveUp = document->GetStatistic(kRenderGaveUpCounter);
  // Half the resolution needs a quarter of the pixels, so a page above the cap at 300 dpi may
  // still fit at 150.
  pagemodel::PDFImage* image = RenderRegionImage(document, pageIndex, turn, html ? 96 : 300, keepText);
  // A drawing given up would take as long at a lower resolution.
  if (!image && !html && document->GetStatistic(kRenderGaveUpCounter) == gaveUp)
    image = RenderRegionImage(document, pageIndex, turn, 150, keepText);
  if (!image) {
    document->CountStatistic("page.rasterFallbackFailed");
    // The page domain has not been changed yet, so the page goes on with its own drawings.
    return false;
  }
  // The picture's rows run from the top of the page down, as the page
  // does: an upright placement over the whole page, behind everything.
  image->matrix = pagemodel::ASFixedMatrix{pagemodel::kFixedOne, 0, 0, pagemodel::kFixedOne, 0, 0};
  image->quad.p[0] = {0, 0};
  image->quad.p[1] = {width, 0};
  image->quad.p[2] = {width, height};
  image->quad.p[3] = {0, height};
  image->UpdateBBoxFromQuad();
  image->zOrder = INT_MIN;

  // Clearing comes before adding, as the new picture is itself an image. The margins are measured
  // in between, while the picture covering the whole page cannot count as content.
  page.KeepTextOnly();
  if (margins && defaults) {
    const pagemodel::RECT box{0, 0, width, height};
    page.GetContentMargins(&box, margins, defaults);
  }
  // A plain white page adds nothing.
  const auto* record = static_cast<const PDF_IMAGE_DATA*>(image->GetRecord());
  // Until Add succeeds the picture belongs to this function, which therefore deletes it on each of
  // these exits.
  if (!record || record->uniformColor == 0xFFFFFF || !page.Add(image)) {
    delete image;
    return false;
  }
  return true;
}

void ApplyCropArea(PDFDocument* document, const ASFixedMatrix& fullMatrix, const ASFixedMatrix& pageMatrix,
                   double scale) {
  platform::POINT a{}, b{};
  if (!document || !document->GetCropArea(&a, &b)) return;
  int x[2], y[2];
  const platform::POINT corners[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    // The corners are page points in 16.16 already, as the preview gives them.
    ASFixedPoint p{corners[i].x, corners[i].y}, q, r;
    ASFixedMatrixTransform(&q, &fullMatrix, &p);
    ASFixedMatrixTransform(&r, &pageMatrix, &q);
    // A point is 20 twips: 72 points are 4718592 in 16.16 and become 1440 twips at scale 1.
    x[i] = static_cast<int>(r.h * 20.0 / 65536 * scale);
    y[i] = static_cast<int>(r.v * 20.0 / 65536 * scale);
  }
  // The two corners may come in any order, and the matrices may flip them, so the rectangle is
  // sorted here.
  document->GetPageDomain().RemoveObjectsOutsideRect(std::min(x[0], x[1]), std::min(y[0], y[1]), std::max(x[0], x[1]),
                                                     std::max(y[0], y[1]));
}

}  // namespace engine
