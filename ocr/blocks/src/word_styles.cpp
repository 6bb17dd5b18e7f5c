/*
 * Gives the elements of a region indexes into its list of text styles. AssignWordStyles first
 * gathers a weight ratio from the well-matched glyphs and has FindWeightSplit look for a value
 * that parts regular from bold. StyleBuilder then walks the lines again, lets the glyphs of each
 * word vote on bold, italic and size, and either extends the latest style or appends one.
 * CopyNumberingStyle reads the indexes set that way, so it belongs after AssignWordStyles.
 */
#include "ocr/blocks/word_styles.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "analysis_constants.h"
#include "element_walk.h"
#include "ocr/blocks/block_font.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/glyphs/language_pack.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

// The block font's slot of a class in a style, followed to the font that
// lends it; null when the font has no model there.
const GlyphModel* BlockSlot(const PageRegion& region, bool bold, bool italic, int32_t glyphClass) {
  if (!region.fontModel || glyphClass < 0 || glyphClass >= kGlyphClasses) return nullptr;
  const GlyphModel& slot = region.fontModel->Slot(StyleOf(bold, italic), glyphClass);
  if (slot.present == kSlotOwnModel) return &slot;
  // Borrowing is followed one step only: a lender whose own slot is borrowed again yields null.
  if (slot.present != kSlotBorrowed || !region.page || !region.page->document) return nullptr;
  const GlyphModels* models = GlyphModelsOf(*region.page->document);
  const FontModel* lender = models ? models->Font(slot.lenderFont) : nullptr;
  if (!lender) return nullptr;
  const GlyphModel& lent = lender->Slot(StyleOf(bold, italic), glyphClass);
  return lent.present == kSlotOwnModel ? &lent : nullptr;
}

// Ink share of the square on the model's longer side, so narrow and wide models compare. A 10 x 20
// model with figure 0.5 gives 0.5 * 200 / 400 = 0.25.
double Fill(const GlyphModel& m) {
  const double side = std::max(m.modelWidth, m.modelHeight);
  return side > 0 ? m.modelFigure * m.modelWidth * m.modelHeight / (side * side) : 0;
}

// How much darker the glyph is than the regular model, against the bold one:
// about 1 for regular ink, more for bold. Negative when it cannot be told.
double WeightRatio(const PageRegion& region, const GlyphMatch& g) {
  const GlyphModel* m = g.model;
  if (!m || region.glyphScale <= 0) return -1.0;
  const GlyphModel* r = BlockSlot(region, false, m->italic != 0, m->glyphClass);
  const GlyphModel* b = BlockSlot(region, true, m->italic != 0, m->glyphClass);
  if (!r || !b) return -1.0;
  const double s = region.glyphScale;
  const double h = g.box.bottom - g.box.top;
  const double w = g.box.right - g.box.left;
  const double d = g.modelFigure;
  // Both models together choose the side used as length, so a glyph's own box noise cannot switch
  // it.
  const bool wide =
      static_cast<uint64_t>(r->modelHeight) * b->modelHeight <= static_cast<uint64_t>(r->modelWidth) * b->modelWidth;
  const double length = wide ? w / s : h;
  const double fillR = Fill(*r), fillB = Fill(*b);
  const double figures = b->modelFigure + r->modelFigure;
  if (length <= 0 || fillR <= 0 || fillB <= 0 || figures <= 0) return -1.0;
  // The same measure as Fill, taken from the glyph's box with its width divided by the region's
  // scale.
  const double ink = (d * h * w / s) / length / length;
  // Averages a size-dependent and a plain density comparison. With fills 0.2 and 0.3 and figures
  // 0.4 and 0.6, a glyph equal to the regular model gives (0.833 + 0.8) / 2 = 0.82, one equal to
  // the bold model (1.25 + 1.2) / 2 = 1.23.
  return ((ink / fillB + ink / fillR) * 0.5 + 2 * d / figures) * 0.5;
}

// True when the line ends in a recognised hyphen, which keeps the word open into the next line.
bool ContinuesRun(const TextLine& line) {
  if (line.characters.empty() || line.characters.back().kind != kCharRecognised) return false;
  const CharHypothesis* h = ChosenHypothesis(line.characters.back());
  return h && !h->glyphMatches.empty() && h->glyphMatches.back().model && h->glyphMatches.back().model->code == '-';
}

