#include "ocr/blocks/block_steps.h"

#include <algorithm>

#include "analysis_constants.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/model/document.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/fit_checks.h"
#include "ocr/recognize/recognition_context.h"

namespace ocr {
namespace {

// An element counts as a mark when its reading has no glyph that is not a
// quote-like mark (no reading at all counts as a mark too).
bool IsMarkOnly(const CharRecord& element) {
  const CharHypothesis* h = ChosenHypothesis(element);
  if (!h) return true;
  for (const GlyphMatch& g : h->glyphMatches)
    if (!(g.model && g.model->isQuoteMark)) return false;
  return true;
}

bool IsPeriod(const CharRecord& element) {
  const CharHypothesis* h = ChosenHypothesis(element);
  if (!h || h->glyphMatches.empty()) return false;
  for (const GlyphMatch& g : h->glyphMatches)
    if (!(g.model && g.model->code == '.')) return false;
  return true;
}

// A longer line read almost wholly as commas and quotes is the debris of a
// rule or a frame's border that no ruling finder took (a faint or bent one
// on a photographed page), not text: a line of text, even of code, has
// letters, digits or signs between its commas. A leader's run of periods
// is text, so periods only count as marks beside commas and quotes.
bool IsDebrisLine(const std::vector<CharRecord>& elements) {
  constexpr double kMarkShare = 0.85;  // of the glyphs: a stray letter or sign read in the debris here and there
  int32_t glyphs = 0, marks = 0, periods = 0;
  for (const CharRecord& e : elements) {
    if (e.kind == kCharSpace) continue;
    ++glyphs;
    if (!IsMarkOnly(e)) continue;
    ++marks;
    periods += IsPeriod(e);
  }
  return glyphs > 4 && marks >= kMarkShare * glyphs && 2 * (marks - periods) >= glyphs;
}

bool Usable(const CharHypothesis& h) { return h.shapeFit < kUnusableScore; }

ODocument* DocumentOf(const PageRegion& region) { return region.page ? region.page->document : nullptr; }

}  // namespace

int32_t DropMarkOnlyLines(PageRegion& region) {
  auto& lines = region.lines;
  for (size_t i = 0; i < lines.size();) {
    const auto& elements = lines[i].characters;
    const bool drop =
        elements.empty() || (elements.size() <= 4 && std::all_of(elements.begin(), elements.end(), IsMarkOnly)) ||
        IsDebrisLine(elements);
    if (drop)
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  return 0;
}

int32_t RescoreFirstLineStart(PageRegion& region) {
  if (region.lines.empty()) return 0;
  std::vector<CharRecord>& elements = region.lines.front().characters;
  const int32_t n = static_cast<int32_t>(elements.size());
  if (n < 2) return 0;
  const int32_t start = region.firstLineIndex == 0 ? std::max(region.dropCapFlag, 0) : 0;
  int32_t limit = n / 2 - 1;
  if (n / 2 > 11) {
    // A start full of readings the height penalty changed is too unsure to
    // stand for the line: stop before the third such element.
    int32_t doubtful = 0;
    for (int32_t k = start; k <= limit && k < n; ++k) {
      const CharRecord& e = elements[k];
      const CharHypothesis* h = ChosenHypothesis(e);
      if (e.kind != kCharRecognised || !h) continue;
      if (h->penalizedFit != h->shapeFit && h->shapeFit <= kFairMatchDistance && ++doubtful == 3) {
        limit = k - 1;
        break;
      }
    }
  }

  // Fed from the line's end backwards, so each rescored element sees the
  // size of everything after it.
  RecognitionContext context(DocumentOf(region));
  for (int32_t k = n - 1; k >= start; --k) {
    CharRecord& e = elements[k];
    context.AddCharacter(e, true, nullptr);
    if (k > limit) continue;
    const CharHypothesis* best = nullptr;
    for (CharHypothesis& h : e.hypotheses) {
      if (!Usable(h)) continue;
      for (size_t j = 0; j < h.glyphMatches.size(); ++j)
        h.glyphMatches[j].penalizedDistance =
            h.glyphMatches[j].shapeDistance + GlyphHeightPenalty(h, static_cast<int32_t>(j), context, true);
      ComputeStatistics(h);
      if (!best || h.outlierCount < best->outlierCount ||
          (h.outlierCount == best->outlierCount && h.penalizedFit < best->penalizedFit))
        best = &h;
    }
    if (best && best != &e.hypotheses.front()) {
      auto at = e.hypotheses.begin() + (best - e.hypotheses.data());
      std::rotate(e.hypotheses.begin(), at, at + 1);
    }
  }
  return 0;
}

int32_t TrimHypotheses(PageRegion& region) {
  for (TextLine& line : region.lines) {
    for (CharRecord& e : line.characters) {
      auto& list = e.hypotheses;
      if (list.empty() || e.chosen < 0) continue;
      if (e.chosen > 0 && static_cast<size_t>(e.chosen) < list.size()) {
        auto at = list.begin() + e.chosen;
        std::rotate(list.begin(), at, at + 1);
        e.chosen = 0;
      }
      if (list.size() > kKeptHypotheses) list.resize(kKeptHypotheses);
    }
  }
  return 0;
}

}  // namespace ocr
