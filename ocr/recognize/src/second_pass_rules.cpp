// Small decisions of the second recognition pass.
#include "ocr/recognize/second_pass_rules.h"

#include <algorithm>
#include <cmath>

#include "ocr/api/document.h"
#include "ocr/page/image.h"
#include "ocr/page/image_view.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_context.h"

namespace ocr {
namespace {

char16_t Code(const GlyphMatch& m) { return m.model ? static_cast<char16_t>(m.model->code) : 0; }

bool FirstMatchIsF(const CharRecord& record) {
  return !record.hypotheses.empty() && !record.hypotheses[0].glyphMatches.empty() &&
         Code(record.hypotheses[0].glyphMatches[0]) == u'f';
}

// The height of an 'n' against the size the line has so far: a shape fit
// that is only middling is doubtful when the size is off as well.
bool NHeightOff(const GlyphMatch& m, const RecognitionContext& context) {
  const double size = context.sizeEstimate;
  if (!(size > 0)) return false;
  const GlyphModel* model = m.model;
  if (context.currentFont) {
    const GlyphModel* slot = FontSlotLike(context.currentFont, m.model);
    if (slot) model = slot;
  }
  const double h = model ? model->sizeFactor : 0.0;
  return std::fabs((m.box.bottom - m.box.top) * h - size) / size > 0.1;
}

bool RuleFires(const GlyphMatch& m, bool afterF, const RecognitionContext& context) {
  const double d = m.shapeDistance;
  switch (Code(m)) {
    case u'H':
      return d > kDistanceStrict * 0.956;
    case u'n':
      return d > kDistanceStrict * 0.956 && NHeightOff(m, context);
    case u'u':
      return d > kDistanceGood * 0.95;
    case u'#':
      return d > kDistanceFair * 0.95;
    case u'B':
      return d > kDistanceFair * 0.92;
    case u'm':
      return d > kDistanceStrict * 0.956 || (afterF && d > kDistanceStrict * 0.856);
    case u'R':
      return d > kDistanceStrict * 0.95;
    default:
      return false;
  }
}

ORectD PageBoxOf(const ImageView& view) {
  const double s = view.scale > 0 ? view.scale : 1.0;
  const ORect& r = view.rectangle;
  return ORectD{r.top / s + view.pageOffsetY, r.left / s + view.pageOffsetX, r.right / s + view.pageOffsetX,
                r.bottom / s + view.pageOffsetY};
}

// The font and style block a synthetic reading uses: the context's current
// font in the style it voted for, else "Times New Roman" regular.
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
  return glyphClass >= 0 ? FontSlot(font, style, glyphClass) : nullptr;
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

int32_t ReRecognitionBudget(int32_t itemsExpected) { return std::max(itemsExpected / 20, 4); }

bool BudgetAllows(int32_t itemsDone, int32_t itemsExpected) { return itemsDone <= ReRecognitionBudget(itemsExpected); }

bool IsSuspiciousCharacter(const CharRecord& record, const CharRecord* previous, const RecognitionContext& context) {
  if (record.hypotheses.empty()) return false;
  const std::vector<GlyphMatch>& matches = record.hypotheses[0].glyphMatches;
  if (matches.empty()) return false;
  // Dots, commas and quotes read badly by nature: never worth a re-reading.
  const bool allMarks =
      std::all_of(matches.begin(), matches.end(), [](const GlyphMatch& m) { return m.model && m.model->isQuoteMark; });
  if (allMarks) return false;
  bool afterF = previous && FirstMatchIsF(*previous);
  bool suspicious = false;
  for (const GlyphMatch& m : matches) {
    if (RuleFires(m, afterF, context)) suspicious = true;
    afterF = FirstMatchIsF(record);
  }
  return suspicious;
}

bool IsMarkOnlyReading(const CharRecord& record) {
  if (record.hypotheses.empty() || record.hypotheses[0].glyphMatches.empty()) return false;
  for (const GlyphMatch& m : record.hypotheses[0].glyphMatches) {
    if (!m.model) return false;
    if (!m.model->isQuoteMark && m.model->code != u'-') return false;
  }
  return true;
}

void BringSoundReadingFirst(CharRecord& record) {
  std::vector<CharHypothesis>& hs = record.hypotheses;
  double best = kNoFigure;
  size_t at = hs.size();
  for (size_t i = 0; i < hs.size(); ++i) {
    if (hs[i].outlierCount == 0 && hs[i].penalizedFit < best) {
      best = hs[i].penalizedFit;
      at = i;
    }
  }
  if (at < hs.size() && at > 0) {
    const auto first = hs.begin();
    std::rotate(first, first + static_cast<std::ptrdiff_t>(at), first + static_cast<std::ptrdiff_t>(at) + 1);
  }
}

void AssignCodeToCharacter(CharRecord& record, const ImageView& view, const RecognitionContext* context, char16_t code,
                           double score) {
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
  } else if (document) {
    const OPage* page = document->GetCurrentPage();
    if (!page && !document->pages.empty()) page = document->pages[0];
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
  h.ComputeStatistics();
  h.shapeFit = h.penalizedFit = h.shapeFitAll = h.penalizedFitAll = score;
  h.box = box;
  record.box = box;
  record.hypotheses.push_back(std::move(h));
}

void GiveUpCharacter(CharRecord& record, const ImageView& view, const RecognitionContext& context) {
  const ODocument* document = context.document;
  record.kind = kCharUnrecognised;
  record.chosen = 0;
  record.styleIndex = 0;
  record.code = document ? static_cast<char16_t>(document->replacementCode) : u'~';
  record.glyphSample.reset();
  if (!record.hypotheses.empty()) return;
  const ORectD box = PageBoxOf(view);
  CharHypothesis h;
  h.glyphMatches.push_back(
      SyntheticMatch(SyntheticModel(document, &context, record.code), box, kUnusableScore, view.scale));
  h.shapeFit = h.penalizedFit = kUnusableScore;
  h.ordinaryCount = h.glyphCount = 1;
  h.box = box;
  record.box = box;
  record.hypotheses.push_back(std::move(h));
}

}  // namespace ocr