// The mean of the values that most of the block's ratios crowd around.
double CrowdMean(const std::vector<double>& v) {
  const size_t n = v.size();
  if (n == 0) return 0;
  if (n == 1) return v[0];
  if (n == 2) return (v[0] + v[1]) / 2;
  std::vector<double> sorted(v);
  std::sort(sorted.begin(), sorted.end());
  // The window holds nine tenths of the values, rounded down: 9 of 10, so one outlier at either
  // end drops out.
  const size_t p = static_cast<size_t>(0.9 * n);
  size_t bestStart = 0;
  for (size_t d = 1; d + p <= n; ++d)
    if (sorted[d + p - 1] - sorted[d] < sorted[bestStart + p - 1] - sorted[bestStart]) bestStart = d;
  double sum = 0;
  for (size_t k = bestStart; k < bestStart + p; ++k) sum += sorted[k];
  return sum / p;
}

// Collects one word at a time in run_ and settles its style in CloseRun. Each decision leans on
// the last style in the region, so words must be closed in reading order.
class StyleBuilder {
 public:
  StyleBuilder(PageRegion& region, double split, bool allBold) : r_(region), split_(split), allBold_(allBold) {}

  void Run() {
    for (size_t i = 0; i < r_.lines.size(); ++i) {
      std::vector<CharRecord>& chars = r_.lines[i].characters;
      const bool carries = i + 1 < r_.lines.size() && ContinuesRun(r_.lines[i]);
      for (size_t k = FirstMeasuredElement(r_, i); k < chars.size(); ++k) {
        const bool recognised = chars[k].kind == kCharRecognised;
        if (recognised) run_.emplace_back(i, k);
        const bool ends = !recognised || (k + 1 == chars.size() && !carries);
        if (ends && !run_.empty()) CloseRun();
        // Runs after CloseRun, so a space takes the style of the word before it; index 0 stands in
        // while no style exists.
        if (!recognised) chars[k].styleIndex = r_.styles.empty() ? 0 : static_cast<int32_t>(r_.styles.size() - 1);
      }
    }
    if (!run_.empty()) CloseRun();
  }

 private:
  TextStyle NewStyle(double size, uint8_t bold, uint8_t italic, uint8_t underline) const {
    TextStyle style;
    style.size = size;
    style.bold = bold;
    style.italic = italic;
    style.underline = underline;
    style.family = r_.fontClass;
    style.scale = r_.glyphScale;
    return style;
  }

  // Turns the votes of the collected word into a style, writes its index to every element of the
  // word and empties run_. Callers make sure that run_ is not empty.
  void CloseRun() {
    int32_t u0 = 0, u1 = 0, i0 = 0, i1 = 0, b0 = 0, b1 = 0, samples = 0;
    double sizes = 0;
    for (const auto& [li, ei] : run_) {
      const CharRecord& record = r_.lines[li].characters[ei];
      (record.flagA ? u1 : u0)++;
      const CharHypothesis* h = ChosenHypothesis(record);
      if (!h) continue;
      const bool good = h->shapeFit < kGoodMatchDistance;
      for (const GlyphMatch& g : h->glyphMatches) {
        if (!g.model) continue;
        const double height = g.box.bottom - g.box.top;
        const double width = g.box.right - g.box.left;
        if (height > 6 && good && !g.model->isQuoteMark) {
          (g.model->italic ? i1 : i0)++;
          // With a split each glyph votes by its own ratio, and one whose ratio cannot be told
          // does not vote. Without a split all glyphs vote the same way.
          if (split_ >= 0) {
            const double ratio = WeightRatio(r_, g);
            if (ratio >= 0) (ratio > split_ ? b1 : b0)++;
          } else {
            (allBold_ ? b1 : b0)++;
          }
        }
        if (good && std::max(height, width) > 6 && g.model->hasBody) {
          const GlyphModel* slot = BlockSlot(r_, g.model->bold != 0, g.model->italic != 0, g.model->glyphClass);
          if (slot) {
            sizes += height * slot->sizeFactor;
            ++samples;
          }
        }
      }
    }
    const TextStyle* last = r_.styles.empty() ? nullptr : &r_.styles.back();
    // A lead of two votes is needed for bold; a lead of one, or no regular vote at all, keeps the
    // previous weight. So 3:1 is bold, 2:1 inherits and 2:2 is regular.
    const uint8_t bold = b1 > b0 + 1 ? 255 : (b1 == b0 + 1 || b0 == 0) ? (last ? last->bold : r_.bold) : 0;
    // Unlike bold, a tie inherits here, and so does a lead of one.
    const uint8_t italic = i1 > i0 + 1 ? 255 : i1 < i0 ? 0 : (last ? last->italic : r_.italic);
    const uint8_t underline = u1 > u0 + 1 ? 255 : (last && (u0 < u1 || u0 == 0)) ? last->underline : 0;

    if (!last) {
      if (samples == 0) {
        r_.styles.push_back(NewStyle(r_.fontSize, r_.bold, r_.italic, 0));
        // This size is not measured, so it gets no weight: the next word within 15 percent
        // replaces it with its own average.
        sampleCount_ = 0;
      } else {
        r_.styles.push_back(NewStyle(sizes / samples, bold, italic, underline));
        sampleCount_ = samples;
      }
    } else if (samples > 0) {
      const double avg = sizes / samples;
      // A style without a size cannot be compared with: the word starts anew.
      const double rel = last->size > 0 ? std::fabs(last->size - avg) / last->size : 1.0;
      double size = avg;
      if (rel < 0.15) {
        // Running mean over height samples: size 10 from 4 samples and a word summing to 22 over 2
        // give (40 + 22) / 6 = 10.33.
        size = (sampleCount_ * last->size + sizes) / (sampleCount_ + samples);
        sampleCount_ += samples;
      } else {
        sampleCount_ = samples;
      }
      if (rel < 0.15 && bold == last->bold && italic == last->italic && underline == last->underline) {
        r_.styles.back().size = size;
      } else {
        // Reached for a new size or for changed flags alone; in the latter case the new style
        // takes over the merged size and its sample count. The push may move the list, so `last`
        // must not be read after it.
        r_.styles.push_back(NewStyle(size, bold, italic, underline));
      }
    }
    const int32_t index = static_cast<int32_t>(r_.styles.size() - 1);
    for (const auto& [li, ei] : run_) r_.lines[li].characters[ei].styleIndex = index;
    r_.styles.back().family = r_.fontClass;
    r_.styles.back().scale = r_.glyphScale;
    run_.clear();
  }

