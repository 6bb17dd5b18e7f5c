// Alternative readings of confusable glyphs.
#include "ocr/recognize/confusable_readings.h"

#include <algorithm>
#include <vector>

#include "ocr/model/page.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_context.h"

namespace ocr {
namespace {

int32_t CodeOf(const GlyphMatch& m) { return m.model ? m.model->code : 0; }

bool LooksLikeDotlessI(int32_t c) { return c == u'l' || c == u'1' || c == u'I' || c == u'z'; }
bool LooksLikeL(int32_t c) { return c == u'l' || c == u'1' || c == u'I'; }

double Proportion(const GlyphModel* m) {
  return m && m->modelHeight > 0 ? static_cast<double>(m->modelWidth) / m->modelHeight : 0.0;
}

// Raises the fit figures of `copy`, a new reading of `source`'s ink, to
// those of `source` with the 5 % that every new match carries.
void NoBetterThan(const CharHypothesis& source, CharHypothesis& copy) {
  constexpr double kNewReading = 1.05;
  copy.shapeFit = std::max(copy.shapeFit, source.shapeFit * kNewReading);
  copy.shapeFitAll = std::max(copy.shapeFitAll, source.shapeFitAll * kNewReading);
  copy.penalizedFit = std::max(copy.penalizedFit, source.penalizedFit * kNewReading);
  copy.penalizedFitAll = std::max(copy.penalizedFitAll, source.penalizedFitAll * kNewReading);
}

class Walker {
 public:
  Walker(ODocument* document) : document_(document), context_(document) {}
  void Character(TextLine& line, size_t i);

 private:
  const GlyphModel* ReplacementModel(const GlyphModel* examined, char16_t code) const;
  GlyphMatch NewMatch(const GlyphMatch& source, const GlyphModel* examinedModel, const GlyphModel* model,
                      const ORectD& box) const;
  void Append(CharRecord& c, CharHypothesis copy);

