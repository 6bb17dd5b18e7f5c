/*
 * Fills a character record as a run of blanks. The width of the view's rectangle, divided by the
 * view's scale and by an estimated blank width, gives the number of blanks. With a context the
 * estimate rests on its glyph size and font, without one on the page resolution alone.
 */
#include "ocr/recognize/line_records.h"

#include <algorithm>

#include "ocr/model/document.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_context.h"

namespace ocr {
namespace {

// A blank's width as a share of the glyph size.
double BlankWidthFactor(const RecognitionContext* context) {
  if (!context) return 0.25;
  if (context->monospace) return 0.6;
  const FontModel* font =
      context->currentFont ? context->currentFont : FindFontByName(context->document, u"Times New Roman");
  const int32_t serif = font ? SerifStyle(font) : 0;
  if (IsSansStyle(serif)) return 0.28;
  if (IsSerifStyle(serif)) return 0.25;
  return 0.265;
}

}  // namespace

void MakeSpaceRecord(const RecognitionContext* context, CharRecord& record, const OPage* page, const ImageView& view) {
  record.glyphSample.reset();
  record.kind = kCharSpace;
  record.code = 0;
  record.styleIndex = 0;
  double size;
  if (context) {
    size = context->sizeEstimate;
  } else {
    // A sixth of an inch is 12 points, the size assumed when no context has an estimate.
    const int32_t dpi = page && page->dpiY > 0 ? page->dpiY : 72;
    size = dpi / 6.0;
  }
  const double scale = view.scale > 0 ? view.scale : 1.0;
  const double width = view.rectangle.right - view.rectangle.left + 1;
  // Without a context at 300 dpi, size is 50 and a blank 12.5, so 30 pixels at scale 1 give 2.4
  // and count as 2.
  const double blank = size * BlankWidthFactor(context);
  // A context that has not measured a glyph yet counts one blank.
  const int32_t count = blank > 0 ? static_cast<int32_t>(width / scale / blank + 0.5) : 1;
  record.chosen = std::max(1, count);
  const ORect& r = view.rectangle;
  record.box = ORectD{r.top / scale + view.pageOffsetY, r.left / scale + view.pageOffsetX,
                      r.right / scale + view.pageOffsetX, r.bottom / scale + view.pageOffsetY};
}

}  // namespace ocr