  PageRegion& r_;
  const double split_;
  const bool allBold_;
  // Line and element indexes of the open word, which may span lines joined by a hyphen.
  std::vector<std::pair<size_t, size_t>> run_;
  int32_t sampleCount_ = 0;
};

}  // namespace

// Returns the value between the regular and the bold ratios, or -1 when no cut qualifies. With
// three or more values, `v` is left sorted and without near-duplicates, which the caller sees.
double FindWeightSplit(std::vector<double>& v, double threshold) {
  if (v.size() < 3) return -1.0;
  std::sort(v.begin(), v.end());
  std::vector<double> kept{v[0]};
  for (size_t k = 1; k < v.size(); ++k)
    if (v[k] - v[k - 1] > 1e-8) kept.push_back(v[k]);
  v = kept;
  const int32_t m = static_cast<int32_t>(v.size()) - 1;

  // The densest window of values less than 1.0 apart.
  int32_t lo = 0, hi = 0, best = -1, k = 0, l = 0;
  while (m > 0) {
    // A window starting at k can span at most m - k steps, so no later start can win.
    if (m - k <= best) break;
    while (l < m && v[l + 1] - v[k] < 1.0) ++l;
    if (l - k > best) {
      best = l - k;
      lo = k;
      hi = l;
    }
    ++k;
    l = std::max(l, k);
    if (l >= m) break;
  }
  while (lo < hi && v[lo + 1] - v[lo] > 0.17) ++lo;
  while (lo < hi && v[hi] - v[hi - 1] > 0.17) --hi;

  // Only what is left of the window counts, after its ends shed values more than 0.17 from their
  // neighbour: 0.7, 0.95, 1.0 starts at 0.95.
  double sum = 0;
  for (int32_t j = lo; j <= hi; ++j) sum += v[j];
  const double mean = sum / (hi - lo + 1);
  int32_t q = lo;
  while (q <= hi && v[q] < mean) ++q;
  // q is now the last value below the overall mean. Both group means rise as the cut moves right,
  // so p and q need only move forward.
  q -= 1;
  int32_t p = lo;

  double split = -1.0;
  double bestScore = kUnbounded;
  double sumL = 0;
  for (int32_t s = lo; s < hi; ++s) {
    sumL += v[s];
    const int32_t nL = s - lo + 1, nR = hi - s;
    const double meanL = sumL / nL, meanR = (sum - sumL) / nR;
    // The larger group must lie on its own side of the threshold: a left majority may not average
    // above it, a right majority not below.
    if (nR < nL ? meanL > threshold : meanR < threshold) continue;
    while (p < hi && v[p + 1] <= meanL) ++p;
    while (q < hi && v[q + 1] <= meanR) ++q;
    const double gap = meanR - meanL;
    if (gap < 0.25) continue;
    // Group means closer than 0.36 cost score; at a gap of 0.25 the penalty is about 0.31.
    const double w1 = gap < 0.36 ? (0.36 - gap) / 0.36 : 0;
    // Above 1 means that x lies nearer the left mean, below 1 nearer the right one.
    auto r = [&](double x) { return std::fabs(x - meanL) < 1e-10 ? kUnbounded : (meanR - x) / (x - meanL); };
    const double e = r(v[s]), a = r(v[s + 1]);
    double w2 = 0;
    if (a > 1 && e > 1)
      w2 = 1 - 1 / std::min(a, e);
    else if (a < 1 && e < 1)
      w2 = 1 - std::max(a, e);
    // Drops cuts whose two neighbours both clearly belong to one group. With means 1.0 and 1.4,
    // neighbours 1.05 and 1.1 give 7 and 3, so w2 is 0.67.
    if (w2 > 0.62) continue;

    int32_t below = p - lo + 1;
    for (int32_t j = p; j >= lo && std::fabs(v[j] - meanL) < 1e-10; --j) --below;
    int32_t above = s - p;
    double f = 0;
    // Compares how many left values lie below and above their mean; a difference of one is
    // ignored. Counts of 2 and 5 give 0.6 and reject the cut.
    if (std::min(below, above) + 1 < std::max(below, above)) {
      if (std::min(below, above) <= 0) continue;
      f = 1 - static_cast<double>(std::min(below, above)) / std::max(below, above);
      if (f > 0.4) continue;
    }
    below = q - s;
    for (int32_t j = q; j > s && std::fabs(v[j] - meanR) < 1e-10; --j) --below;
    above = hi - q;
    double h = 0;
    if (std::min(below, above) + 1 < std::max(below, above))
      h = std::min(below, above) <= 0 ? 1.0 : 1 - static_cast<double>(std::min(below, above)) / std::max(below, above);
    if (nR < nL)
      h *= std::pow(static_cast<double>(nR) / nL, 0.25);
    else
      f *= std::pow(static_cast<double>(nL) / nR, 0.25);
    // The right group is tested after the scaling, so a small bold group may be more lopsided than
    // the left one, which was tested unscaled.
    if (h > 0.4) continue;
    const double score = 5 * w1 + std::max(h, f) + 0.5 * w2;
    // The lowest score wins, and the leftmost cut on a tie.
    if (score < bestScore) {
      bestScore = score;
      split = (v[s] + v[s + 1]) / 2;
    }
  }
  return split;
}