  ODocument* document_;
  RecognitionContext context_;
};

const GlyphModel* Walker::ReplacementModel(const GlyphModel* examined, char16_t code) const {
  const FontModel* own = examined ? DocumentFont(document_, examined->fontIndex) : nullptr;
  const FontModel* family = context_.GetFamilyFontModel();
  const FontModel* current = context_.currentFont;
  if (!own && !family && !current) return nullptr;
  const int32_t glyphClass = ClassOfCode(document_, code);
  if (glyphClass < 0) return nullptr;
  const int32_t style = StyleOf(examined);
  for (const FontModel* font : {own, family, current}) {
    if (!font) continue;
    const GlyphModel* slot = FontSlot(font, style, glyphClass);
    if (slot && slot->present) return slot;
  }
  return nullptr;
}

GlyphMatch Walker::NewMatch(const GlyphMatch& source, const GlyphModel* examinedModel, const GlyphModel* model,
                            const ORectD& box) const {
  GlyphMatch m;
  m.penalizedDistance = source.penalizedDistance * 1.05;
  m.shapeDistance = source.shapeDistance * 1.05;
  m.model = model;
  m.tag = 0;
  m.box = box;
  const double w = box.right - box.left, h = box.bottom - box.top;
  if (model->inkWidth > 0) {
    m.anchorX = static_cast<float>(box.left + w * model->referenceX / model->inkWidth);
    m.modelExtent = static_cast<float>(w * model->extentFigure / model->inkWidth);
  }
  if (model->inkHeight > 0) m.anchorY = static_cast<float>(box.top + h * model->referenceY / model->inkHeight);
  const double examinedFigure = examinedModel ? examinedModel->modelFigure : 0.0;
  m.modelFigure = examinedFigure != 0 ? static_cast<float>(model->modelFigure * source.modelFigure / examinedFigure)
                                      : source.modelFigure;
  m.auxFigure = source.auxFigure;
  m.adjustment = source.adjustment;
  return m;
}

void Walker::Append(CharRecord& c, CharHypothesis copy) {
  ComputeStatistics(copy);
  c.hypotheses.push_back(std::move(copy));
}

void Walker::Character(TextLine& line, size_t i) {
  CharRecord& c = line.characters[i];
  bool previousF = false;
  ORectD fBox;
  if (i > 0) {
    const CharRecord& p = line.characters[i - 1];
    if (!p.hypotheses.empty() && !p.hypotheses[0].glyphMatches.empty() &&
        CodeOf(p.hypotheses[0].glyphMatches.back()) == u'f') {
      previousF = true;
      fBox = p.hypotheses[0].glyphMatches.back().box;
    }
  }
  const size_t n = c.hypotheses.size();
  const size_t limit = std::min<size_t>(std::max<size_t>(10 * n, 1000), 10000);
  for (size_t j = 0; j <= limit && j < c.hypotheses.size(); ++j) {
    bool fSeen = previousF;
    ORectD box = fBox;
    const size_t matches = c.hypotheses[j].glyphMatches.size();
    for (size_t k = 0; k < matches; ++k) {
      // Copies: appending may move the hypotheses.
      const GlyphMatch q = c.hypotheses[j].glyphMatches[k];
      const int32_t code = CodeOf(q);
      const bool hasNext = k + 1 < matches;
      const GlyphMatch next = hasNext ? c.hypotheses[j].glyphMatches[k + 1] : GlyphMatch();
      const int32_t nextCode = hasNext ? CodeOf(next) : 0;
      auto split = [&](char16_t first, char16_t second, double top) {
        const GlyphModel* m1 = ReplacementModel(q.model, first);
        const GlyphModel* m2 = ReplacementModel(q.model, second);
        if (!m1 || !m2) return;
        const double h = q.box.bottom - q.box.top;
        const double x1 = q.box.left + h * Proportion(m1);
        const double x2 = q.box.right - h * Proportion(m2);
        const double at = (x1 + x2) * 0.5;
        CharHypothesis copy = c.hypotheses[j];
        auto& ms = copy.glyphMatches;
        ms[k] = NewMatch(q, q.model, m1, ORectD{top, q.box.left, at, q.box.bottom});
        ms.insert(ms.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                  NewMatch(q, q.model, m2, ORectD{q.box.top, at, q.box.right, q.box.bottom}));
        Append(c, std::move(copy));
      };
      if (code == u'm') {
        split(u'r', u'n', q.box.top);
        if (fSeen && q.box.left < box.right) {
          split(u'i', u'n', box.top);
          continue;
        }
        // An "in" whose dot is lost in the noise and whose stems touch
        // reads as "m" just as well ("runnmg", "makmg", "pertment"). Like
        // the fi ligature, the new reading is held to the fit of the m:
        // only the word it makes may choose it.
        const size_t before = c.hypotheses.size();
        split(u'i', u'n', q.box.top);
        if (c.hypotheses.size() > before) NoBetterThan(c.hypotheses[j], c.hypotheses.back());
        fSeen = false;
      } else if (code == u'f') {
        box = q.box;
        fSeen = true;
        if (hasNext && LooksLikeDotlessI(nextCode)) {
          if (const GlyphModel* mi = ReplacementModel(q.model, u'i')) {
            const double left = ((q.box.left + (q.box.bottom - q.box.top) * Proportion(q.model)) +
                                 (next.box.right - (next.box.bottom - next.box.top) * Proportion(mi))) *
                                0.5;
            CharHypothesis copy = c.hypotheses[j];
            ORectD nb = next.box;
            nb.left = left;
            copy.glyphMatches[k + 1] = NewMatch(next, q.model, mi, nb);
            Append(c, std::move(copy));
          }
        }
      } else if (code == u't' && hasNext && LooksLikeL(nextCode)) {
        const GlyphModel* mf = ReplacementModel(q.model, u'f');
        const GlyphModel* ml = ReplacementModel(q.model, u'l');
        if (mf && ml) {
          const double h = q.box.bottom - q.box.top;
          const double at = ((q.box.left + h * Proportion(mf)) + (next.box.right - h * Proportion(ml))) * 0.5;
          CharHypothesis copy = c.hypotheses[j];
          ORectD fb = q.box, lb = next.box;
          fb.right = at;
          lb.left = at;
          copy.glyphMatches[k] = NewMatch(q, q.model, mf, fb);
          copy.glyphMatches[k + 1] = NewMatch(next, q.model, ml, lb);
          Append(c, std::move(copy));
        }
      } else if (code == u'h') {
        // The fi ligature has no model of its own; its ink, an f whose hook
        // runs into the dotless stem of the i, matches "h" best. One glyph
        // more can lower a reading's mean fit, so the new reading is held to
        // the fit of the h: only the word it makes may choose it.
        const size_t before = c.hypotheses.size();
        split(u'f', u'i', q.box.top);
        if (c.hypotheses.size() > before) NoBetterThan(c.hypotheses[j], c.hypotheses.back());
        fSeen = false;
      } else if (code == u't' && hasNext) {
        // fSeen unchanged
      } else {
        fSeen = false;
      }
    }
  }
  // The reverse of the m's split: an m's ink cut after its first stem reads
  // as "rn" as well as it reads as "m" or better ("freedorn", "pararneter").
  // The joined reading is held to the fit of the pair: only the word it makes
  // may choose it. It is added after the walk, so that it is not split again.
  for (size_t j = 0; j < n; ++j) {
    const std::vector<GlyphMatch>& ms = c.hypotheses[j].glyphMatches;
    for (size_t k = 0; k + 1 < ms.size(); ++k) {
      if (CodeOf(ms[k]) != u'r' || CodeOf(ms[k + 1]) != u'n') continue;
      const GlyphModel* mm = ReplacementModel(ms[k].model, u'm');
      if (!mm) continue;
      CharHypothesis copy = c.hypotheses[j];
      ORectD box = ms[k].box;
      ORectD::Union(ms[k + 1].box, box);
      copy.glyphMatches[k] = NewMatch(ms[k], ms[k].model, mm, box);
      copy.glyphMatches.erase(copy.glyphMatches.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      Append(c, std::move(copy));
      NoBetterThan(c.hypotheses[j], c.hypotheses.back());
      break;
    }
  }
  context_.AddCharacter(c, false, nullptr);
}

}  // namespace

int32_t AddConfusableReadings(ODocument* document, PageRegion& region) {
  Walker walker(document);
  for (TextLine& line : region.lines) {
    for (size_t i = 0; i < line.characters.size(); ++i) walker.Character(line, i);
  }
  return 0;
}

}  // namespace ocr
