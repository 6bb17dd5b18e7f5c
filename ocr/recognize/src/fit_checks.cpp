#include "ocr/recognize/fit_checks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ocr/model/area.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_context.h"

namespace ocr {

double GlyphHeightPenalty(const CharHypothesis& h, int32_t index, const RecognitionContext& context, bool reverse) {
  const FontModel* font = context.GetFamilyFontModel();
  if (!font) font = context.currentFont;
  if (!font) return 0;
  const double s = context.sizeEstimate;
  if (!(s > 0)) return 0;
  if (index < 0 || index >= static_cast<int32_t>(h.glyphMatches.size())) return 0;
  const GlyphMatch& m = h.glyphMatches[index];
  const GlyphModel* z = FontSlotLike(font, m.model);
  if (!z) return 0;
  const bool flat = 2 * static_cast<double>(z->auxFigure) <= z->extentFigure;
  const double proportion = flat ? z->widthSizeFactor : z->sizeFactor;
  if (!(proportion > 0)) return 0;
  const double expected = s / proportion;
  // A flat glyph's proportion is the width's: its length is what the size
  // predicts, not its thickness, which a scan thins or thickens at will.
  const double measured = flat ? m.box.right - m.box.left : m.box.bottom - m.box.top;
  const double g = 1.5 * std::fabs(expected - measured) / s;
  const double penalty = g <= 0.15 ? g * g / 6 + 0.1 * g : 0.01875 + 0.15 * (g - 0.15);

  if (context.IsAfterLastCharacter(h.box, reverse) && context.baselineCount > 0) {
    const double b = context.MeanBaseline();
    if (b != -1.7e308) {
      const double r = z->sizeFactor >= 4.0 ? z->inkWidth * static_cast<double>(z->widthSizeFactor)
                                            : z->inkHeight * static_cast<double>(z->sizeFactor);
      if (r > 0) {
        const double modelBottom = (static_cast<double>(z->modelBaseline) - z->inkHeight) / r;
        const double q = 0.15 * std::fabs(modelBottom - (b - m.box.bottom) / s);
        return std::max(penalty, q);
      }
    }
  }
  return penalty;
}

double GlyphCircularity(ImageView& view, OPage* page) {
  ORect ink;
  float cx = 0, cy = 0;
  if (view.maxContrast <= 0) ImageView::MeasureContrast(view);
  ImageView::FindInkBounds(view, ink, cx, cy);
  if (!ORect::IsValid(ink)) return 0;
  const double x = ink.left + cx, y = ink.top + cy;
  std::vector<OPoint> contour;
  OSimpleArea area;
  // The outline follows the view's ink threshold, the level the glyphs were
  // cut out at: at half the largest contrast the faint tail of a grey comma
  // is gone and only its round head is left.
  const int32_t t = ImageView::TraceToEdge(page, 0, area, view, true, &contour, nullptr, 0, 0, true,
                                           static_cast<int32_t>(x), static_cast<int32_t>(y), 0.5);
  if (t < 0 || contour.empty()) return 0;
  double sum = 0;
  std::vector<double> d;
  d.reserve(contour.size());
  for (const OPoint& p : contour) {
    d.push_back(std::hypot(p.x - (x - 0.5), p.y - (y - 0.5)));
    sum += d.back();
  }
  const double mean = sum / d.size();
  // A contour of one point has no spread to compare: not a circle.
  if (!(mean > 0)) return 0;
  double var = 0;
  for (double v : d) var += (v - mean) * (v - mean);
  const double sigma = std::sqrt(var / d.size());
  const double w = 1 + (0.27 - sigma / mean) / 0.27;
  return std::min(1.0, 0.5 * std::max(0.0, w));
}

double InkRoundnessInBox(const ImageView& regionView, const ORectD& box, OPage* page) {
  if (!regionView.image || !ORectD::IsValid(box)) return 0;
  const int32_t wi = regionView.image->width, hi = regionView.image->height;
  if (wi <= 0 || hi <= 0) return 0;
  auto clampTo = [](double value, int32_t top) { return std::min(std::max(static_cast<int32_t>(value), 0), top); };
  ImageView view(regionView);
  // A box fitted to one reading can stop short of the mark's ink: a period's
  // box over a comma ends above the comma's tail. Half the box's height
  // above and below keeps the whole mark in sight.
  const double margin = (box.bottom - box.top) / 2;
  view.rectangle = ORect{clampTo((box.top - margin - view.pageOffsetY) * view.scale, hi - 1),
                         clampTo((box.left - view.pageOffsetX) * view.scale, wi - 1),
                         clampTo((box.right - view.pageOffsetX) * view.scale, wi - 1),
                         clampTo((box.bottom + margin - view.pageOffsetY) * view.scale, hi - 1)};
  return GlyphCircularity(view, page);
}

namespace {
bool IsDash(const GlyphMatch& m) {
  const char16_t c = CodeOf(m.model);
  return c == '-' || c == '_';
}
// `other` is a quote or dot mark whose box is larger than `m`'s.
bool IsLargerMark(const GlyphMatch& other, const GlyphMatch& m) {
  const auto area = [](const ORectD& b) { return (b.right - b.left + 1) * (b.bottom - b.top + 1); };
  return other.model && other.model->isQuoteMark && area(other.box) > area(m.box);
}
}  // namespace

int32_t CheckGlyphInk(ImageView* given, CharRecord& record, OPage* page, GlyphMatch* removedOut, double limit) {
  if (record.hypotheses.empty() || !given) return 0;
  if (record.chosen < 0 || record.chosen >= static_cast<int32_t>(record.hypotheses.size())) return 0;
  CharHypothesis& h = record.hypotheses[record.chosen];
  ImageView& v = *given;
  if (!v.image) return 0;
  if (v.maxContrast <= 0) ImageView::MeasureContrast(v);
  const int32_t wi = v.image->width, hi = v.image->height;
  std::vector<GlyphMatch>& ms = h.glyphMatches;
  bool removed = false;
  size_t i = 0;
  while (i < ms.size()) {
    const GlyphMatch& m = ms[i];
    const bool dash = IsDash(m);
    if (!(m.model && m.model->isQuoteMark) && !dash) {
      ++i;
      continue;
    }
    if (dash && i + 1 < ms.size()) {
      ORectD run = m.box;
      size_t j = i + 1;
      while (j < ms.size() && IsDash(ms[j])) ORectD::Union(ms[j++].box, run);
      if (run.right - run.left > 4.0 * (run.bottom - run.top)) {
        i = j;
        continue;
      }
    }
    if (CodeOf(m.model) == '_') {
      bool allUnderscores = true;
      for (size_t k = 1; k < ms.size(); ++k) allUnderscores = allUnderscores && CodeOf(ms[k].model) == '_';
      if (allUnderscores) break;
    }
    auto clampTo = [](double value, int32_t top) { return std::min(std::max(static_cast<int32_t>(value), 0), top); };
    const int32_t x0 = clampTo((m.box.left - v.pageOffsetX) * v.scale, wi - 1);
    const int32_t x1 = clampTo((m.box.right - v.pageOffsetX) * v.scale, wi - 1);
    const int32_t y0 = clampTo((m.box.top - v.pageOffsetY) * v.scale, hi - 1);
    const int32_t y1 = clampTo((m.box.bottom - v.pageOffsetY) * v.scale, hi - 1);
    const int32_t cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    bool bad = true;
    bool found = false;
    int32_t fx = 0, fy = 0;
    int32_t offsetIndex = 0;  // one offset sequence shared by every column
    auto offsetAt = [](int32_t k) { return (k % 2 == 0) ? -(k / 2 + 1) : (k / 2 + 1); };
    for (int32_t step = 0; !found; ++step) {
      const int32_t x = cx + ((step % 2 == 1) ? -(step + 1) / 2 : step / 2);
      if (x < x0 || x > x1) break;
      auto isInk = [&](int32_t px, int32_t py) {
        return v.maxContrast > 0 && GrayDistance(v.image->GetPixel(px, py), v.background) / v.maxContrast >= 0.5;
      };
      if (cy >= y0 && cy <= y1 && isInk(x, cy)) {
        found = true;
        fx = x;
        fy = cy;
        break;
      }
      for (;;) {
        const int32_t y = cy + offsetAt(offsetIndex);
        if (y < y0 || y > y1) break;
        ++offsetIndex;
        if (isInk(x, y)) {
          found = true;
          fx = x;
          fy = y;
          break;
        }
      }
    }
    if (found) {
      OSimpleArea area;
      ImageView::TraceToEdge(page, 2, area, v, false, nullptr, nullptr, 0, 0, true, fx, fy, 0.5);
      const ORect a = area.GetRect();
      const double hc = a.bottom - a.top + 1, wc = a.right - a.left + 1;
      bad = (hc > limit || (wc > limit && !dash)) &&
            (hc > 1.3 * (m.box.bottom - m.box.top) || wc > 1.3 * (m.box.right - m.box.left));
      // A dot or quote on the ink of the dash beside it is the dash's end
      // read a second time (a thresholded hyphen is often longer than the
      // model's): the dash keeps the ink. So is a sliver of a larger mark
      // beside it that a cut through the mark left (a comma read ".'"):
      // the larger mark keeps the ink.
      if (!dash && !bad) {
        for (size_t k : {i - 1, i + 1}) {
          if (k >= ms.size() || !(IsDash(ms[k]) || IsLargerMark(ms[k], m))) continue;
          const int32_t dx = clampTo(((ms[k].box.left + ms[k].box.right) / 2 - v.pageOffsetX) * v.scale, wi - 1);
          const int32_t dy = clampTo(((ms[k].box.top + ms[k].box.bottom) / 2 - v.pageOffsetY) * v.scale, hi - 1);
          if (dx >= a.left && dx <= a.right && dy >= a.top && dy <= a.bottom) bad = true;
        }
      }
    }
    if (bad && ms.size() > 1) {
      if (removedOut) *removedOut = m;
      ms.erase(ms.begin() + static_cast<std::ptrdiff_t>(i));
      --h.glyphCount;
      removed = true;
      continue;
    }
    ++i;
  }
  return removed ? 2 : 0;
}

}  // namespace ocr