int32_t AssignWordStyles(PageRegion& region) {
  if (!region.fontModel) return 0;
  const double threshold = region.fontClass == kFontMono ? 1.33 : 1.1;
  std::vector<double> ratios;
  for (size_t i = 0; i < region.lines.size(); ++i) {
    const std::vector<CharRecord>& chars = region.lines[i].characters;
    for (size_t k = FirstMeasuredElement(region, i); k < chars.size(); ++k) {
      if (chars[k].kind != kCharRecognised) continue;
      const CharHypothesis* h = ChosenHypothesis(chars[k]);
      if (!h) continue;
      for (const GlyphMatch& g : h->glyphMatches) {
        if (g.shapeDistance >= kGoodMatchDistance || g.box.bottom - g.box.top <= 6 || !g.model || !g.model->hasBody ||
            g.model->isQuoteMark)
          continue;
        const double ratio = WeightRatio(region, g);
        if (ratio >= 0) ratios.push_back(ratio);
      }
    }
  }
  const double split = FindWeightSplit(ratios, threshold);
  // Without a split the whole region is one weight. CrowdMean sees the list as FindWeightSplit
  // left it; with no ratios the region counts as regular.
  const bool allBold = split < 0 && !ratios.empty() && CrowdMean(ratios) > threshold;
  StyleBuilder(region, split, allBold).Run();
  return 0;
}

int32_t CopyNumberingStyle(PageRegion& region) {
  bool found = false;
  int32_t style = 0;
  for (TextLine& line : region.lines) {
    if (line.numbering.kind == 0) continue;
    if (!found) {
      if (line.characters.empty()) continue;
      // The first numbered line that has elements is the pattern and stays unchanged itself.
      style = line.characters.front().styleIndex;
      found = true;
      continue;
    }
    // numberingValue serves as the count of leading elements to restyle, held between 0 and the
    // line's length.
    const size_t k = std::min(line.characters.size(), static_cast<size_t>(std::max(0, line.numberingValue)));
    for (size_t j = 0; j < k; ++j) line.characters[j].styleIndex = style;
  }
  return 0;
}

}  // namespace ocr
