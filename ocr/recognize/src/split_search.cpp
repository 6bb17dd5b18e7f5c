// Split re-reading of an unresolved character.
#include "ocr/recognize/split_search.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/char_assignment.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/ink_components.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/second_pass_rules.h"
#include "search_status.h"

namespace ocr {
namespace {

// Looks only at the leading reading, so a better one further down the list does not count. An
// empty record is never within the limit, and a fit equal to the limit is.
bool FirstReadingWithin(const CharRecord& r, double limit) {
  return !r.hypotheses.empty() && r.hypotheses[0].penalizedFit <= limit;
}

// Returns null when there is no reading or the first one holds no glyphs. Italic takes null as
// upright, so such a part pairs with upright neighbours.
const GlyphModel* FirstModel(const CharRecord& r) {
  if (r.hypotheses.empty() || r.hypotheses[0].glyphMatches.empty()) return nullptr;
  return r.hypotheses[0].glyphMatches[0].model;
}

// A reading of letters is judged with its height price, as a whole glyph is:
// a capital pair such as "TI" touching at the bar reads as a lower-case "n"
// by shape alone. A dot or quote has no body to price by height.
double PricedFit(const CharHypothesis& h) {
  // all_of is true for an empty list, so the size is tested as well before the height price is
  // used. One dot or quote among the glyphs is enough to fall back to the shape fit.
  const bool bodied = std::all_of(h.glyphMatches.begin(), h.glyphMatches.end(),
                                  [](const GlyphMatch& m) { return IsOrdinaryGlyph(m.model); });
  return bodied && !h.glyphMatches.empty() ? h.penalizedFit : h.shapeFit;
}

bool Italic(const GlyphModel* m) { return m && m->italic; }

bool SingleCode(const CharHypothesis& h, char16_t code) {
  return h.glyphMatches.size() == 1 && h.glyphMatches[0].model && h.glyphMatches[0].model->code == code;
}
bool SingleMark(const CharHypothesis& h) {
  return h.glyphMatches.size() == 1 && h.glyphMatches[0].model && h.glyphMatches[0].model->isQuoteMark;
}
// Touching edges do not count: a box ending at 10 and one starting at 10 are apart.
bool OverlapVertically(const GlyphMatch& a, const GlyphMatch& b) {
  return std::min(a.box.bottom, b.box.bottom) > std::max(a.box.top, b.box.top);
}

// A cut through a stem leaves a column or two of it, or half of it, on one
// side, which reads as a near-perfect '|', 'l' or 'i' and pulls the pair's
// mean fit down: "-k" came out "-|k", "times" "tiimes". A real stroke glyph
// is wider than that at its height.
bool HoldsStemSliver(const CharRecord& part) {
  // Only the leading reading is examined, glyph by glyph. A part with no reading holds no sliver.
  if (part.hypotheses.empty()) return false;
  for (const GlyphMatch& m : part.hypotheses[0].glyphMatches) {
    if (!m.model) continue;
    const int32_t c = m.model->code;
    if (c != u'|' && c != u'l' && c != u'I' && c != u'1' && c != u'i' && c != u'!') continue;
    const double w = m.box.right - m.box.left, h = m.box.bottom - m.box.top;
    // The floor of 1.5 rules up to a height of 37.5. Above that the 4 percent takes over, so a
    // stroke 50 high must be at least 2 wide.
    if (w < std::max(1.5, 0.04 * h)) return true;
    // Half a stem is also well short of its letter's width at that height.
    if (w < 0.6 * ModelWidthAtHeight(m.model, h)) return true;
  }
  return false;
}

int32_t CountInkComponents(ImageView& view) {
  std::vector<OSimpleArea> components;
  ExtractInkComponents(nullptr, nullptr, nullptr, view, components, 0, nullptr, 0.5);
  return static_cast<int32_t>(components.size());
}

}  // namespace

// Shape tests settle or reject glyphs not worth splitting. The rest are read whole and then at
// each allowed cut, and the lowest score wins. The winner's readings are appended to the record
// beside those already there. A cancelled read returns at once, before the record has been
// changed.
int32_t RecognizeWithSplitSearch(ImageView& view, RecognitionContext& context, CharRecord& record,
                                 const GlyphPartReader& read, const GlyphPartReader& readPart) {
  const ORect saved = view.rectangle;
  // Rectangle bounds are inclusive, hence the added one.
  const int32_t w = saved.right - saved.left + 1, h = saved.bottom - saved.top + 1;
  const double vs = view.scale > 0 ? view.scale : 1.0;
  const double lineHeight = view.lineHeight > 0 ? view.lineHeight : h;
  const int32_t step = std::max(1, static_cast<int32_t>(2.0 / vs));
  // Flat: an underline or a dash run.
  if (w > 10 * h || (w > 7 * h && h / vs < 6)) {
    record.hypotheses.clear();
    AssignCharFromCode(record, view, &context, u'_', 0.01);
    return kSplitSettledByShape;
  }
  if (w > 3 * vs * lineHeight && !record.hypotheses.empty() && record.hypotheses[0].penalizedFit < kDistanceGood) {
    record.kind = kCharRecognised;
    return kSplitSettledByShape;
  }
  // These shapes are never cut. An acceptable reading is kept as it stands, otherwise the
  // character becomes unknown.
  if (w > 5 * h || w > 150 || record.counter > 50 || h / vs < 6) {
    if (!FirstReadingWithin(record, kDistanceAcceptable)) AssignUnknownChar(record, view, &context);
    return kSplitSettledByShape;
  }
  if (h > 50) {
    const int32_t n = CountInkComponents(view);
    // The count gets the view by non-const reference, so the rectangle is put back before anything
    // else uses it.
    view.rectangle = saved;
    // The more separate pieces of ink a tall shape has, the wider it must be to go on to cutting.
    // At 24 by 60 the ratio is 0.4: four pieces stop it here, since 5/12 is 0.417, while three let
    // it through.
    if (static_cast<double>(w) / h < (n + 1) / 12.0) {
      if (!FirstReadingWithin(record, kDistanceAcceptable)) AssignUnknownChar(record, view, &context);
      return 0;
    }
  }
  if (!read) return kSplitNothingBetter;

  // The whole glyph, then every cut into a left and a right character.
  CharRecord left, right;
  double best = kUnusableScore;
  bool whole = false;
  {
    // The reader gets a copy, so whatever it does to its view cannot shift the rectangle the cuts
    // are measured from.
    ImageView copy = view;
    const int32_t r = read(copy, left);
    if (r == kCancelled) return kCancelled;
    if (!left.hypotheses.empty()) {
      best = PricedFit(left.hypotheses[0]);
      whole = true;
      for (CharHypothesis& hy : left.hypotheses) {
        hy.shapeFitAll = hy.shapeFit;
        hy.penalizedFitAll = hy.shapeFit;
        if (!hy.glyphMatches.empty()) hy.glyphMatches[0].shapeDistance = hy.glyphMatches[0].penalizedDistance;
      }
    }
  }
  const GlyphPartReader& part = readPart ? readPart : read;
  if (readPart) {
    ImageView copy = view;
    CharRecord unused;
    if (readPart(copy, unused) == kCancelled) return kCancelled;
  }
  const double edge = lineHeight * 2 / 12;
  int32_t lastGood = -1;
  // The gap equals 1.3 glyph heights in columns, since p advances by step for each column. At
  // height 30 and step 2 it is 78, so the search ends at column 39 if no left side has been
  // readable by then.
  const double largestGap = 1.3 * step * h;
  const int32_t imageWidth = view.image ? view.image->width : saved.right + 1;
  // Each pass moves the cut by one image column; p is that column times step, to compare with
  // edge.
  for (int32_t p = 0; p < step * w; p += step) {
    if (p - lastGood > largestGap) break;
    // Keeps cuts off both ends, where a side would be too thin to be a character. With line height
    // 30, step 2 and width 20, edge is 5, so p runs from 6 to 34, which is columns 3 to 17.
    if (p < edge - 0.5 || p > step * w - edge - 0.5) continue;
    const int32_t x = std::min(saved.left + p / step, imageWidth - 1);
    // The right side starts at x + 1, so a cut at the last column would leave it empty.
    if (x >= saved.right) break;
    ImageView leftView = view;
    leftView.rectangle = ORect{saved.top, saved.left, x, saved.bottom};
    CharRecord l2;
    if (part(leftView, l2) == kCancelled) return kCancelled;
    // Written as a negated "less than" so that a fit that is not a number is refused too.
    if (l2.hypotheses.empty() || !(l2.hypotheses[0].shapeFit < kDistanceAcceptable)) continue;
    // Set before the right side is read: a readable left side keeps the search going even if its
    // partner fails.
    lastGood = p;
    // The pair's fit is at least the left side's over the square root of
    // two, and a left side holding a stem sliver is refused with any right
    // side: such a cut cannot beat the best, so its right side is not read.
    const double leftFit = PricedFit(l2.hypotheses[0]);
    if (leftFit * leftFit * 0.5 >= best * best || HoldsStemSliver(l2)) continue;
    ImageView rightView = view;
    rightView.rectangle = ORect{saved.top, x + 1, saved.right, saved.bottom};
    CharRecord r2;
    if (part(rightView, r2) == kCancelled) return kCancelled;
    if (r2.hypotheses.empty() || !(r2.hypotheses[0].shapeFit < kDistanceAcceptable)) continue;
    if (r2.hypotheses[0].glyphMatches.size() > 9) break;  // not a pair of characters
    if (HoldsStemSliver(l2) || HoldsStemSliver(r2)) continue;
    // Fits are taken before slanted strokes are replaced, so the swap affects only the slant test
    // below.
    const double fl = PricedFit(l2.hypotheses[0]), fr = PricedFit(r2.hypotheses[0]);
    if (Italic(FirstModel(l2)) != Italic(FirstModel(r2))) {
      ReplaceSlantedStrokes(l2, context);
      ReplaceSlantedStrokes(r2, context);
    }
    // The root mean square leans towards the worse half: fits of 1 and 3 give 2.24, not 2. One
    // perfect side cannot fully hide a poor one.
    const double c = std::sqrt((fl * fl + fr * fr) * 0.5);
    // Both halves must now agree in slant, judged by their first glyphs. A tie keeps the whole
    // glyph or the earlier cut.
    if (c < best && Italic(FirstModel(l2)) == Italic(FirstModel(r2))) {
      best = c;
      left = std::move(l2);
      right = std::move(r2);
      whole = false;
    }
  }
  view.rectangle = saved;
  if (best >= kUnusableScore) {
    if (record.hypotheses.empty() || record.hypotheses[0].penalizedFit > kDistanceAcceptable) {
      record.kind = kCharUnrecognised;
    }
    return kSplitNothingBetter;
  }

  record.kind = kCharRecognised;
  const size_t nl = left.hypotheses.size(), nr = right.hypotheses.size();
  // Caps the pairing near 200 combinations, but lets each side offer at least 14 readings if it
  // has them. With 30 left and 10 right, 20 by 10 are tried; with 40 and 40, 14 by 14. The inner
  // floor of 1 avoids dividing by zero when the whole glyph won and the right side is empty.
  const size_t leftLimit = std::min(nl, std::max<size_t>(14, 200 / std::max<size_t>(nr, 1)));
  const size_t rightLimit = std::min(nr, std::max<size_t>(14, 200 / std::max<size_t>(nl, 1)));
  bool merged = false;
  for (size_t i = 0; i < leftLimit; ++i) {
    const CharHypothesis& hl = left.hypotheses[i];
    if (!(hl.shapeFit < kDistanceAcceptable)) continue;
    if (whole) {
      record.hypotheses.push_back(hl);
      ORectD::Union(hl.box, record.box);
      continue;
    }
    for (size_t j = 0; j < rightLimit; ++j) {
      const CharHypothesis& hr = right.hypotheses[j];
      if (!(hr.shapeFit < kDistanceAcceptable) || hl.glyphMatches.empty() || hr.glyphMatches.empty()) continue;
      CharHypothesis n;
      // A dash beside a mark at its height is the dash alone.
      if (SingleCode(hl, u'-') && SingleMark(hr) && OverlapVertically(hl.glyphMatches[0], hr.glyphMatches[0])) {
        n.glyphMatches = hl.glyphMatches;
      } else if (SingleCode(hr, u'-') && SingleMark(hl) && OverlapVertically(hl.glyphMatches[0], hr.glyphMatches[0])) {
        n.glyphMatches = hr.glyphMatches;
      } else {
        n.glyphMatches = hl.glyphMatches;
        n.glyphMatches.insert(n.glyphMatches.end(), hr.glyphMatches.begin(), hr.glyphMatches.end());
        const bool marks = std::all_of(n.glyphMatches.begin(), n.glyphMatches.end(),
                                       [](const GlyphMatch& m) { return m.model && m.model->isQuoteMark; });
        if (marks) {
          // Marks alone get a perfect fit without statistics, and do not set merged.
          n.shapeFit = n.penalizedFit = n.shapeFitAll = n.penalizedFitAll = 0;
          record.hypotheses.push_back(std::move(n));
          continue;
        }
        merged = true;
        ComputeStatistics(n);
        const bool fullL = IsOrdinaryGlyph(hl.glyphMatches[0].model), fullR = IsOrdinaryGlyph(hr.glyphMatches[0].model);
        // With one letter and one dot or quote, the pair may not score better than the letter does
        // alone. If the letter fits at 0.9 and the pair comes to 0.6, the pair is raised to 0.9.
        if (fullL != fullR) {
          const CharHypothesis& bodied = fullL ? hl : hr;
          n.penalizedFit = std::max(n.penalizedFit, bodied.penalizedFit);
          n.shapeFit = std::max(n.shapeFit, bodied.shapeFit);
        }
        ORectD::Union(n.box, record.box);
        record.hypotheses.push_back(std::move(n));
        continue;
      }
      ComputeStatistics(n);
      record.hypotheses.push_back(std::move(n));
    }
  }
  // This result does not mean the record is untouched: whole readings, lone dashes and mark pairs
  // may have been appended, unsorted.
  if (!merged) return kSplitNothingBetter;
  // Fewer outliers beat a better fit: no outliers at 1.2 comes before one outlier at 0.4. Earlier
  // readings of the record are ranked along with the new pairs and stay ahead on a tie.
  std::stable_sort(record.hypotheses.begin(), record.hypotheses.end(),
                   [](const CharHypothesis& a, const CharHypothesis& b) {
                     if (a.outlierCount != b.outlierCount) return a.outlierCount < b.outlierCount;
                     return a.penalizedFit < b.penalizedFit;
                   });
  return 0;
}

// Turns italic strokes into the upright glyphs they resemble: a leaning 'l' becomes '/', and a
// leaning backslash becomes 'l'. Only the model pointer changes; distances and fits stay those of
// the italic match.
void ReplaceSlantedStrokes(CharRecord& record, const RecognitionContext& context) {
  int32_t weight = 3, slant = 3;
  context.GetStyleFilter(weight, slant);
  const FontModel* font = context.currentFont;
  if (slant != 1 || !font) return;
  const ODocument* document = context.document;
  for (CharHypothesis& h : record.hypotheses) {
    // One italic glyph that is not a plain stroke shows real italic text, so the whole reading is
    // left alone.
    bool other = false;
    for (const GlyphMatch& m : h.glyphMatches) {
      if (!m.model || !m.model->italic) continue;
      const int32_t c = m.model->code;
      if (c != u'l' && c != u'1' && c != u'I' && c != u'|' && c != u'\\') other = true;
    }
    if (other) continue;
    for (GlyphMatch& m : h.glyphMatches) {
      if (!m.model || !m.model->italic) continue;
      const int32_t glyphClass = ClassOfCode(document, m.model->code == u'\\' ? u'l' : u'/');
      if (glyphClass < 0) continue;
      const int32_t bold = m.model->bold ? 2 : 0;
      // The font must hold the new character in both the italic and the upright slot of the same
      // weight, otherwise the match stays. For a bold stroke these are slots 3 and 2.
      if (!FontSlot(font, bold + 1, glyphClass)) continue;
      if (const GlyphModel* upright = FontSlot(font, bold, glyphClass)) m.model = upright;
    }
  }
}

// Cuts each fairly well matched glyph of the leading reading out of the image and stores its shape
// in the page cache with that reading.
void LearnGlyphSamples(const ImageView& glyphView, CharRecord& record, const RecognitionContext& context,
                       PageGlyphCache& cache) {
  if (record.hypotheses.empty() || !glyphView.image) return;
  // Copied because the loop may hand the record to AssignUnknownChar, which could change the list
  // being walked.
  const std::vector<GlyphMatch> matches = record.hypotheses[0].glyphMatches;
  const double s = glyphView.scale > 0 ? glyphView.scale : 1.0;
  for (const GlyphMatch& m : matches) {
    if (!(m.shapeDistance > 0.01 && m.shapeDistance < kDistanceGood)) continue;
    ImageView v = glyphView;
    // Page coordinates become inclusive pixels, clamped to the image. At scale 2 with no offset,
    // left 10 and right 30 give columns 20 to 59, which is 40 pixels for 20 units.
    v.rectangle = ORect{std::max(0, static_cast<int32_t>((m.box.top - v.pageOffsetY) * s + 0.5)),
                        std::max(0, static_cast<int32_t>((m.box.left - v.pageOffsetX) * s + 0.5)),
                        std::min(v.image->width - 1, static_cast<int32_t>((m.box.right - v.pageOffsetX) * s - 0.5)),
                        std::min(v.image->height - 1, static_cast<int32_t>((m.box.bottom - v.pageOffsetY) * s - 0.5))};
    if (v.rectangle.right < v.rectangle.left || v.rectangle.bottom < v.rectangle.top) continue;
    // A negative contrast means not yet measured. It is measured on the copy, after its rectangle
    // is narrowed to this glyph.
    if (v.maxContrast < 0) ImageView::MeasureContrast(v);
    ORect ink;
    float cx = 0.5f, cy = 0.5f;
    ImageView::FindInkBounds(v, ink, cx, cy);
    if (ink.right < ink.left || ink.bottom < ink.top) continue;
    v.rectangle = ink;
    if (ink.right - ink.left + 1 >= 498 || ink.bottom - ink.top + 1 >= 498) {
      ImageView whole = glyphView;
      AssignUnknownChar(record, whole, &context);
    }
    GlyphShape shape;
    MeasureGlyphShape(shape, v, nullptr, v.rectangle, cx, cy);
    auto sample = std::make_shared<GlyphSample>();
    BuildGlyphSample(*sample, shape, cx, cy, v, 0);
    if (s == 2.0) {
      // The cell size is about to be halved, so an odd one is first rebuilt one larger: 7 is
      // rebuilt at 8 and stored as 4.
      if (sample->cellSize % 2 != 0) BuildGlyphSample(*sample, shape, cx, cy, v, sample->cellSize + 1);
      sample->cellSize /= 2;
    }
    // The cached reading describes this one glyph, so its counts are set by hand and its fits are
    // the match's own distances, not the whole reading's.
    CharHypothesis h;
    h.shapeFit = m.shapeDistance;
    h.penalizedFit = m.penalizedDistance;
    h.box = m.box;
    h.ordinaryCount = 1;
    h.glyphCount = 1;
    h.outlierCount = 0;
    h.glyphMatches.push_back(m);
    cache.Add(sample, std::vector<CharHypothesis>{h});
  }
}

}  // namespace ocr
