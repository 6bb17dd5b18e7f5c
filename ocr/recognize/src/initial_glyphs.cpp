/*
 * Reads a large initial letter, either in a box the caller names or in a picture region near the
 * top left of a text area. Both routes go through ReadInitialBox, which crops the view, shrinks
 * tall ones, recognises one glyph and settles its hypotheses, filling the output record only on
 * success. The picture route then puts the character in the region's single empty line and marks
 * the picture as used.
 */
#include "ocr/recognize/initial_glyphs.h"

#include <algorithm>
#include <utility>

#include "ocr/model/image.h"
#include "ocr/model/image_transforms.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/overlap_rects.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognize_glyph.h"

namespace ocr {
namespace {

constexpr int32_t kShrinkHeight = 60;
constexpr int32_t kShrunkHeight = 30;

const GlyphModel* LastModel(const CharHypothesis& h) {
  return h.glyphMatches.empty() ? nullptr : h.glyphMatches.back().model;
}

// Reads the box; false when the reading is not good enough (or, with
// `capitalOnly`, is a letter without a capital look).
bool ReadInitialBox(const ImageView& view, GlyphRecognitionTask& glyphs, const ORect& box, bool capitalOnly,
                    CharRecord& out) {
  if (!view.image) return false;
  ImageView copy(view);
  ORect r = box;
  ORect::Intersect(r, ORect{0, 0, view.image->width - 1, view.image->height - 1});
  if (!ORect::IsValid(r)) return false;
  copy.rectangle = r;
  ODocument* document = glyphs.page ? glyphs.page->document : nullptr;
  ImageView::CropWithMargin(copy, document);
  const int32_t height = copy.rectangle.bottom - copy.rectangle.top + 1;
  if (height >= kShrinkHeight && copy.image) {
    // Whole-number division brings tall letters to 30 to 44 rows: 95 rows give u = 3 and about 31
    // rows.
    const int32_t u = height / kShrunkHeight;
    ShrinkImage(*copy.image, u);
    ORect& c = copy.rectangle;
    c = ORect{c.top / u, c.left / u, c.right / u, c.bottom / u};
    ORect::Intersect(c, ORect{0, 0, copy.image->width - 1, copy.image->height - 1});
    // The scale falls with the pixels, so distances divided by it stay the same on the page.
    copy.scale /= static_cast<float>(u);
  }
  RecognitionContext context(document);
  CharRecord record;
  RecognizeGlyph(nullptr, &context, glyphs, copy, &record, false);
  if (record.kind != kCharRecognised || record.hypotheses.empty() || record.hypotheses[0].shapeFit > kDistanceStrict)
    return false;
  std::vector<CharHypothesis>& hs = record.hypotheses;
  const GlyphModel* g = LastModel(hs[0]);
  if (!g) return false;
  if (capitalOnly && !g->isUpper && !g->shapeFlag) return false;
  if (!g->isUpper && g->shapeFlag) {
    // A letter that looks the same in both cases stands as the capital.
    for (size_t i = 1; i < hs.size(); ++i) {
      if (hs[i].glyphMatches.empty() || !hs[i].glyphMatches[0].model) continue;
      // The front match is compared here, while `g` came from the back one; if no hypothesis has
      // the other-case code, the first stays.
      if (CodeOf(hs[i].glyphMatches[0].model) != g->otherCaseCode) continue;
      std::swap(hs[0], hs[i]);
      break;
    }
  }
  // Read again, because the swap may have put another hypothesis first.
  const GlyphModel* chosen = LastModel(hs[0]);
  const char16_t code = chosen ? CodeOf(chosen) : 0;
  if (code != u'1' && code != u'I' && code != u'l') hs.resize(1);
  record.code = hs[0].glyphMatches.empty() || !hs[0].glyphMatches[0].model ? code : CodeOf(hs[0].glyphMatches[0].model);
  record.chosen = 0;
  out = std::move(record);
  return true;
}

}  // namespace

int32_t RecognizeInitialInBox(const ImageView& view, GlyphRecognitionTask& glyphs, CharRecord& out, const ORect& box) {
  return ReadInitialBox(view, glyphs, box, true, out) ? kInitialRead : kInitialNotFound;
}

int32_t RecognizeInitialFromPicture(GlyphRecognitionTask& glyphs, const ORect& text, PageRegion& region,
                                    int32_t tolerance) {
  // Checked before any reading, since the success path writes to lines[0] and expects it empty.
  if (region.lines.size() != 1 || !region.lines[0].characters.empty()) return kInitialLineTaken;
  OPage* page = glyphs.page;
  if (!page || !page->image) return kInitialNotFound;
  ORect R = text;
  ORect::Intersect(R, ORect{0, 0, page->image->width - 1, page->image->height - 1});
  if (!ORect::IsValid(R)) return kInitialNotFound;
  const int32_t a = tolerance;
  for (PageRegion* P : page->regions) {
    if (!P || P == &region || P->kind != kRegionPicture) continue;
    const int32_t dpi = page->GetDpiY();
    const ORect p = InchesToPixels(P->box, dpi, dpi);
    // With a tolerance of 40 pixels, the picture's left and top must lie within 80 of the text's
    // and its height be at least 60. It must reach at least 20 right of and 40 below the text's
    // top left corner, without passing the text's right or bottom edge.
    const bool fits = p.left >= R.left - 2 * a && p.left <= R.left + 2 * a && p.top >= R.top - 2 * a &&
                      p.top <= R.top + 2 * a && p.bottom - p.top + 1 >= 1.5 * a && p.right >= R.left + a / 2.0 &&
                      p.right <= R.right && p.bottom >= R.top + a && p.bottom <= R.bottom;
    if (!fits) continue;
    ImageView view;
    ImageView::InitFromRect(p, page->image, view);
    ImageView::EstimateBackground(page, &view);
    ImageView::MeasureContrast(view);
    CharRecord record;
    if (!ReadInitialBox(view, glyphs, p, false, record)) continue;
    TextLine& line = region.lines[0];
    // The record's box is used here, so this stays ahead of the move.
    ORectD::Union(record.box, line.box);
    line.characters.push_back(std::move(record));
    region.dropCapFlag = 1;
    P->usedAsInitialGlyph = 255;
    return kInitialRead;
  }
  return kInitialNotFound;
}

}  // namespace ocr
