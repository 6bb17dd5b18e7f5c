// The two ways a glyph is settled without the classifier: read as a given
// code, or given up as the document's replacement character.
#include "ocr/recognize/char_assignment.h"

#include <algorithm>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/view_boxes.h"

namespace ocr {
namespace {

// The model a settled glyph takes: the context's current font (else "Times
// New Roman") in the style block its votes allow, else the regular block.
const GlyphModel* SyntheticModel(const ODocument* document, const RecognitionContext* context, char16_t code) {
  const FontModel* font = context ? context->currentFont : nullptr;
  if (!font) font = FindFontByName(document, u"Times New Roman");
  int32_t style = 0;
  if (context) {
    int32_t weight = 3, slant = 3;
    context->GetStyleFilter(weight, slant);
    style = ((weight & 2) ? 2 : 0) + ((slant & 2) ? 1 : 0);
  }
  const int32_t glyphClass = ClassOfCode(document, code);
  if (glyphClass < 0) return nullptr;
  // A pack without that style block still has the regular one.
  const GlyphModel* model = FontSlot(font, style, glyphClass);
  return model ? model : FontSlot(font, 0, glyphClass);
}

GlyphMatch SyntheticMatch(const GlyphModel* model, const ORectD& box, double score, double scale) {
  GlyphMatch m;
  m.penalizedDistance = m.shapeDistance = score;
  m.box = box;
  m.model = model;
  m.adjustment = scale;
  const double w = box.right - box.left, h = box.bottom - box.top;
  if (model && model->modelWidth > 0 && model->modelHeight > 0) {
    m.anchorX = static_cast<float>(box.left + w * model->referenceX / model->modelWidth);
    m.anchorY = static_cast<float>(box.top + h * model->referenceY / model->modelHeight);
    m.modelExtent = static_cast<float>(w * model->extentFigure / model->modelWidth);
    m.auxFigure = static_cast<float>(h * model->auxFigure / model->modelHeight);
  }
  return m;
}

const ODocument* DocumentOf(const ImageView& view, const RecognitionContext* context) {
  if (context && context->document) return context->document;
  return view.image && view.image->owner ? view.image->owner : nullptr;
}

}  // namespace

void AssignCharFromCode(CharRecord& record, const ImageView& view, const RecognitionContext* context, char16_t code,
                           double score, const OPage* page) {
  record.kind = kCharRecognised;
  record.chosen = 0;
  record.styleIndex = 0;
  record.code = code;
  record.glyphSample.reset();
  const ODocument* document = DocumentOf(view, context);
  const GlyphModel* model = SyntheticModel(document, context, code);
  const ORectD box = PageBoxOf(view);
  CharHypothesis h;
  const double s = view.scale > 0 ? view.scale : 1.0;
  // As many glyphs as the width holds at the size read so far.
  double size = 12.0;
  if (context) {
    size = context->sizeEstimate;
  } else {
    // The driver's current page is another one when this page is read
    // ahead of its turn: its resolution is no measure here.
    if (!page && document) page = document->GetCurrentPage();
    if (!page && document && !document->pages.empty()) page = document->pages[0];
    if (page) size = page->GetDpiX() / 6.0;
  }
  if (!(size > 0)) size = 12.0;
  const double w = view.rectangle.right - view.rectangle.left + 1;
  const double proportion = model && model->widthSizeFactor > 0 ? model->widthSizeFactor : 1.0;
  const int32_t n = static_cast<int32_t>(std::max(1.0, (w / s) / (size / proportion) + 0.5));
  const double step = w / n;
  for (int32_t k = 0; k < n; ++k) {
    ORectD part = box;
    part.left = (view.rectangle.left + k * step) / s + view.pageOffsetX;
    part.right = (view.rectangle.left + (k + 1) * step) / s + view.pageOffsetX;
    h.glyphMatches.push_back(SyntheticMatch(model, part, score, s));
  }
  ComputeStatistics(h);
  h.shapeFit = h.penalizedFit = h.shapeFitAll = h.penalizedFitAll = score;
  h.box = box;
  record.box = box;
  record.hypotheses.push_back(std::move(h));
}

void AssignUnknownChar(CharRecord& record, const ImageView& view, const RecognitionContext* context) {
  const ODocument* document = DocumentOf(view, context);
  record.kind = kCharUnrecognised;
  record.chosen = 0;
  record.styleIndex = 0;
  record.code = document ? static_cast<char16_t>(document->replacementCode) : u'~';
  record.glyphSample.reset();
  if (!record.hypotheses.empty()) return;
  const ORectD box = PageBoxOf(view);
  CharHypothesis h;
  h.glyphMatches.push_back(
      SyntheticMatch(SyntheticModel(document, context, record.code), box, kUnusableScore, view.scale));
  h.shapeFit = h.penalizedFit = kUnusableScore;
  h.ordinaryCount = h.glyphCount = 1;
  h.box = box;
  record.box = box;
  record.hypotheses.push_back(std::move(h));
}

}  // namespace ocr
